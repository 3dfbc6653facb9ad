#pragma once
// The game's clock and physics settings: five time-speed levels, smooth speed changes, time freeze,
// the physics step that follows the time scale, interpolation switching, gravity and block health.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderSystem.h"
#include "engine/routine/Routine.h"

namespace qorm {

class AnimatedContainer;
class PauseMenu;
class Slider;
class TextGraphic;

// What a run leaves behind when it is left (shots, pieces, destroyed and burnt counts). The
// statistics recorder that receives it lives in game/flow/GameWiring.cpp.
struct RunRecord {
  int shots = 0;
  int debris = 0;
  int destroyed = 0;
  int burntDebris = 0;
  int burntBlocks = 0;
};
void RecordRunStatistics(const RunRecord& run);

class GameManager : public Component {
  QORM_COMPONENT(GameManager)
 public:
  static GameManager* Instance;
  static bool Interpolate;
  static constexpr float DefaultPhysicsQuality = 0.035f;
  static constexpr float InterpolationPhysicsQualityLevel = 0.055f;

  float PhysicsTimeStep = 0.038f;
  float scatter = 0.1f;
  float objectHealth = 1;
  Ref<Slider> _gravSlider;
  Ref<Slider> _timeSpeedSlider;
  Ref<TextGraphic> speedT;
  Ref<TextGraphic> speedLvlT;
  uint8_t curSpeedState = 2;
  float curTimeSpeed = 0.6f;
  Ref<GameObject> freezeEffect;
  float physQualityWas = 0.04f;
  bool timeFreeze = false;
  RoutineHandle timeChanger;
  float changerProgress = 0;

  ~GameManager() override;
  void Awake() override;

  // Time speed.
  void ChangeSpeedLevel(bool increase);
  void ForceSetSpeedLevel(int newSpeed);
  void UpdateTimeSpeedSlider(float timeSpeed);
  float GetSpeedThisLevel() const;
  static float SpeedOfLevel(int level);
  void UpdateTimeSpeed();
  void UpdatePhysicsTime();
  void UpdateTimeText();
  static std::string RoundFloat(float value);

  // Freeze.
  void SwitchFreezeTime() { SetTimeFreeze(!timeFreeze); }
  void SetTimeFreeze(bool isFreeze) { MechanicSetTimeFreeze(isFreeze); }
  void MechanicSetTimeFreeze(bool isFreeze);

  // Physics.
  void SetPhysicsQuality(float qualityPercentage);
  void MassInterpolationUpdate();

  // Gravity.
  void SetGravity(float newGrav);
  void SetGravity_Mechanic(float newGrav);

  // Player controls: the camera controller and the shooting component (and the touch controls off).
  void EnablePlayerControls();
  void DisablePlayerControls();
  // The detonation stopwatch on/off (the "SwitchTimer" action, the timer panel's button).
  void SwitchTimer();

  float GetHealthMultiplier() const { return objectHealth; }
  void SetObjectHealth(float newVal) { objectHealth = newVal; }
  void ShowShop();

  // ---- navigation, pause and terrain ----
  // A terrain's sky: its colours, sun, bounce light and fog (the renderer's scene settings).
  using SkyMaterial = RenderSettings;
  struct TerrainPreset {
    std::string Name, NameRU, NameCN;
    Ref<GameObject> TerrainPrefab;
    Ref<GameObject> BackgroundPrefab;
    SkyMaterial SkyBox;
  };

  Ref<AnimatedContainer> _pauseContainer;
  Ref<AnimatedContainer> _playingContainer;
  bool playingCustomMap = false;
  std::vector<TerrainPreset> terrainPreset;
  Ref<GameObject> currentTerrain;
  Ref<TextGraphic> terrainNameT;
  Ref<TextGraphic> terrainNameСT;  // the С is Cyrillic, as the scene data names it
  int32_t curTerID = 0;
  bool wasTimeFrozen = false;
  Ref<qorm::PauseMenu> _PauseMenu;

  void Start() override;

  void PauseMenu();
  void Continue();
  void BackToGame();
  void RestartLevel();
  void BackToMapsMenu();
  void BackToMainMenu();
  void BackToEditor();
  void StatsRecordData();
  void QuitGame();
  void PlayCustomMap() { playingCustomMap = true; }
  void PlayPremadeMap() { playingCustomMap = false; }
  bool isPlayingCustomMap() const { return playingCustomMap; }

  void SwitchTerrain(bool nextTer);
  void RecreateTerrain();
  void RefreshTerrainText();
  // Sets the scene's sky, sun and fog to a preset's.
  static void ApplySky(const SkyMaterial& sky);
  // How many runs StatsRecordData has recorded (each way out of a run records one).
  int runsRecorded() const { return runsRecorded_; }

 private:
  Routine TimeChanger();
  int runsRecorded_ = 0;
};

}  // namespace qorm
