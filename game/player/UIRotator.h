#pragma once
// Full-screen drag surface: dragging turns the camera.
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace qorm {

class PlayerController;

class UIRotator : public UIBehaviour {
  QORM_COMPONENT(UIRotator)
 public:
  Ref<PlayerController> pc;

  void Awake() override;
  bool HandlesPointer() const override { return true; }
  bool HandlesDrag() const override { return true; }
  void OnDrag(const UIPointerEvent& e) override;
  // The drag step itself, with the pointer's movement in pixels (+y up).
  void Rotate(glm::vec2 deltaPixels);
};

}  // namespace qorm
