#include "game/player/TouchHoldButton.h"

namespace qorm {

void TouchHoldButton::OnPointerDown(const UIPointerEvent& e) {
  Selectable::OnPointerDown(e);
  onPress.Invoke();
}

void TouchHoldButton::OnPointerUp(const UIPointerEvent& e, bool inside) {
  const bool was = pressed_;
  Selectable::OnPointerUp(e, inside);
  if (was) onRelease.Invoke();  // released anywhere: a finger sliding off still lets go
}

void TouchHoldButton::OnDisable() {
  if (pressed_) {
    pressed_ = false;
    onRelease.Invoke();
  }
}

}  // namespace qorm
