#pragma once
// The game's clock and physics settings: five time-speed levels, smooth speed changes, time freeze,
// the physics step that follows the time scale, interpolation switching, gravity and block health.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace qorm {

class Slider;
class TextGraphic;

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
  // Set by the campaign: whether a campaign level is being played.
  static inline std::function<bool()> playingCampaignHook;

 private:
  Routine TimeChanger();
};

}  // namespace qorm
