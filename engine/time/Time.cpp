/*
 * Advances the game clocks, all kept in one static State. BeginFrame adds scaled time to an
 * accumulator, TakeFixedStep spends it one step per call until it returns false, and EndFixedSteps
 * and EndFrame close the frame.
 */
#include "engine/time/Time.h"

#include <algorithm>

namespace qorm {

Time::State Time::s_;

void Time::SetTimeScale(float scale) { s_.timeScale = std::max(0.0f, scale); }
void Time::SetFixedDeltaTime(float seconds) {
  seconds = std::max(0.0001f, seconds);
  if (seconds != s_.fixedDeltaTime) {
    s_.fixedDeltaTime = seconds;
    ++s_.fixedDeltaVersion;
  }
}
void Time::SetMaximumDeltaTime(float seconds) { s_.maximumDeltaTime = std::max(seconds, 0.0001f); }

void Time::Reset() { s_ = State{}; }

void Time::BeginFrame(double unscaledDt) {
  unscaledDt = std::max(0.0, unscaledDt);
  s_.inFrame = true;
  s_.unscaledDeltaTime = unscaledDt;
  s_.unscaledTime += unscaledDt;
  // The cap limits catch-up after a stall: with the defaults, a one-second frame adds only 0.333
  // s, about 16 fixed steps instead of 50.
  const double scaled = std::min(unscaledDt * s_.timeScale, static_cast<double>(s_.maximumDeltaTime));
  s_.deltaTime = scaled;
  s_.time += scaled;
  s_.accumulator += scaled;
}

bool Time::TakeFixedStep() {
  // A little slack so that a frame of exactly one step does not lose it to rounding.
  if (s_.accumulator + 1e-9 < s_.fixedDeltaTime) return false;
  s_.accumulator -= s_.fixedDeltaTime;
  if (s_.accumulator < 0) s_.accumulator = 0;
  s_.fixedTime += s_.fixedDeltaTime;
  ++s_.fixedStepCount;
  s_.inFixedStep = true;
  return true;
}

void Time::EndFixedSteps() { s_.inFixedStep = false; }
void Time::EndFrame() {
  ++s_.frameCount;
  s_.inFrame = false;
}

}  // namespace qorm
