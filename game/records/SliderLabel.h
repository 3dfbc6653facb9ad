#pragma once
// Shows a slider's value, scaled, as a whole number on a label.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class RichLabel;
class Slider;

class SliderLabel : public Component {
  QORM_COMPONENT(SliderLabel)
 public:
  Ref<RichLabel> _labelT;
  float _multLabel = 1;
  Ref<Slider> _slider;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void UpdateLabel(float newVal);

 private:
  int listener_ = 0;
};

}  // namespace qorm
