#pragma once
// Drives the camera from the on-screen movement joystick, once a frame.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class TouchJoystick;
class Toggle;
class PlayerController;

class JoyController : public Component {
  QORM_COMPONENT(JoyController)
 public:
  float speed = 1;
  Ref<TouchJoystick> jostick;
  Ref<Toggle> butsControl;
  Ref<PlayerController> pc;
  glm::vec3 moveVector{0};

  void Start() override;
  void Update() override;
};

}  // namespace qorm
