/*
 * Start matches the joystick and its toggle to the stored key; Update then feeds the stick's
 * direction to MoveCam.
 */
#include "game/player/JoyController.h"

#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"
#include "game/player/PlayerController.h"
#include "game/player/TouchJoystick.h"

namespace qorm {

void JoyController::Start() {
  pc = PlayerController::instance;
  const bool buttons = Prefs::HasKey("ButsControl");
  if (TouchJoystick* j = jostick.Get()) j->SetButsControl(buttons);
  if (Toggle* t = butsControl.Get()) t->SetIsOnWithoutNotify(buttons);
}

void JoyController::Update() {
  PlayerController* p = pc.Get();
  TouchJoystick* j = jostick.Get();
  if (!p || !j) return;
  // Unscaled time keeps the camera moving when game time is slowed or stopped.
  p->MoveCam(j->direction() * speed * 200.0f * Time::unscaledDeltaTime());
}

}  // namespace qorm
