/*
 * A centred stick ends the frame's update early; otherwise the camera turns before the shot.
 */
#include "game/player/FireStick.h"

#include "game/player/PlayerController.h"
#include "game/player/TouchJoystick.h"
#include "game/weapons/PlayerShooting.h"

namespace qorm {

void FireStick::Update() {
  TouchJoystick* s = stick.Get();
  PlayerController* pc = PlayerController::instance;
  if (!s || !pc) return;
  const glm::vec2 d = s->direction();
  if (d == glm::vec2(0)) return;
  // The vertical axis is flipped: a push of (0.7, 0.7) passes 0.2 and -0.2.
  pc->RotateCam(d.x / 3.5f, d.y / -3.5f);
  PlayerShooting* shooting = PlayerShooting::instance;
  if (shooting && shooting->isActiveAndEnabled() && shooting->canShoot) shooting->Shoot();
}

}  // namespace qorm
