/*
 * Switches the on-screen buttons and panels between three states: all off, level play and
 * building. DisableControls is the common reset, run at Start and again by BuildingMode before it
 * turns its own set on. The time buttons follow separate rules, since they depend on a touch
 * device, on campaign mode and on which pop-ups are open. The small helpers accept references that
 * are not set, so a scene may leave controls out.
 */
#include "game/maps/CampaignManager.h"
#include "game/player/MobileControls.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerController.h"

namespace qorm {

MobileControls* MobileControls::instance = nullptr;

namespace {
void SetShown(const Ref<GameObject>& g, bool on) {
  if (GameObject* o = g.Get()) o->SetActive(on);
}
void InstantHide(const Ref<AnimatedContainer>& c) {
  if (AnimatedContainer* a = c.Get()) a->InstantHide();
}
void Hide(const Ref<AnimatedContainer>& c) {
  if (AnimatedContainer* a = c.Get()) a->Hide();
}
void Show(const Ref<AnimatedContainer>& c) {
  if (AnimatedContainer* a = c.Get()) a->Show();
}
// A missing container counts as hidden, so it neither triggers a Hide nor keeps the time buttons
// away.
bool Hidden(const Ref<AnimatedContainer>& c) {
  AnimatedContainer* a = c.Get();
  return !a || a->isHidden();
}
}  // namespace

MobileControls::~MobileControls() {
  // The check matters when a newer object has already taken over the pointer: the old one must not
  // clear it.
  if (instance == this) instance = nullptr;
}
void MobileControls::Awake() { instance = this; }
void MobileControls::OnDestroy() {
  if (instance == this) instance = nullptr;
}
void MobileControls::Start() { DisableControls(); }

bool MobileControls::TouchDevice() {
  // The player's own decision comes first so both agree; the platform hook and then the input
  // system answer while no player exists.
  if (PlayerController* pc = PlayerController::instance) return pc->IsMobile();
  return PlayerController::isTouchDevice ? PlayerController::isTouchDevice() : Input::touchSupported();
}

bool MobileControls::CampaignMode() { return CampaignManager::instance && CampaignManager::instance->isCampaignMode(); }

void MobileControls::DisableControls() {
  SetShown(crosshair, false);
  SetShown(pauseBtn, false);
  if (TouchDevice()) {
    InstantHide(_timeSpeedBtn);
    InstantHide(_timeSpeedContainer);
  }
  InstantHide(_recorderBtn);
  InstantHide(_recorderContainer);
  InstantHide(_timerContainer);
  InstantHide(_timerBtn);
  SetShown(fireBtn, false);
  SetShown(_restartLevelBtn, false);
  SetShown(_restartLockedLabel, false);
  SetShown(moveControls, false);
  // The builder panel leaves through Hide rather than InstantHide, and only if it is showing.
  if (!Hidden(_builderContainer)) Hide(_builderContainer);
}

void MobileControls::StartPlacementCampaign() {
  SetShown(crosshair, true);
  SetShown(fireBtn, true);
  SetShown(moveControls, true);
  if (!Hidden(_builderContainer)) Hide(_builderContainer);
  SetShown(pauseBtn, !(isTutorial && isTutorial()));
  SetShown(_restartLevelBtn, true);
  // Without a MapManager the locked label stays hidden.
  SetShown(_restartLockedLabel, MapManager::instance && !MapManager::instance->CanRestart());
  UpdateTimeSpeedBtn();
}

void MobileControls::BuildingMode() {
  // The reset must come first, because it hides the crosshair, the move controls and the builder
  // panel shown below.
  DisableControls();
  SetShown(crosshair, true);
  SetShown(moveControls, true);
  Show(_builderContainer);
  SetShown(pauseBtn, false);
}

void MobileControls::UpdateTimeSpeedBtn() {
  if (!TouchDevice() || CampaignMode()) return;
  // One open pop-up is enough to put both time buttons away.
  const bool panelsClosed = Hidden(_timeSpeedContainer) && Hidden(_timerContainer) && Hidden(_recorderContainer);
  if (panelsClosed) {
    Show(_timeSpeedBtn);
    Show(_timerBtn);
  } else {
    Hide(_timeSpeedBtn);
    Hide(_timerBtn);
  }
  InstantHide(_recorderBtn);
}

void MobileControls::ShowTimeButtons() {
  if (!TouchDevice()) return;
  // Campaign play keeps the timer button but not the speed button; open pop-ups are not considered
  // here, unlike in UpdateTimeSpeedBtn.
  if (CampaignMode())
    InstantHide(_timeSpeedBtn);
  else
    Show(_timeSpeedBtn);
  Show(_timerBtn);
}

void MobileControls::HideAllTimeBtns() {
  if (!TouchDevice()) return;
  Hide(_timeSpeedBtn);
  Hide(_timerBtn);
  InstantHide(_recorderBtn);
}

void MobileControls::ShowAllTimeBtns() { HideAllTimeBtns(); }  // both hide: the buttons come back through UpdateTimeSpeedBtn

}  // namespace qorm
