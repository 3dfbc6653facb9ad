#pragma once
// The detonation delay new charges take, and the list of timed charges waiting for the
// stopwatch to start.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class TextGraphic;
class AnimatedContainer;
class TimerClock;
class Charge;

class TimerController : public Component {
  QORM_COMPONENT(TimerController)
 public:
  static TimerController* Instance;

  Ref<TextGraphic> _timerT;
  float Timer = 0;
  Ref<AnimatedContainer> _startTimerBtn;
  Ref<qorm::TimerClock> TimerClock;
  std::vector<Ref<Charge>> charges;

  ~TimerController() override;
  void Awake() override;

  void IncreaseTimer();
  void ReduceTimer();
  void ResetTimer();
  static std::string TimeFloat(float _float);
  void AddCharge(Charge* charge);
  void RemoveCharge(Charge* charge);
  void CheckStartTimerBtn();
  void StartTimer();
  void StopTimer();
  float TimerTime() const;

 private:
  void Show();
};

}  // namespace qorm
