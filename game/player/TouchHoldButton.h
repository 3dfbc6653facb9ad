#pragma once
// A touch button that reports press and release (jump / up), not clicks.
#include "engine/ui/UI.h"

namespace qorm {

class TouchHoldButton : public Selectable {
  QORM_COMPONENT(TouchHoldButton)
 public:
  UIEvent<> onPress, onRelease;
  void OnPointerDown(const UIPointerEvent& e) override;
  void OnPointerUp(const UIPointerEvent& e, bool inside) override;
  void OnDisable() override;
};

}  // namespace qorm
