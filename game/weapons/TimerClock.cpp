/*
 * Runs a stopwatch that counts up, or down towards zero, in game time and writes the value to a
 * text label. Both start methods first stop the routines already running, so that two counting
 * loops never change timerSec together. StartTimer and StopTimer raise events, while the countdown
 * start raises none.
 */
#include "game/weapons/TimerClock.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace qorm {

std::string TimerClock::Format(float seconds) {
  const int whole = static_cast<int>(seconds);
  // 3.25 s gives 3 and 25, shown as "03:25". The clamp keeps this part between 0 and 99 whatever
  // the rounding does.
  const int hundredths = std::clamp(static_cast<int>((seconds - static_cast<float>(whole)) * 100.0f), 0, 99);
  char buf[32];
  // From a minute on the seconds simply keep counting (e.g. 75:20).
  std::snprintf(buf, sizeof buf, "%02d:%02d", whole, hundredths);
  return buf;
}

void TimerClock::SetText(const std::string& t) {
  if (TextGraphic* l = timerT.Get()) l->SetText(t);
}

void TimerClock::ShowLabel(bool on) {
  TextGraphic* l = timerT.Get();
  if (!l) return;
  // The label's parent is switched, so everything grouped with the text goes too; a label without
  // a parent stays as it is.
  if (Transform* p = l->transform().parent()) p->gameObject()->SetActive(on);
}

void TimerClock::SwitchTimer() {
  if (timerIsOn)
    StopTimer();
  else
    StartTimer();
}

void TimerClock::StartTimer() {
  StopAllRoutines();
  timerIsOn = true;
  SetText("00:00");
  timerSec = 0;
  StartRoutine(Counting());
  ShowLabel(true);
  onTimerStart.Invoke();
}

void TimerClock::StopTimer() {
  timerIsOn = false;
  StopAllRoutines();
  // Cleared before the event below, so stop listeners already read 0 here.
  timerSec = 0;
  SetText("00:00");
  ShowLabel(false);
  onTimerStop.Invoke();
}

void TimerClock::StartTimerBackwords(float startFrom) {
  StopAllRoutines();
  timerIsOn = true;
  timerSec = startFrom;
  ShowLabel(true);
  StartRoutine(CountingBack());
}

Routine TimerClock::Counting() {
  for (;;) {
    co_await NextFrame();
    if (!timerIsOn) {
      timerSec = 0;
      co_return;
    }
    timerSec += Time::deltaTime();
    SetText(Format(timerSec));
  }
}

Routine TimerClock::CountingBack() {
  while (timerIsOn) {
    co_await EndOfFrame();
    // The countdown holds at 0 and the loop goes on until timerIsOn is cleared.
    timerSec = std::max(0.0f, timerSec - Time::deltaTime());
    SetText(Format(timerSec));
    co_await NextFrame();
  }
}

}  // namespace qorm
