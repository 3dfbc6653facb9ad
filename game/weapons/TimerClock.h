#pragma once
// The detonation stopwatch: counts game seconds while on and shows them as "SS:CC".
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/UI.h"

namespace qorm {

class TimerClock : public Component {
  QORM_COMPONENT(TimerClock)
 public:
  Ref<TextGraphic> timerT;
  float timerSec = 0;
  bool timerIsOn = false;
  UIEvent<> onTimerStart, onTimerStop;

  void SwitchTimer();
  void StartTimer();
  void StopTimer();
  void StartTimerBackwords(float startFrom);
  float GetTime() const { return timerSec; }
  bool IsOn() const { return timerIsOn; }
  static std::string Format(float seconds);

 private:
  Routine Counting();
  Routine CountingBack();
  void ShowLabel(bool on);
  void SetText(const std::string& t);
};

}  // namespace qorm
