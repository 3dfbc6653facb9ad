#pragma once
// The fire joystick's driver: while pushed it turns the camera and fires whenever the shooting
// component has reloaded.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class TouchJoystick;
class PlayerController;

class FireStick : public Component {
  QORM_COMPONENT(FireStick)
 public:
  Ref<TouchJoystick> stick;

  void Update() override;
};

}  // namespace qorm
