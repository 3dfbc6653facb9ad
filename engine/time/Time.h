#pragma once
// Game clocks. Scaled time follows timeScale; unscaled time follows the frame clock.
// Inside a fixed step, deltaTime() reads fixedDeltaTime().
// Units: seconds. Threading: process-wide clocks shared by every scene (a new Scene resets
// them); main thread only.
#include <cstdint>

namespace qorm {

class Time {
 public:
  static float time() { return static_cast<float>(s_.time); }
  static double timeAsDouble() { return s_.time; }
  static float deltaTime() { return s_.inFixedStep ? s_.fixedDeltaTime : static_cast<float>(s_.deltaTime); }
  static float unscaledTime() { return static_cast<float>(s_.unscaledTime); }
  static double unscaledTimeAsDouble() { return s_.unscaledTime; }
  static float unscaledDeltaTime() { return static_cast<float>(s_.unscaledDeltaTime); }
  static float fixedTime() { return static_cast<float>(s_.fixedTime); }
  static float fixedDeltaTime() { return s_.fixedDeltaTime; }
  static float fixedUnscaledDeltaTime() { return s_.timeScale > 0 ? s_.fixedDeltaTime / s_.timeScale : s_.fixedDeltaTime; }
  static float timeScale() { return s_.timeScale; }
  static float maximumDeltaTime() { return s_.maximumDeltaTime; }
  static uint64_t frameCount() { return s_.frameCount; }
  static bool inFixedTimeStep() { return s_.inFixedStep; }
  // True between BeginFrame and EndFrame.
  static bool inFrame() { return s_.inFrame; }
  static uint64_t fixedStepCount() { return s_.fixedStepCount; }
  // Bumped whenever fixedDeltaTime changes, so physics can rescale its thresholds.
  static uint32_t fixedDeltaVersion() { return s_.fixedDeltaVersion; }

  static void SetTimeScale(float scale);          // clamped to >= 0
  static void SetFixedDeltaTime(float seconds);   // clamped to >= 0.0001
  static void SetMaximumDeltaTime(float seconds);

  // Frame loop internals (engine only).
  static void Reset();
  // Advances the clocks by one frame of `unscaledDt`; returns the scaled seconds added to the
  // fixed-step accumulator.
  static void BeginFrame(double unscaledDt);
  static bool TakeFixedStep();  // true while the accumulator holds a full fixed step
  static void EndFixedSteps();
  static void EndFrame();

 private:
  struct State {
    double time = 0, deltaTime = 0, unscaledTime = 0, unscaledDeltaTime = 0, fixedTime = 0;
    double accumulator = 0;
    float fixedDeltaTime = 0.02f, timeScale = 1.0f, maximumDeltaTime = 0.3333333f;
    uint64_t frameCount = 0, fixedStepCount = 0;
    uint32_t fixedDeltaVersion = 0;
    bool inFixedStep = false;
    bool inFrame = false;
  };
  static State s_;
};

}  // namespace qorm
