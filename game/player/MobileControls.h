#pragma once
// The touch controls' panel manager: which buttons and panels show in play, in the editor and in
// menus.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AnimatedContainer;

class MobileControls : public Component {
  QORM_COMPONENT(MobileControls)
 public:
  static MobileControls* instance;

  Ref<GameObject> detonateBtn;
  Ref<GameObject> fireBtn;
  Ref<GameObject> crosshair;
  Ref<GameObject> pauseBtn;
  Ref<GameObject> _restartLevelBtn;
  Ref<GameObject> _restartLockedLabel;
  Ref<AnimatedContainer> _timeSpeedContainer;
  Ref<AnimatedContainer> _timeSpeedBtn;
  Ref<AnimatedContainer> _timerContainer;
  Ref<AnimatedContainer> _timerBtn;
  Ref<AnimatedContainer> _recorderContainer;
  Ref<AnimatedContainer> _recorderBtn;
  Ref<GameObject> canvasToDisable;
  Ref<AnimatedContainer> _builderContainer;
  // The movement stick, the up button and the stick/buttons switch: shown only while moving is
  // possible (play and the editor), not over the map preview.
  Ref<GameObject> moveControls;
  // Where the weapons put their detonation-delay controls inside the timer pop-up.
  Ref<GameObject> timerSlot;

  // Links to systems built later; unset reads as "no".
  static inline std::function<bool()> isTutorial;  // the tutorial runs

  ~MobileControls() override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void DisableControls();
  void StartPlacementCampaign();
  void BuildingMode();
  void UpdateTimeSpeedBtn();
  void UpdateTimeButtons() { UpdateTimeSpeedBtn(); }
  void ShowTimeButtons();
  void HideAllTimeBtns();
  void ShowAllTimeBtns();

 private:
  static bool TouchDevice();
  static bool CampaignMode();
};

}  // namespace qorm
