#include "game/flow/PauseMenu.h"

#include "engine/core/GameObject.h"
#include "game/maps/MapManager.h"
#include "game/player/KeyPress.h"
#include "game/player/PlayerController.h"

namespace qorm {

void PauseMenu::OnPauseMenuOpen() {
  if (PlayerController* pc = PlayerController::instance) {
    cursorWasLocked = !pc->cursorIsVisible;
    pc->UnlockCursor();
  }
}

void PauseMenu::OnPauseMenuClose() {
  if (cursorWasLocked)
    if (PlayerController* pc = PlayerController::instance) pc->LockCursor();
  DisableEscBtn();
}

void PauseMenu::RefreshUI() {
  if (GameObject* b = _menuBtn.Get()) b->SetActive(true);
  if (GameObject* b = _restartBtn.Get()) {
    // The editor's random map joins this test once the editor exists.
    MapManager* mm = MapManager::instance;
    b->SetActive(mm && mm->IsPlaying());
  }
  if (GameObject* b = _leaveRoomBtn.Get()) b->SetActive(false);
}

void PauseMenu::EnableEscBtn() {
  // No tutorial yet: the listener always comes on.
  if (auto* esc = GetComponent<EscKeyPress>()) esc->SetEnabled(true);
}

void PauseMenu::DisableEscBtn() {
  if (auto* esc = GetComponent<EscKeyPress>()) esc->SetEnabled(false);
}

}  // namespace qorm
