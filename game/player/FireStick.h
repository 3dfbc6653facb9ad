#pragma once
// The fire joystick's driver: while pushed it turns the camera and asks for a shot. The shooting
// component takes the shot over when it exists (`fire`).
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class TouchJoystick;
class PlayerController;

class FireStick : public Component {
  QORM_COMPONENT(FireStick)
 public:
  Ref<TouchJoystick> stick;
  static inline std::function<void()> fire;  // one shot when allowed; unset until weapons exist

  void Update() override;
};

}  // namespace qorm
