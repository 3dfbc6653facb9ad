// Engine core cases: per-frame component updates, routine resumption, process start-up.

#include <memory>

#include "bench/Bench.h"
#include "engine/core/Scene.h"


namespace {
using namespace qorm;

struct Ticker : Component {
  QORM_COMPONENT(Ticker)
  float value = 0;
  void Update() override { value += Time::deltaTime(); }
};

struct Waiter : Component {
  QORM_COMPONENT(Waiter)
  int resumed = 0;
  Routine Loop() {
    for (;;) {
      // The wait is shorter than the benchmark's frame of 1/60 s (about 0.0167 s), so it has run
      // out by the next frame.
      co_await WaitSeconds(0.01f);
      ++resumed;
    }
  }
};

bench::Result CoreUpdate() {
  Scene scene;
  for (int i = 0; i < 10000; ++i) scene.CreateObject("o")->AddComponent<Ticker>();
  scene.Frame(1.0 / 60);  // starts
  // The same scene serves all 200 samples, with no setup between them; each sample is one frame.
  return bench::Repeat(200, nullptr, [&] { scene.Frame(1.0 / 60); });
}

bench::Result RoutineResume() {
  Scene scene;
  std::vector<Waiter*> waiters;
  for (int i = 0; i < 10000; ++i) {
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Loop());
    waiters.push_back(w);
  }
  // Left out of the timings.
  scene.Frame(1.0 / 60);
  bench::Result r = bench::Repeat(100, nullptr, [&] { scene.Frame(1.0 / 60); });
  r.extra["resumed_per_frame"] = 10000;
  // One waiter's count, to show that the routines really ran; 0 would mean the timings measured
  // idle frames.
  r.extra["check_resumed"] = waiters.front()->resumed;
  return r;
}

bench::Result StartupHeadless() {
  std::string profile = "/tmp/qorm-bench-startup";
  // All 15 starts share this folder, which keeps the user's stored settings out of the
  // measurement.
  return bench::TimeStartups(15, profile);
}

QORM_BENCH_CASE("core_update_10000", CoreUpdate);
QORM_BENCH_CASE("routine_resume_10000", RoutineResume);
QORM_BENCH_CASE("startup_headless", StartupHeadless);
}  // namespace
