/*
 * Drives the time scale, physics step, pause and terrain, and handles the ways out of a run. Level
 * steps and the slider share curTimeSpeed: a step applies it at once through UpdateTimeSpeed,
 * while the slider leaves the TimeChanger routine to ease towards it. A freeze sets the engine's
 * scale to 0 but leaves curTimeSpeed alone, so unfreezing can restore it. Restarting or leaving a
 * run goes through StatsRecordData, which records the run and marks gameplay as stopped.
 */
#include "game/flow/GameManager.h"

#include "game/localisation/LanguageManager.h"
#include "game/maps/CampaignManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/sdk/NimbaraSDK.h"
#include "engine/ui/UI.h"
#include "game/flow/GameStateEvents.h"
#include "game/flow/PauseMenu.h"
#include "game/maps/MapManager.h"
#include "game/player/MobileControls.h"
#include "game/player/PlayerController.h"
#include "game/records/UserLogger.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/Weaponry.h"

namespace qorm {

GameManager* GameManager::Instance = nullptr;
bool GameManager::Interpolate = false;

GameManager::~GameManager() {
  if (Instance == this) Instance = nullptr;
}

void GameManager::Awake() {
  if (Prefs::Current()) Prefs::SetString("GameV_0.2", "");
  Instance = this;
  UpdateTimeSpeed();
}

float GameManager::SpeedOfLevel(int level) {
  switch (level) {
    case 1: return 0.303f;
    case 2: return 0.451f;
    case 3: return 0.601f;
    case 4: return 0.75f;
    case 5: return 1.0f;
    default: return 0.401f;
  }
}

float GameManager::GetSpeedThisLevel() const { return SpeedOfLevel(curSpeedState); }

void GameManager::UpdateTimeSpeed() {
  // The scale must be set first, because UpdatePhysicsTime and UpdateTimeText read it back from
  // Time rather than from curTimeSpeed.
  Time::SetTimeScale(curTimeSpeed);
  // The slider follows level steps too, so it never shows a speed the game is not at.
  if (Slider* s = _timeSpeedSlider.Get()) s->SetValueWithoutNotify(curTimeSpeed);
  UpdatePhysicsTime();
  UpdateTimeText();
  if (TextGraphic* l = speedLvlT.Get()) l->SetText(std::to_string(curSpeedState));
}

void GameManager::ChangeSpeedLevel(bool increase) {
  // During a freeze, a step in either direction only ends the freeze. The level stays as it was
  // until the next step.
  if (timeFreeze) {
    MechanicSetTimeFreeze(false);
    return;
  }
  // From level 2 a step up gives 3 and speed 0.601. From level 5 it gives 6, which is held at 5
  // with speed 1.
  int level = static_cast<int>(curSpeedState) + (increase ? 1 : -1);
  if (level <= 0) {
    level = 1;
    curTimeSpeed = 0.303f;
  } else if (level >= 6) {
    level = 5;
    curTimeSpeed = 1.0f;
  } else {
    curTimeSpeed = SpeedOfLevel(level);
  }
  curSpeedState = static_cast<uint8_t>(level);
  UpdateTimeSpeed();
}

void GameManager::ForceSetSpeedLevel(int newSpeed) {
  if (GameObject* fx = freezeEffect.Get()) fx->SetActive(false);
  timeFreeze = false;
  curSpeedState = static_cast<uint8_t>(std::clamp(newSpeed, 1, 5));
  UpdateTimeSpeed();
}

void GameManager::MechanicSetTimeFreeze(bool isFreeze) {
  if (GameObject* fx = freezeEffect.Get()) fx->SetActive(isFreeze);
  timeFreeze = isFreeze;
  if (!isFreeze) {
    UpdateTimeSpeed();
  } else {
    // The 0 is only on the label; curSpeedState keeps its level through the freeze.
    // UpdateTimeSpeed is not called here because it would set the scale back to curTimeSpeed.
    if (TextGraphic* l = speedLvlT.Get()) l->SetText("0");
    Time::SetTimeScale(0);
  }
}

void GameManager::UpdateTimeSpeedSlider(float timeSpeed) {
  if (Slider* s = _timeSpeedSlider.Get()) s->SetValueWithoutNotify(timeSpeed);
  // Values near either end snap to it: 0.97 becomes 1 and 0.32 becomes 0.303, while 0.5 stays as
  // it is.
  curTimeSpeed = timeSpeed > 0.96f ? 1.0f : timeSpeed < 0.33f ? 0.303f : timeSpeed;
  // A routine already under way reads curTimeSpeed anew each frame, so resetting the progress is
  // enough to send it to the new target. A second routine would advance the shared progress twice
  // per frame.
  changerProgress = 0;
  if (!timeChanger.IsRunning()) timeChanger = StartRoutine(TimeChanger());
}

Routine GameManager::TimeChanger() {
  for (;;) {
    if (changerProgress >= 1) {
      Time::SetTimeScale(curTimeSpeed);
      UpdatePhysicsTime();
      UpdateTimeText();
      timeChanger = {};
      co_return;
    }
    // While time is frozen an unfinished change waits: its progress stands still and the scale is
    // not touched.
    if (!timeFreeze) {
      // Unscaled time keeps the pace independent of the scale being changed. With the default step
      // of 0.038, progress grows by 0.38 a second and reaches 1 after about 2.6 seconds.
      changerProgress += Time::unscaledDeltaTime() * PhysicsTimeStep * 10;
      const float t = std::clamp(changerProgress, 0.0f, 1.0f);
      const float scale = Time::timeScale();
      // Each blend starts from the scale reached so far, so the change runs ahead of a straight
      // line. From 0.4 towards 1, t of 0.1 and then 0.2 gives 0.46 and then 0.568.
      Time::SetTimeScale(scale + (curTimeSpeed - scale) * t);
      UpdatePhysicsTime();
      UpdateTimeText();
    }
    co_await NextFrame();
  }
}

void GameManager::UpdatePhysicsTime() {
  // The step shrinks with the time scale, so the number of physics steps per real second stays
  // about the same: scale 0.5 gives 0.019. Near zero the last step is kept, as a frozen game would
  // otherwise ask for a step of 0.
  if (Time::timeScale() > 0.03f) Time::SetFixedDeltaTime(Time::timeScale() * PhysicsTimeStep);
  const float level = InterpolationPhysicsQualityLevel;
  // Interpolation flips only when PhysicsTimeStep has crossed the level since the previous call,
  // which physQualityWas remembers. Going from 0.04 to 0.07 passes 0.055 and turns it on. The old
  // value must be replaced after both tests, or no crossing would be seen.
  if (Interpolate && physQualityWas > level && PhysicsTimeStep < level) {
    Interpolate = false;
    MassInterpolationUpdate();
  } else if (!Interpolate && physQualityWas < level && PhysicsTimeStep > level) {
    Interpolate = true;
    MassInterpolationUpdate();
  }
  physQualityWas = PhysicsTimeStep;
}

void GameManager::UpdateTimeText() {
  if (TextGraphic* l = speedT.Get()) l->SetText(RoundFloat(Time::timeScale()) + "X");
}

std::string GameManager::RoundFloat(float value) {
  const int whole = static_cast<int>(value);
  const int hundredths = static_cast<int>(value * 100) % 100;
  if (hundredths == 0) return std::to_string(whole);
  return std::to_string(whole) + "." + std::to_string(hundredths);
}

void GameManager::SetPhysicsQuality(float qualityPercentage) {
  // Zero would divide by zero and a negative value would give a negative step. Otherwise quality
  // and step are inverse: 100 gives 0.035 and 50 gives 0.07. The engine receives the new step at
  // the next UpdatePhysicsTime.
  if (qualityPercentage <= 0) return;
  PhysicsTimeStep = 100.0f / qualityPercentage * DefaultPhysicsQuality;
}

void GameManager::MassInterpolationUpdate() {
  if (DebriManager::instance) DebriManager::instance->SwitchInterpolationMode();
}

void GameManager::SetGravity(float newGrav) {
  // A campaign level always plays at 9.81 (the campaign sets the flag when it exists).
  if (CampaignManager* cm = CampaignManager::instance; cm && cm->playingCampaign) newGrav = 9.81f;
  SetGravity_Mechanic(newGrav);
}

void GameManager::SetGravity_Mechanic(float newGrav) {
  if (Slider* s = _gravSlider.Get()) s->SetValueWithoutNotify(newGrav);
  // newGrav is a downward strength, so 9.81 becomes -9.81 on the y axis. The campaign rule is
  // applied in SetGravity, and a direct call to this method bypasses it.
  Physics::SetGravity({0, -newGrav, 0});
}

void GameManager::EnablePlayerControls() {
  if (PlayerController* pc = PlayerController::instance) pc->SetEnabled(true);
  if (PlayerShooting* s = PlayerShooting::instance) s->SetEnabled(true);
}

void GameManager::DisablePlayerControls() {
  if (PlayerController* pc = PlayerController::instance) pc->SetEnabled(false);
  if (PlayerShooting* s = PlayerShooting::instance) s->SetEnabled(false);
  if (MobileControls* mc = MobileControls::instance) mc->DisableControls();
}

void GameManager::SwitchTimer() {
  // The stopwatch lives beside the other weapon managers when it is not on this object.
  TimerClock* clock = GetComponent<TimerClock>();
  if (!clock)
    if (Scene* s = gameObject()->scene()) {
      auto all = s->FindObjectsOfType<TimerClock>();
      if (!all.empty()) clock = all.front();
    }
  if (clock) clock->SwitchTimer();
}

void GameManager::ShowShop() { Log::Error("Must show shop"); }

// ---- navigation, pause and terrain ----

void GameManager::Start() {
  RefreshTerrainText();
  // The terrain's name follows the language like every other text on screen.
  if (LanguageManager* lm = LanguageManager::Instance) {
    Ref<GameManager> self(this);
    // The listener captures a Ref instead of this, and does nothing when the Ref no longer
    // resolves.
    lm->onChangeLang.AddListener([self] {
      if (GameManager* gm = self.Get()) gm->RefreshTerrainText();
    });
  }
}

void GameManager::PauseMenu() {
  AnimatedContainer* pause = _pauseContainer.Get();
  if (!pause || pause->isVisible() || pause->isShowing()) return;
  // Only a run can be paused: behind the menus the preview camera is up.
  if (PlayerController* pc = PlayerController::instance; pc && pc->InMapPreview()) return;
  pause->Show();
  // This must be noted before the pause freezes time, since afterwards timeFreeze is true either
  // way. Continue reads it to leave an earlier freeze in place.
  wasTimeFrozen = timeFreeze;
  if (!timeFreeze) MechanicSetTimeFreeze(true);
  // A natural break: the advert manager may show an interstitial here once it exists.
}

void GameManager::Continue() {
  if (!wasTimeFrozen) SwitchFreezeTime();
  if (AnimatedContainer* pause = _pauseContainer.Get(); pause && (pause->isVisible() || pause->isShowing()))
    pause->Hide();
}

void GameManager::BackToGame() {
  // Unlike Continue, this ends the freeze even if it was there before the pause, so a restarted
  // level begins with time running.
  if (timeFreeze) MechanicSetTimeFreeze(false);
  if (AnimatedContainer* pause = _pauseContainer.Get(); pause && (pause->isVisible() || pause->isShowing()))
    pause->Hide();
}

void GameManager::RestartLevel() {
  MapManager* mm = MapManager::instance;
  if (!mm || !mm->CanRestart()) {
    if (UserLogger* log = UserLogger::Instance) log->LogMessageWhite("Level is Locked", 2);
    return;
  }
  // The run is recorded before RetryLevel, while the counters still belong to the attempt being
  // left.
  StatsRecordData();
  BackToGame();
  mm->RetryLevel();
}

namespace {
void HideIfShown(AnimatedContainer* c) {
  if (c && (c->isVisible() || c->isShowing())) c->Hide();
}
}  // namespace

void GameManager::BackToMainMenu() {
  UISignals::Send("Play", "Menu");
  StatsRecordData();
  HideIfShown(_pauseContainer.Get());
  HideIfShown(_playingContainer.Get());
  if (timeFreeze) MechanicSetTimeFreeze(false);
  if (MobileControls* mc = MobileControls::instance) mc->DisableControls();
  if (PlayerController* pc = PlayerController::instance) pc->EnableMapPreviewCam();
}

void GameManager::BackToMapsMenu() {
  // The qualified name is needed because the member function PauseMenu hides the class of the same
  // name in this scope.
  if (qorm::PauseMenu* pm = _PauseMenu.Get()) pm->ForgetMouseLock();
  BackToMainMenu();
  if (MapManager* mm = MapManager::instance) mm->OpenLevelsView();
  UISignals::Send("Menu", "Maps");
}

void GameManager::BackToEditor() {
  // The editor is not in this build; leaving a run this way still records it once.
  StatsRecordData();
  HideIfShown(_pauseContainer.Get());
  HideIfShown(_playingContainer.Get());
  if (timeFreeze) MechanicSetTimeFreeze(false);
}

void GameManager::StatsRecordData() {
  RunRecord run;
  if (Weaponry* w = Weaponry::instance) {
    run.shots = w->totalShots;
    // The shot and burnt counters are cleared even when the check below finds no open run, so old
    // counts do not carry into the next one.
    w->ResetTotalShots();
  }
  if (DebriManager* dm = DebriManager::instance) {
    run.debris = dm->GetDebrisAmount();
    run.destroyed = dm->GetDestroyedAmount();
    run.burntDebris = dm->burntDebriAmount;
    run.burntBlocks = dm->burntBlockAmount;
    dm->ResetBurntStat();
  }
  // Only a run that is still open is recorded: the catalogue's own way back to the main menu
  // passes here too, with no run behind it.
  GameStateEvents* events = GameStateEvents::Instance;
  // GameplayStopEvent clears the flag tested here, so a second call for the same run stops at this
  // line. Without a GameStateEvents, every call is recorded.
  if (events && !events->isInGamePlay) return;
  if (events) events->GameplayStopEvent();
  ++runsRecorded_;
  RecordRunStatistics(run);
}

void GameManager::QuitGame() {
  Log::Info("Escape key was pressed.");
  // When the SDK asks to handle the exit, its call replaces the engine's quit request.
  if (NimbaraSDK* sdk = NimbaraSDK::GetInstance(); sdk && sdk->ShouldUseSDKExit()) {
    sdk->Exit();
    return;
  }
  Input::RequestQuit();
  Log::Info("Game exit");
}

void GameManager::SwitchTerrain(bool nextTer) {
  const int n = static_cast<int>(terrainPreset.size());
  if (n == 0) return;
  // The index wraps both ways: with three presets, next from 2 gives 0 and previous from 0 gives
  // 2. It must change first, because the sky and RecreateTerrain both use it.
  curTerID = nextTer ? (curTerID + 1 >= n ? 0 : curTerID + 1) : (curTerID - 1 < 0 ? n - 1 : curTerID - 1);
  ApplySky(terrainPreset[static_cast<size_t>(curTerID)].SkyBox);
  RecreateTerrain();
}

void GameManager::ApplySky(const SkyMaterial& sky) {
  // SkyMaterial is the full RenderSettings type, so copying field by field leaves the renderer's
  // other settings alone.
  RenderSettings& rs = Renderer::settings();
  rs.skyTop = sky.skyTop;
  rs.skyHorizon = sky.skyHorizon;
  rs.groundAmbient = sky.groundAmbient;
  rs.sunDirection = sky.sunDirection;
  rs.sunColor = sky.sunColor;
  rs.sunIntensity = sky.sunIntensity;
  rs.ambientIntensity = sky.ambientIntensity;
  rs.fogDensity = sky.fogDensity;
  rs.fogStart = sky.fogStart;
}

void GameManager::RecreateTerrain() {
  RefreshTerrainText();
  if (curTerID < 0 || curTerID >= static_cast<int>(terrainPreset.size())) return;
  GameObject* copy = nullptr;
  if (GameObject* prefab = terrainPreset[static_cast<size_t>(curTerID)].BackgroundPrefab.Get())
    copy = gameObject()->scene()->Instantiate(prefab, {-1024, 0.5f, -1024}, glm::quat(1, 0, 0, 0));
  // The old terrain goes even when the preset has no background prefab; currentTerrain is then
  // null.
  if (GameObject* old = currentTerrain.Get()) gameObject()->scene()->Destroy(old);
  currentTerrain = copy;
}

void GameManager::RefreshTerrainText() {
  // With no presets this stops even at index 0, and the labels keep their text.
  if (curTerID < 0 || curTerID >= static_cast<int>(terrainPreset.size())) return;
  const TerrainPreset& t = terrainPreset[static_cast<size_t>(curTerID)];
  const std::string& name = LanguageManager::Pick(t.NameRU, t.Name, t.NameCN);
  if (TextGraphic* l = terrainNameT.Get()) l->SetText(name);
  if (TextGraphic* l = terrainNameСT.Get()) l->SetText(name);
}

}  // namespace qorm
