#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace qorm {
namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }
}  // namespace

int RunApp(const AppOptions& o) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Random::InitState(o.seed);

  Scene scene;
  const double fixedFrame = 1.0 / 60.0;
  long frame = 0;
  auto last = std::chrono::steady_clock::now();
  while (!g_interrupted) {
    double dt = fixedFrame;
    if (!o.headless) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    scene.Frame(dt);
    ++frame;
    if (o.frames >= 0 && frame >= o.frames) break;
    if (o.seconds >= 0 && Time::unscaledTimeAsDouble() >= o.seconds) break;
  }
  return 0;
}

}  // namespace qorm
