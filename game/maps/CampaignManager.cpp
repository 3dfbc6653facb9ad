/*
 * Runs a level from its start to its end screen, in campaign or sandbox play, and keeps stars,
 * best share and tries in Prefs. StartLevel fixes the mode and level number, and Loader finishes
 * the start a frame later. CheckPorgress takes the destroyed share, stores a new best and pays the
 * stars that are due; MechanicLevelDone shows the result and ends the campaign run. The stored
 * keys are built from curpack and curLevel, so both must be set before a key is used. RetryLevel
 * and NextLevel go through MapManager, which rebuilds the map and comes back with a new
 * StartLevel.
 */
#include "game/maps/CampaignManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/economy/MoneyManager.h"
#include "game/flow/GameManager.h"
#include "game/maps/MapCompaign.h"
#include "game/maps/MapManager.h"
#include "game/maps/MapPackSO.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/Weaponry.h"

namespace qorm {

CampaignManager* CampaignManager::instance = nullptr;

CampaignManager::~CampaignManager() {
  // Only the registered object clears the pointer, so destroying an older one does not unhook its
  // replacement.
  if (instance == this) instance = nullptr;
}

void CampaignManager::Awake() {
  instance = this;
  totalStars = Prefs::GetInt("TotalStars", 0);
}

namespace {
void SetText(const Ref<TextGraphic>& label, const std::string& text) {
  if (TextGraphic* t = label.Get()) t->SetText(text);
}
// A container that is already in the wanted state, or on its way there, is left alone, so repeated
// calls do not restart its animation.
void ShowContainer(const Ref<AnimatedContainer>& c, bool show) {
  AnimatedContainer* a = c.Get();
  if (!a) return;
  if (show && !(a->isVisible() || a->isShowing())) a->Show();
  if (!show && !(a->isHidden() || a->isHiding())) a->Hide();
}
void SetObjectActive(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.Get()) g->SetActive(on);
}
std::string Percent(int value) { return std::to_string(value) + "%"; }
}  // namespace

// ---- keys ----

std::string CampaignManager::StarsKey() const {
  // Pack 0, level 2 gives "0Level2Stars". Levels count from 0 in the keys, though the end screen
  // shows them from 1.
  return std::to_string(curpack) + "Level" + std::to_string(curLevel) + "Stars";
}
std::string CampaignManager::ProgressKey() const {
  return std::to_string(curpack) + "Level" + std::to_string(curLevel) + "Progress";
}
std::string CampaignManager::TriesKey() const {
  return "Pack" + std::to_string(curpack) + "Level" + std::to_string(curLevel) + "Tries";
}
std::string CampaignManager::TryKey(int n) const {
  return "Pack" + std::to_string(curpack) + "Level" + std::to_string(curLevel) + "Try" + std::to_string(n);
}
// The clamp keeps a damaged or hand-edited value within the 0 to 4 stars the rest of the code
// expects.
int CampaignManager::StoredStars() const { return std::clamp(Prefs::GetInt(StarsKey(), 0), 0, 4); }

// ---- queries ----

bool CampaignManager::isCampaignMode() const {
  // This is the toggle as it stands now. The mode of the running level is playingCampaign, which
  // StartLevel copies from here, so a later flip of the toggle does not change a run under way.
  const Toggle* t = challengeModTgl.Get();
  return t && t->isOn();
}

MapCompaign* CampaignManager::CurrentCampaign() const {
  const MapManager* mm = MapManager::instance;
  return mm ? mm->GetCurrentMapCampaign() : nullptr;
}

float CampaignManager::maxProgress() const { return Prefs::GetFloat(ProgressKey(), 0.0f); }

int CampaignManager::MapStarsThisRun() const {
  const MapCompaign* c = CurrentCampaign();
  const DebriManager* dm = DebriManager::instance;
  if (!c || !dm) return 0;
  const float s = dm->mapProgress() * 100.0f;
  // Tested from the highest star down, so the first threshold reached is the answer. With
  // thresholds 25, 50, 75 and 99, a share of 0.80 becomes 80, fails 99, passes 75 and returns 3.
  for (int n = 4; n >= 1; --n)
    if (s >= static_cast<float>(c->StarPercentage(n))) return n;
  return 0;
}

bool CampaignManager::LevelCompletedThisRun() const {
  const MapCompaign* c = CurrentCampaign();
  const DebriManager* dm = DebriManager::instance;
  return c && dm && dm->mapProgress() * 100.0f >= static_cast<float>(c->star1Precentage);
}

std::string CampaignManager::FloatToPrecent(float ratio) { return DebriManager::FloatToPrecent(ratio); }

// Builds the same key text as StarsKey but for a given pack, so a change of format must be made in
// both or the sums drop to 0. A level never played adds 0, and a pack index out of range or an
// empty slot gives 0.
int CampaignManager::GetPackStars(int packID) const {
  const MapManager* mm = MapManager::instance;
  if (!mm || packID < 0 || packID >= static_cast<int>(mm->mappacks.size()) || !mm->mappacks[packID]) return 0;
  int sum = 0;
  const size_t n = mm->mappacks[packID]->maps.size();
  for (size_t i = 0; i < n; ++i)
    sum += Prefs::GetInt(std::to_string(packID) + "Level" + std::to_string(i) + "Stars", 0);
  return sum;
}

int CampaignManager::StarsFarmedAllTime() const {
  const MapManager* mm = MapManager::instance;
  int sum = 0;
  if (mm)
    for (size_t p = 0; p < mm->mappacks.size(); ++p) sum += GetPackStars(static_cast<int>(p));
  return sum;
}

void CampaignManager::DrawStarBar(Image* bar, int stars) {
  if (!bar) return;
  // Three and four stars both fill to 0.6; the red colour alone tells the fourth star apart.
  bar->fillAmount = static_cast<float>(std::clamp(stars, 0, 3)) * 0.2f;
  bar->color = stars == 4 ? glm::vec4(1, 0, 0, 1) : glm::vec4(1, 235.0f / 255.0f, 4.0f / 255.0f, 1);
}

// ---- modes and level start ----

void CampaignManager::SetSandboxMode() {
  if (Toggle* t = challengeModTgl.Get(); t && t->isOn()) t->SetIsOn(false);
  SetObjectActive(_firePowerLabel, false);
}

// The mode and curLevel are set before Loader starts, because Loader reads playingCampaign and
// builds the star keys from curLevel.
void CampaignManager::StartLevel(int lvl) {
  if (TimerController* timer = TimerController::Instance) timer->StopTimer();
  if (AnimatedContainer* end = endLevelView.Get()) end->InstantHide();
  if (MoneyManager* money = MoneyManager::Instance) money->HideMoneyCanvas();
  anotherShotProvided = false;

  GameManager* gm = GameManager::Instance;
  if (isCampaignMode()) {
    if (gm) {
      gm->SetGravity_Mechanic(9.81f);
      gm->ForceSetSpeedLevel(3);
    }
    playingCampaign = true;
    SetObjectActive(_firePowerLabel, true);
  } else {
    playingCampaign = false;
    SetObjectActive(_firePowerLabel, false);
  }

  curLevel = lvl;
  if (DebriManager* dm = DebriManager::instance) dm->FinishLevelButtonSetActive(false);
  // A second start within the waiting frame replaces the first, so two loaders do not set up the
  // same level.
  StopRoutine(loader_);
  loader_ = StartRoutine(Loader());
  ShowContainer(playingContainer, true);
  if (PlayerController* pc = PlayerController::instance) {
    pc->DisableMapPreviewCam();
    pc->LockCursor();
    pc->verticalMovement = 0;  // the Space that started the level is not a jump
  }
}

Routine CampaignManager::Loader() {
  co_await NextFrame();
  GameManager* gm = GameManager::Instance;
  if (gm) {
    gm->PlayPremadeMap();
    gm->EnablePlayerControls();
  }
  if (PlayerShooting* s = PlayerShooting::instance) s->PlaceModeOnly();
  if (gm) gm->MechanicSetTimeFreeze(false);

  Image* bar = starsProgress.Get();
  GameObject* starPanel = bar && bar->gameObject()->transform().parent() ? bar->gameObject()->transform().parent()->gameObject() : nullptr;
  if (playingCampaign) {
    if (Weaponry* w = Weaponry::instance) w->ResetWeaponsCampaign();
    if (starPanel) starPanel->SetActive(true);
    // Taken before the run can earn anything, so it holds the stars the player came in with.
    starsBefore = StoredStars();
    // Stars already stored for this level are not paid again after a new start of the game.
    if (MapCompaign* c = CurrentCampaign()) c->starsEarned = std::max(c->starsEarned, starsBefore);
    DrawStarBar(bar, starsBefore);
    if (const MapCompaign* c = CurrentCampaign())
      for (int i = 0; i < 3; ++i) SetText(pregressForStarsT[i], Percent(c->StarPercentage(i + 1)));
  } else if (starPanel) {
    starPanel->SetActive(false);
  }

  if (PlayerShooting* s = PlayerShooting::instance) s->ExplosionMode();
  if (MobileControls* mc = MobileControls::instance) mc->StartPlacementCampaign();
  co_await EndOfFrame();
  // Asked for only after the end of the frame, once the mode changes above have been made.
  if (DebriManager* dm = DebriManager::instance) dm->RequiresDestructableUpdate();
}

void CampaignManager::RetryLevel() {
  if (MapManager* mm = MapManager::instance) mm->RetryLevel();
}

// Moves to the next map, or to map 0 of the next bundle when the current one is used up. In a
// bundle of 5 maps, curLevel 4 gives level 5, which is past the end. On the last map of the last
// bundle nothing changes.
void CampaignManager::NextLevel() {
  MapManager* mm = MapManager::instance;
  if (!mm) return;
  int level = curLevel + 1;
  const int packs = static_cast<int>(mm->mappacks.size());
  const MapPackSO* pack = mm->cpackid >= 0 && mm->cpackid < packs ? mm->mappacks[mm->cpackid] : nullptr;
  bool nextBundle = false;
  if (!pack || level >= static_cast<int>(pack->maps.size())) {
    if (mm->cpackid + 1 >= packs) return;  // the last map of the last bundle
    nextBundle = true;
    level = 0;
  }
  if (nextBundle) {
    // The two pack numbers move together: curpack goes into the stored keys, while cpackid selects
    // the bundle that MapManager builds.
    ++curpack;
    ++mm->cpackid;
  }
  curLevel = level;
  mm->cmapid = level;
  // The next map is built before it starts (a start on the old map's rubble would count nothing),
  // the same way a retry builds the map again; the start then comes through the catalogue.
  mm->RetryLevel();
}

// ---- stars ----

void CampaignManager::AwardStar(MapCompaign& c, int n) {
  // Raising starsEarned is what stops the same star being paid again on the next progress check,
  // so it must stay tied to the payment.
  c.starsEarned = n;
  Prefs::SetInt(StarsKey(), n);
  ++totalStars;
  Prefs::SetInt("TotalStars", totalStars);
  if (MoneyManager* money = MoneyManager::Instance) money->IncreaseStars(1);
}

void CampaignManager::CheckPorgress(float progress) {
  // Read before the new value is stored, since the comparison below needs the old best. Equalling
  // the best is not a record.
  const float best = maxProgress();
  DrawStarBar(starsProgress.Get(), MapStarsThisRun());
  if (progress > best) {
    Prefs::SetFloat(ProgressKey(), progress);
    ShowContainer(newRecordLabel, true);
  } else if (AnimatedContainer* rec = newRecordLabel.Get()) {
    rec->InstantHide();
  }
  MapCompaign* c = CurrentCampaign();
  if (!c) return;
  const float s = progress * 100.0f;
  // Goes upwards and pays a star only when the one before it is held, so one big blast can pay
  // several in order. With thresholds 25, 50, 75 and 99 and no stars yet, 0.60 pays star 1, then
  // star 2, and stops short of 75.
  for (int n = 1; n <= 4; ++n)
    if (s >= static_cast<float>(c->StarPercentage(n)) && c->starsEarned == n - 1) AwardStar(*c, n);
}

// ---- end of level ----

void CampaignManager::MechanicLevelDone() {
  SetText(levelT, std::to_string(curLevel + 1));
  if (MoneyManager* money = MoneyManager::Instance) money->LevelDoneEarnings(anotherShotProvided);
  const DebriManager* dm = DebriManager::instance;
  const float p = dm ? dm->mapProgress() : 0.0f;

  Image* endStars = levelEndStars.Get();
  GameObject* endStarPanel =
      endStars && endStars->gameObject()->transform().parent() ? endStars->gameObject()->transform().parent()->gameObject() : nullptr;
  if (playingCampaign) {
    // The statistics of a campaign run (CampaignPlayed, CampaignProgress) come with the statistics.
    SetText(runningProgressT, FloatToPrecent(p));
    if (endStarPanel) endStarPanel->SetActive(true);
    const MapCompaign* c = CurrentCampaign();
    const int earned = c ? c->starsEarned : 0;
    // The record bar shows the stars held for this map, while the bar drawn after it shows this
    // run alone, so a weaker run can show fewer stars there.
    if (Image* rec = levelEndRecordStars.Get()) {
      rec->fillAmount = static_cast<float>(std::clamp(earned, 0, 3)) * 0.2f;
      rec->color = earned == 4 ? redish : yellowish;
    }
    DrawStarBar(endStars, MapStarsThisRun());
    // Tries count from 1 and the new count also names the entry: the third try stores 3 under the
    // Tries key and its share under "Try3".
    const int tries = Prefs::GetInt(TriesKey(), 0) + 1;
    Prefs::SetInt(TriesKey(), tries);
    Prefs::SetFloat(TryKey(tries), p);
  } else {
    SetText(runningProgressT, FloatToPrecent(p));
    if (endStarPanel) endStarPanel->SetActive(false);
    if (Button* next = nextLvlBtn.Get()) {
      next->gameObject()->SetActive(false);
      next->interactable = false;
    }
  }
  SetObjectActive(starsCompletionReqPanel, playingCampaign);
  UISignals::Send("Level", "End");  // the play-only panels step aside
  ShowContainer(endLevelView, true);
  SetObjectActive(endLevelCanvasMP, false);
  SetObjectActive(endLevelCanvasSolo, true);

  GameManager* gm = GameManager::Instance;
  if (gm) gm->DisablePlayerControls();
  playingCampaign = false;
  ShowContainer(playingContainer, false);
  if (TimerController* timer = TimerController::Instance) timer->StopTimer();
  // Undone by Loader, which lifts the freeze when the next level starts.
  if (gm) gm->MechanicSetTimeFreeze(true);
  if (MoneyManager* money = MoneyManager::Instance) money->ShowMoneyCanvas();
  if (PlayerController* pc = PlayerController::instance) {
    pc->UnlockCursor();
    pc->EnableMapPreviewCam();
  }
}

void CampaignManager::RefreshLevelStats() {
  // Comes first because the star and progress keys used below are built from curLevel; otherwise
  // the figures would be those of the level selected before.
  if (const MapManager* mm = MapManager::instance) curLevel = mm->cmapid;
  starsBefore = StoredStars();
  DrawStarBar(starsProgressPreview.Get(), starsBefore);
  if (const MapCompaign* c = CurrentCampaign())
    for (int i = 0; i < 3; ++i) SetText(pregressForStarsT2[i], Percent(c->StarPercentage(i + 1)));
  SetText(maxProgressT, FloatToPrecent(maxProgress()));
}

}  // namespace qorm
