/*
 * Turns the frame's wheel direction into one speed step, however far it moved, and F into a freeze
 * toggle.
 */
#include "game/flow/DesktopTimeControls.h"

#include "engine/input/Input.h"
#include "game/flow/GameManager.h"

namespace qorm {

void DesktopTimeControls::Update() {
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  const float scroll = Input::mouseScrollDelta().y;
  if (scroll > 0) gm->ChangeSpeedLevel(true);
  if (scroll < 0) gm->ChangeSpeedLevel(false);
  if (Input::GetKeyDown(Key::F)) gm->SwitchFreezeTime();
}

}  // namespace qorm
