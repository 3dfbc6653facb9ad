/*
 * Keeps a label in step with a slider through a listener held from Awake to OnDestroy, with Start
 * writing the initial value.
 */
#include "game/records/SliderLabel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace qorm {

void SliderLabel::Awake() {
  _slider = GetComponent<Slider>();
  if (Slider* s = _slider.Get()) listener_ = s->onValueChanged.AddListener([this](float v) { UpdateLabel(v); });
}

void SliderLabel::Start() {
  if (Slider* s = _slider.Get()) UpdateLabel(s->value());
}

void SliderLabel::OnDestroy() {
  if (Slider* s = _slider.Get()) s->onValueChanged.RemoveListener(listener_);
}

void SliderLabel::UpdateLabel(float newVal) {
  // The cast truncates, so the small addition rescues float error: 2.9995 shows 3, not 2.
  if (RichLabel* l = _labelT.Get()) l->SetText(std::to_string(static_cast<long>(_multLabel * newVal + 0.001f)));
}

}  // namespace qorm
