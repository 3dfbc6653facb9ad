// Heavy destruction over a long session: a rocket or a bomb into a random block of a big map
// every 50 frames, with the frame time and resident memory kept per minute of the session (wall
// clock). The frame's cost must follow the simulated and visible pieces, not every piece ever
// broken.
//
//   tools/gen_stress_content.py /tmp/stress
//   QORM_SOAK_CONTENT=/tmp/stress QORM_SOAK_MINUTES=10 build/release/qorm-bench soak_heavy_destruction
//
// Without QORM_SOAK_CONTENT it runs on the installed test map; QORM_SOAK_MINUTES defaults to 1.
#if __has_include("game/weapons/WeaponsSetup.h")
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/Bench.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/structure/DebriManager.h"
#include "game/weapons/WeaponsSetup.h"

namespace {

using namespace qorm;

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QORM_BENCH_CASE("soak_heavy_destruction", ([] {
  bench::Result result;
  const char* contentEnv = std::getenv("QORM_SOAK_CONTENT");
  const char* minutesEnv = std::getenv("QORM_SOAK_MINUTES");
  const double minutes = minutesEnv ? std::max(0.1, std::atof(minutesEnv)) : 1.0;
  auto prefs = PrefsStore::OpenInMemory();
  Prefs::SetCurrent(prefs.get());
  Random::InitState(11);
  GameManager::Interpolate = false;
  Scene scene;
  PhysicsWorld::Install(scene);
  GameWorld world;
  GameWorldOptions o;
  o.hud = false;
  o.startInPreview = false;
  if (contentEnv) {
    o.contentDir = contentEnv;
    o.startMap = "maps/stress.json";
  }
  std::string error;
  if (!world.Build(scene, o, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return result;
  }
  const int rocket = WeaponsScenario::FindWeapon("Rocket"), bomb = WeaponsScenario::FindWeapon("Bomb");
  std::vector<double> minute;
  minute.reserve(60 * 60);
  double firstMedian = 0, firstRss = 0, worstRatio = 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMin = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
  };
  int m = 0;
  for (int f = 0; elapsedMin() < minutes; ++f) {
    if (f % 50 == 0 && DebriManager::instance) {
      // From above and aside, at a random standing block; bombs wait for the timer, so start it.
      const glm::vec3 at = DebriManager::instance->GetRandomBlockPos();
      const float a = static_cast<float>(f) * 0.37f;
      Camera* cam = Camera::main();
      cam->transform().SetPosition(at + glm::vec3(std::sin(a) * 14.0f, 9.0f, std::cos(a) * 14.0f));
      cam->transform().LookAt(at);
      const int id = (f / 50) % 4 == 3 ? bomb : rocket;
      if (id >= 0 && WeaponsScenario::Select(id)) WeaponsScenario::FireOnce();
      if (id == bomb) WeaponsScenario::TimerStart();
    }
    minute.push_back(bench::TimeMs([&] { scene.Frame(1.0 / 60); }));
    if (elapsedMin() >= m + 1 || elapsedMin() >= minutes) {
      ++m;
      const double med = bench::Median(minute), rss = ResidentMb();
      double sum = 0;
      for (double v : minute) sum += v;
      const double mean = minute.empty() ? 0 : sum / static_cast<double>(minute.size());
      const DebriManager* dm = DebriManager::instance;
      std::printf("  minute %d (frame %d): median frame %.2f ms, mean %.1f ms, worst %.1f ms, resident %.0f MB, tracked %zu, "
                  "simulated %zu, frozen %zu, standing %zu, bodies %d\n",
                  m, f + 1, med, mean, *std::max_element(minute.begin(), minute.end()), rss, dm ? dm->debrisList.size() : 0,
                  dm ? dm->debrisActiveList.size() : 0, dm ? dm->debrisFrozenList.size() : 0,
                  dm ? dm->destructableList.size() : 0, PhysicsWorld::Current()->bodyCount());
      std::fflush(stdout);
      result.samplesMs.push_back(med);
      if (m == 1) {
        firstMedian = med;
        firstRss = rss;
      } else if (firstMedian > 0) {
        worstRatio = std::max(worstRatio, med / firstMedian);
      }
      result.extra["last_minute_rss_mb"] = rss;
      minute.clear();
    }
  }
  result.extra["first_minute_median_ms"] = firstMedian;
  result.extra["first_minute_rss_mb"] = firstRss;
  result.extra["worst_minute_ratio"] = worstRatio;
  Prefs::SetCurrent(nullptr);
  return result;
}));

}  // namespace
#endif
