#pragma once
// On-screen joystick widget: a disc with a handle, or (button mode) a cluster of four direction
// buttons. The touch model is the engine's VirtualJoystick; this draws it and feeds it its rect.
#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/UI.h"

namespace qorm {

class TouchJoystick : public UIBehaviour {
  QORM_COMPONENT(TouchJoystick)
 public:
  Ref<RectTransform> handle;        // moved with the finger in stick mode
  Ref<GameObject> stickGroup;       // ring and handle, shown in stick mode
  Ref<GameObject> buttonsGroup;     // the four arrows, shown in button mode
  Ref<Image> arrows[4];             // up, down, left, right: lit while pressed
  float handleTravel = 0.42f;       // full deflection as a fraction of the rect's size
  bool storesSetting = true;        // the movement stick remembers its mode under "ButsControl"
  glm::vec4 arrowIdle{1, 1, 1, 0.28f}, arrowLit{1, 1, 1, 0.9f};

  // Button mode (direction buttons) or stick mode; the movement stick stores the choice.
  void SetButsControl(bool buttons);
  bool butsControl() const { return model_.buttonMode(); }
  glm::vec2 direction() const { return model_.direction(); }
  bool held() const { return model_.held(); }
  VirtualJoystick& model() { return model_; }

  bool HandlesPointer() const override { return true; }  // keeps the look surface below from dragging
  void Update() override;
  void OnDisable() override;

 private:
  VirtualJoystick model_;
};

}  // namespace qorm
