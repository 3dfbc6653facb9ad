#pragma once
// The three language buttons, as a row a screen places where it wants. Each button is named
// after its call and shows its language in that language; the current one is highlighted.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class GameObject;
class Image;

class LanguageButtons : public Component {
  QORM_COMPONENT(LanguageButtons)
 public:
  Ref<Image> ruBtn, engBtn, cnBtn;
  glm::vec4 normalColor{0.16f, 0.20f, 0.28f, 0.92f};
  glm::vec4 currentColor{0.25f, 0.55f, 1.0f, 1};

  void OnEnable() override;
  void OnDisable() override;
  void Refresh();

  // A row of three buttons under `parent` (its RectTransform is sized to them; place it).
  // `buttonSize` in canvas units: a thumb needs at least about 90 high on a phone.
  static LanguageButtons* Build(GameObject* parent, glm::vec2 buttonSize = {200, 90}, float gap = 16);

 private:
  int listener_ = 0;
};

}  // namespace qorm
