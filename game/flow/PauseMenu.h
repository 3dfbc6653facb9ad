#pragma once
// The pause menu's own component: frees the pointer while the menu is open (and locks it again
// on close when it was locked), and keeps the Escape listener on this object on only while open.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class PauseMenu : public Component {
  QORM_COMPONENT(PauseMenu)
 public:
  Ref<GameObject> _restartBtn;
  Ref<GameObject> _menuBtn;
  Ref<GameObject> _leaveRoomBtn;
  bool cursorWasLocked = false;

  // Bound to the pause container's show and hide events.
  void OnPauseMenuOpen();
  void OnPauseMenuClose();
  void RefreshUI();
  void ForgetMouseLock() { cursorWasLocked = false; }
  void EnableEscBtn();
  void DisableEscBtn();
};

}  // namespace qorm
