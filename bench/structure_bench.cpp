// Structure cases: arming blocks, a burst of breaks, a collapsing tower, memory of the test map.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "bench/Bench.h"
#include "bench/physics_raw_bullet.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/maps/MapManager.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/structure/ExplosionRigid.h"
#include "game/structure/StructureContent.h"

namespace {
using namespace qorm;

struct World {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  GameWorld world;
  explicit World(bool withMap = false) {
    Random::InitState(1);
    PhysicsWorld::Install(*scene);
    GameWorldOptions o;
    o.hud = false;
    o.effects = true;
    o.player = false;
    o.weapons = false;
    if (!withMap) o.startMap.clear();
    std::string error;
    if (!world.Build(*scene, o, error)) Log::Error("bench world: ", error);
  }
  Destructable* Block(glm::vec3 p, const char* mat = "Stone", bool floating = true) {
    GameObject* go = world.content->CreateBlock(*scene, world.content->FindBlock("Cube"),
                                                world.content->FindMaterial(mat), p, glm::quat(1, 0, 0, 0),
                                                nullptr);
    if (floating) go->GetComponent<Rigidbody>()->SetUseGravity(false);
    return go->GetComponent<Destructable>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene->Frame(1.0 / 60);
  }
};

double ResidentMb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A grid of floating blocks, spaced so they do not touch: registration without neighbours.
std::vector<Destructable*> Grid(World& w, int n) {
  std::vector<Destructable*> out;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (int i = 0; i < n; ++i) out.push_back(w.Block({(i % side) * 3.0f, 40, (i / side) * 3.0f}));
  return out;
}

bench::Result Arm1000() {
  bench::Result r;
  for (int run = 0; run < 5; ++run) {
    World w;
    Grid(w, 1000);
    w.Frames(1);
    r.samplesMs.push_back(bench::TimeMs([&] { w.world.debriManager->SetDestructables(); }));
  }
  return r;
}

bench::Result BreakBurst300() {
  bench::Result r;
  std::vector<double> untilStepMs, stepFrameMs, rawAddMs, rawStepMs;
  std::vector<std::vector<glm::vec3>> hulls;  // the last run's pieces, for the yardstick
  std::vector<glm::vec3> positions;
  int progressUpdates = 0, labelUpdates = 0, framesToStep = 0;
  // QORM_BURST_RUNS=30 gives a profiler enough bursts to look at.
  const char* runsEnv = std::getenv("QORM_BURST_RUNS");
  const int runs = runsEnv ? std::max(1, std::atoi(runsEnv)) : 5;
  for (int run = 0; run < runs; ++run) {
    World w;
    auto blocks = Grid(w, 300);
    w.Frames(1);
    w.world.debriManager->SetDestructables();
    w.Frames(4);
    DebriManager* dm = w.world.debriManager;
    const int p0 = dm->progressUpdates(), l0 = dm->labelUpdates();
    hulls.clear();
    positions.clear();
    for (Destructable* d : blocks)
      for (auto& ref : d->debri_list)
        if (GameObject* piece = ref.Get())
          if (auto* mc = piece->GetComponent<MeshCollider>(); mc && mc->hull()) {
            hulls.push_back(mc->hull()->points());
            positions.push_back(piece->transform().position());
          }
    r.samplesMs.push_back(bench::TimeMs([&] {
      for (Destructable* d : blocks) d->BreakApart();
    }));
    // The frames that follow, up to the first physics step: it takes the fresh pieces in.
    const uint64_t steps = Time::fixedStepCount();
    double ms = 0, last = 0;
    framesToStep = 0;
    while (Time::fixedStepCount() == steps && framesToStep < 10) {
      last = bench::TimeMs([&] { w.Frames(1); });
      ms += last;
      ++framesToStep;
    }
    untilStepMs.push_back(ms);
    stepFrameMs.push_back(last);
    w.Frames(3);
    progressUpdates = dm->progressUpdates() - p0;
    labelUpdates = dm->labelUpdates() - l0;
  }
  // The same pieces made and added by plain Bullet: a yardstick that moves with the machine's
  // speed, which on a shared host moves a lot. Run after ours, so our heap is as it was.
  for (int run = 0; run < runs; ++run) {
    double rawStep = 0;
    rawAddMs.push_back(bench::rawbullet::AddBodiesMs(hulls, positions, bench::rawbullet::Settings{}, &rawStep));
    rawStepMs.push_back(rawStep);
  }
  r.extra["plain_bullet_add_ms"] = bench::Median(rawAddMs);
  r.extra["ratio_to_plain_add"] = bench::Median(r.samplesMs) / std::max(bench::Median(rawAddMs), 1e-9);
  r.extra["plain_bullet_first_step_ms"] = bench::Median(rawStepMs);
  r.extra["until_step_ms"] = bench::Median(untilStepMs);
  r.extra["step_frame_ms"] = bench::Median(stepFrameMs);  // the last of them, with the step
  r.extra["frames_until_step"] = framesToStep;
  r.extra["progress_updates"] = progressUpdates;
  r.extra["label_updates"] = labelUpdates;
  return r;
}

bench::Result Collapse400() {
  World w;
  std::vector<Ref<Destructable>> tower;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 5; ++x)
      for (int z = 0; z < 5; ++z) tower.emplace_back(w.Block({x - 2.0f, 0.5f + y, z - 2.0f}, "Stone", false));
  w.Frames(2);
  w.world.debriManager->SetDestructables();
  w.Frames(90);  // eased joints
  int standing = 0;
  for (auto& d : tower) standing += d ? 1 : 0;
  // The base is hit: the bottom two layers on one side break and the rest loses its footing.
  for (auto& d : tower)
    if (d && d->transform().position().y < 2 && d->transform().position().x < 0.5f)
      if (auto* e = d->GetComponent<ExplosionRigid>()) e->Proceed();
  bench::Result r;
  size_t peak = 0;
  const float end = Time::time() + 10;
  while (Time::time() < end) {
    const uint64_t steps = Time::fixedStepCount();
    const double ms = bench::TimeMs([&] { w.Frames(1); });
    if (Time::fixedStepCount() > steps) r.samplesMs.push_back(ms / static_cast<double>(Time::fixedStepCount() - steps));
    peak = std::max(peak, w.world.debriManager->debrisActiveList.size());
  }
  r.extra["worst_step_ms"] = *std::max_element(r.samplesMs.begin(), r.samplesMs.end());
  r.extra["peak_simulated_pieces"] = static_cast<double>(peak);
  r.extra["frozen_pieces_at_end"] = static_cast<double>(w.world.debriManager->debrisFrozenList.size());
  r.extra["standing_blocks_at_end"] = static_cast<double>(w.world.debriManager->destructableList.size());
  r.extra["standing_before_hit"] = standing;
  r.notes["sample"] = "frame time per physics step (game code + physics), 10 s of game time";
  return r;
}

bench::Result MapMemory() {
  const double before = ResidentMb();
  World w(true);
  w.Frames(8);
  const double after = ResidentMb();
  const int blocks = w.world.debriManager->totalDestructables;
  // Arming alone: the same blocks once more, without their copies, against with them.
  World bare;
  const double b0 = ResidentMb();
  auto list = Grid(bare, 1000);
  bare.Frames(1);
  const double b1 = ResidentMb();
  bare.world.debriManager->SetDestructables();
  const double b2 = ResidentMb();
  bench::Result r;
  r.samplesMs.push_back(0);
  r.extra["test_map_resident_mb"] = after;
  r.extra["test_map_setup_mb"] = after - before;
  r.extra["test_map_blocks"] = blocks;
  r.extra["per_block_kb"] = (b1 - b0) * 1024.0 / 1000.0;
  r.extra["per_armed_copy_kb"] = (b2 - b1) * 1024.0 / 1000.0;
  (void)list;
  return r;
}

QORM_BENCH_CASE("structure_arm_1000", Arm1000);
QORM_BENCH_CASE("structure_break_burst_300", BreakBurst300);
QORM_BENCH_CASE("structure_collapse_400", Collapse400);
QORM_BENCH_CASE("structure_memory", MapMemory);
// A frame of the test map left alone (after it settled): what the game costs while nothing happens.
QORM_BENCH_CASE("structure_idle_frame", ([] {
  World w(true);
  w.Frames(300);
  const uint64_t steps = Time::fixedStepCount();
  bench::Result r = bench::Repeat(300, nullptr, [&] { w.Frames(1); });
  r.extra["physics_steps"] = static_cast<double>(Time::fixedStepCount() - steps);
  r.extra["time_scale"] = Time::timeScale();
  double sum = 0;
  for (double ms : r.samplesMs) sum += ms;
  r.extra["mean_ms"] = sum / static_cast<double>(r.samplesMs.size());  // frames with and without a step
  return r;
}));
}  // namespace
