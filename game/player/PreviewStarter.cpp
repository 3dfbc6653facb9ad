#include "game/player/PreviewStarter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/weapons/PlayerShooting.h"

namespace qorm {

void PreviewStarter::Awake() {
  inputs.Player().Jump.performed += [this](const InputActionContext&) { RequestPlay(); };
}
void PreviewStarter::OnEnable() { inputs.Enable(); }
void PreviewStarter::OnDisable() { inputs.Disable(); }

void PreviewStarter::StartPlay() {
  PlayerController* pc = PlayerController::instance;
  if (!pc || !pc->InMapPreview()) return;
  pc->DisableMapPreviewCam();
  pc->LockCursor();
  if (MobileControls* mc = MobileControls::instance) mc->StartPlacementCampaign();
}

void PreviewStarter::LateUpdate() {
  // Late, so the Space that starts play is not also taken as a jump by the body.
  PlayerController* pc = PlayerController::instance;
  if (pending_) {
    pending_ = false;
    if (pc && pc->InMapPreview()) {
      StartPlay();
      pc->verticalMovement = 0;
    }
  }
  if (GameObject* p = prompt.Get()) {
    const bool show = pc && pc->InMapPreview();
    if (p->activeSelf() != show) p->SetActive(show);
  }
}

void PlayerKeyBindings::Awake() {
  const PlayerInputActions::PlayerActions& p = inputs.Player();
  // With the pointer free the shooting component (which owns "TimeFreeze") is off; until a pause
  // menu takes that state over, F still freezes time there.
  p.TimeFreeze.performed += [](const InputActionContext&) {
    PlayerShooting* s = PlayerShooting::instance;
    if (back || (s && s->isActiveAndEnabled())) return;
    if (GameManager* gm = GameManager::Instance) gm->SwitchFreezeTime();
  };
  p.BackBtn.performed += [](const InputActionContext&) {
    if (back) return back();
    PlayerController* pc = PlayerController::instance;
    if (!pc || pc->InMapPreview() || pc->IsMobile()) return;
    if (pc->IsCursorLocked())
      pc->UnlockCursor();
    else
      pc->LockCursor();
  };
  p.Shoot.performed += [](const InputActionContext& c) {
    PlayerController* pc = PlayerController::instance;
    if (!c.ReadValueAsButton() || !pc || back || pc->InMapPreview() || pc->IsMobile() || pc->IsCursorLocked()) return;
    // Where the mouse is now: a click's move and press can arrive in one frame.
    if (UISystem* ui = UISystem::Current(); ui && ui->IsMouseOverUI()) return;
    pc->LockCursor();
  };
}

}  // namespace qorm
