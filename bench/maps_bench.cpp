// Catalogue cases: building the largest premade map as the catalogue does until it stands armed,
// and the time from process start to the first frame of the main menu.

#include <algorithm>
#include <memory>

#include "bench/Bench.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/flow/GameWorld.h"
#include "game/maps/BundleContent.h"
#include "game/maps/MapManager.h"


namespace {
using namespace qorm;

bench::Result MapsRecreate1000() {
  Random::InitState(1);
  auto scene = std::make_unique<Scene>();
  PhysicsWorld::Install(*scene);
  GameWorld world;
  GameWorldOptions o;
  o.hud = false;
  o.player = false;
  o.weapons = false;
  o.startMap.clear();
  std::string error;
  bench::Result r;
  if (!world.Build(*scene, o, error)) {
    Log::Error("bench world: ", error);
    return r;
  }
  MapManager* mm = world.mapManager;
  // The largest premade map of every bundle.
  int pack = 0, map = 0, blocks = 0;
  for (size_t p = 0; p < mm->mappacks.size(); ++p)
    for (size_t m = 0; m < mm->mappacks[p]->maps.size(); ++m)
      if (mm->mappacks[p]->maps[m].blockCount > blocks) {
        blocks = mm->mappacks[p]->maps[m].blockCount;
        pack = static_cast<int>(p);
        map = static_cast<int>(m);
      }
  double worstFrame = 0, frames = 0;
  for (int run = 0; run < 7; ++run) {
    mm->cpackid = pack;
    mm->cmapid = map;
    double total = 0;
    int n = 0;
    total += bench::TimeMs([&] { mm->RecreateMap(); });
    while ((mm->building() || !mm->armed()) && n < 200) {
      const double ms = bench::TimeMs([&] { scene->Frame(1.0 / 60); });
      worstFrame = std::max(worstFrame, ms);
      total += ms;
      ++n;
    }
    frames = n;
    r.samplesMs.push_back(total);
  }
  r.extra["blocks"] = blocks;
  r.extra["frames_to_armed"] = frames;
  r.extra["worst_frame_ms"] = worstFrame;
  return r;
}

bench::Result StartupMenu() {
  // The executable as a player starts it (no scenario: the main menu and every bundle), headless,
  // ending after its first frame.
  const std::string profile = "/tmp/qorm-bench-startup-menu";
  return bench::TimeStartups(11, profile);
}

QORM_BENCH_CASE("maps_recreate_1000", MapsRecreate1000);
QORM_BENCH_CASE("startup_menu", StartupMenu);
}  // namespace
