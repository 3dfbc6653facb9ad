/*
 * Animates a label from zero to a percentage with a routine that runs on unscaled time, so a
 * slowed or paused game does not hold it up. A new run stops the previous one first, or both would
 * write to the label.
 */
#include "game/records/RunningText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/UI.h"

namespace qorm {

void RunningText::Start() {
  if (!_text) _text = GetComponent<RichLabel>();
}

void RunningText::RunText(float finalTextVal) {
  if (!_text) _text = GetComponent<RichLabel>();
  StopRoutine(running);
  running = StartRoutine(Run(finalTextVal));
}

Routine RunningText::Run(float finalTextVal) {
  const float endTime = Time::unscaledTime() + duration;
  for (;;) {
    const float remaining = duration > 0 ? (endTime - Time::unscaledTime()) / duration : -1.0f;
    const float progress = remaining < 0 ? 1.0f : 1.0f - std::min(remaining, 1.0f);
    // The square root makes the count start fast and slow down: a quarter of the way through, half
    // the final value shows.
    Show(finalTextVal * 100 * std::sqrt(progress));
    co_await NextFrame();
    if (progress >= 1) break;
  }
  Show(finalTextVal * 100);
}

void RunningText::Show(float value) {
  if (RichLabel* l = _text.Get()) l->SetText(RoundFloat(value));
}

std::string RunningText::RoundFloat(float value) const {
  // Digits are cut, not rounded: 37.58 gives 37 and 375 % 10 = 5, so "37.5".
  const long whole = static_cast<long>(value);  // truncates toward zero
  const long tenths = std::labs(static_cast<long>(value * 10) % 10);
  std::string s = std::to_string(whole) + "." + std::to_string(tenths);
  if (_isPercent) s += "%";
  return s;
}

}  // namespace qorm
