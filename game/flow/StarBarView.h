#pragma once
// Shows a star bar (an Image whose fill is 0.2 per star, up to three, and red for four) as three
// star glyphs lit in the bar's colour; the bar image itself stays invisible.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class BasicLabel;
class Image;

class StarBarView : public Component {
  QORM_COMPONENT(StarBarView)
 public:
  Ref<Image> bar;
  Ref<BasicLabel> stars[3];
  void LateUpdate() override;

 private:
  float shownFill_ = -1;
  bool shownRed_ = false;
  glm::vec4 shown_{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
};

}  // namespace qorm
