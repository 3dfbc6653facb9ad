// Physics layer against plain Bullet on the same scenes (bench/physics_raw_bullet.cpp).
// Each case reports median_ms (ours), raw_median_ms and ratio = ours / raw. Steps are timed through
// PhysicsWorld::FixedStep (sync, Bullet step, write-back, event scan and dispatch), without the rest
// of the frame.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "bench/physics_raw_bullet.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/World.h"


namespace {

using namespace qorm;
namespace raw = qorm::bench::rawbullet;

constexpr float kDt = 0.0227f;

// Random convex pieces about 0.5 m across, 10-30 points each.
std::vector<std::vector<glm::vec3>> RandomHulls(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1), r(0.7f, 1.0f);
  std::uniform_int_distribution<int> n(10, 30);
  std::vector<std::vector<glm::vec3>> out(static_cast<size_t>(count));
  for (auto& hull : out) {
    const int points = n(rng);
    while (static_cast<int>(hull.size()) < points) {
      glm::vec3 v(u(rng), u(rng), u(rng));
      const float l = glm::length(v);
      if (l < 1e-3f || l > 1) continue;
      hull.push_back(v / l * 0.25f * r(rng));
    }
  }
  return out;
}

// 12 x 12 x 11 grid, 0.6 m apart, the first 1,500 places.
std::vector<glm::vec3> PileGrid(int count) {
  std::vector<glm::vec3> out;
  for (int y = 0; y < 11; ++y)
    for (int z = 0; z < 12; ++z)
      for (int x = 0; x < 12; ++x)
        if (static_cast<int>(out.size()) < count) out.emplace_back((x - 5.5f) * 0.6f, 1.0f + y * 0.6f, (z - 5.5f) * 0.6f);
  return out;
}

struct Tuning {
  int hullLimit = 0;
  float linearSleep = 0.8f, angularSleep = 1.0f;
  float sleepTime = 2.0f;
  float margin = 0.04f;
  float breaking = 0.02f;
  float rolling = 0;
  int iterations = 10;
};

void Apply(PhysicsWorld* w, const Tuning& t) {
  w->SetHullVertexLimit(t.hullLimit);
  w->SetSleepThresholds(t.linearSleep, t.angularSleep);
  w->SetSleepTime(t.sleepTime);
  w->SetHullMargin(t.margin);
  w->SetContactBreakingThreshold(t.breaking);
  w->SetDefaultSolverIterations(t.iterations);
}

GameObject* Ground(Scene& scene) {
  GameObject* g = scene.CreateObject("ground");
  g->layer = 4;
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
  return g;
}

// Angular drag 0.05 (the component default) as Bullet damping at this step.
float DefaultAngularDamping() { return 1.0f - std::pow(1.0f + 0.05f * kDt, -1.0f / kDt); }

// The first `steps` steps of the drop; settled_median_ms is the median of the last 60.
bench::Result Debris(const Tuning& tuning, int steps) {
  const auto hulls = RandomHulls(1500, 7);
  const auto grid = PileGrid(1500);
  bench::Result result;
  {
    Scene scene;
    Time::SetFixedDeltaTime(kDt);
    PhysicsWorld* w = PhysicsWorld::Install(scene);
    Apply(w, tuning);
    Ground(scene);
    for (size_t i = 0; i < grid.size(); ++i) {
      GameObject* p = scene.CreateObject("piece");
      p->transform().SetPosition(grid[i]);
      auto* mc = p->AddComponent<MeshCollider>();
      mc->SetHull(ConvexHull::Create(hulls[i]));
      mc->SetRollingFriction(tuning.rolling);
      p->AddComponent<Rigidbody>();
    }
    scene.Frame(kDt);  // brings everything in; the steps below are the physics system's alone
    for (int i = 0; i < steps; ++i) result.samplesMs.push_back(bench::TimeMs([&] { w->FixedStep(kDt); }));
    int sleeping = 0;
    for (auto& o : scene.objects())
      if (auto* rb = o->GetComponent<Rigidbody>()) sleeping += rb->IsSleeping();
    result.extra["sleeping_at_end"] = sleeping;
  }
  const double ours = bench::Median(result.samplesMs);
  result.extra["median_ms"] = ours;
  result.extra["steps"] = steps;
  result.extra["settled_median_ms"] =
      bench::Median(std::vector<double>(result.samplesMs.end() - std::min<size_t>(60, result.samplesMs.size()), result.samplesMs.end()));
  // Plain Bullet with its defaults (and our default angular drag) on the same pile.
  raw::Settings s;
  s.dt = kDt;
  s.angularDamping = DefaultAngularDamping();
  const std::vector<double> rawSteps = raw::PileSteps(hulls, grid, s, steps);
  const double rawMs = bench::Median(rawSteps);
  result.extra["raw_median_ms"] = rawMs;
  result.extra["raw_settled_median_ms"] =
      bench::Median(std::vector<double>(rawSteps.end() - std::min<size_t>(60, rawSteps.size()), rawSteps.end()));
  result.extra["ratio"] = rawMs > 0 ? ours / rawMs : 0;
  return result;
}

QORM_BENCH_CASE("physics_debris_1500", [] { return Debris(Tuning{}, 200); });

// Game-facing settings that keep the look of a collapse: see docs/performance-physics.md.
QORM_BENCH_CASE("physics_debris_1500_tuned", ([] {
  Tuning t;
  t.hullLimit = 12;
  t.linearSleep = 1.2f;
  t.angularSleep = 1.5f;
  t.sleepTime = 0.8f;
  t.rolling = 0.1f;
  t.iterations = 6;
  bench::Result r = Debris(t, 300);
  r.notes["settings"] = "hull<=12 points, rolling friction 0.1, sleep below 1.2 m/s and 1.5 rad/s for 0.8 s, 6 solver iterations";
  return r;
}));

// 50 towers of 10 boxes (a 10 x 5 grid of touching towers), 1,000 fixed joints.
void TowerLayout(std::vector<glm::vec3>& positions, std::vector<std::pair<int, int>>& links) {
  auto index = [](int x, int z, int l) { return (z * 10 + x) * 10 + l; };
  for (int z = 0; z < 5; ++z)
    for (int x = 0; x < 10; ++x)
      for (int l = 0; l < 10; ++l) positions.emplace_back(x * 1.0f, 0.5f + l, z * 1.0f);
  for (int z = 0; z < 5; ++z)
    for (int x = 0; x < 10; ++x)
      for (int l = 0; l < 10; ++l) {
        links.emplace_back(index(x, z, l), l == 0 ? -1 : index(x, z, l - 1));
        if (x > 0) links.emplace_back(index(x, z, l), index(x - 1, z, l));
      }
  for (int x = 0; x < 10; ++x) {  // ties between rows at the foot, and one at the top
    for (int z = 1; z < 5; ++z) links.emplace_back(index(x, z, 0), index(x, z - 1, 0));
    links.emplace_back(index(x, 1, 9), index(x, 0, 9));
  }
}

QORM_BENCH_CASE("physics_tower_joints", ([] {
  std::vector<glm::vec3> positions;
  std::vector<std::pair<int, int>> links;
  TowerLayout(positions, links);
  const int settle = 130, steps = 100;
  bench::Result result;
  float sink = 0;
  {
    Scene scene;
    Time::SetFixedDeltaTime(kDt);
    PhysicsWorld::Install(scene);
    Ground(scene);
    std::vector<GameObject*> boxes;
    for (const auto& p : positions) {
      GameObject* b = scene.CreateObject("box");
      b->transform().SetPosition(p);
      b->AddComponent<BoxCollider>();
      b->AddComponent<Rigidbody>()->SetMass(10);
      boxes.push_back(b);
    }
    for (auto [a, b] : links) {
      auto* j = boxes[static_cast<size_t>(a)]->AddComponent<FixedJoint>();
      j->SetBreakForce(2000);
      if (b >= 0) j->SetConnectedBody(boxes[static_cast<size_t>(b)]->GetComponent<Rigidbody>());
    }
    for (int i = 0; i < settle; ++i) scene.Frame(kDt);
    PhysicsWorld* w = PhysicsWorld::Of(&scene);
    for (int i = 0; i < steps; ++i) result.samplesMs.push_back(bench::TimeMs([&] { w->FixedStep(kDt); }));
    for (size_t i = 0; i < boxes.size(); ++i) sink = std::max(sink, positions[i].y - boxes[i]->transform().position().y);
    result.extra["joints"] = PhysicsWorld::Of(&scene)->constraintCount();
  }
  raw::Settings s;
  s.dt = kDt;
  s.angularDamping = DefaultAngularDamping();
  const double rawMs = bench::Median(raw::TowerSteps(positions, links, s, settle, steps));
  const double ours = bench::Median(result.samplesMs);
  result.extra["median_ms"] = ours;
  result.extra["raw_median_ms"] = rawMs;
  result.extra["ratio"] = rawMs > 0 ? ours / rawMs : 0;
  result.extra["max_sink_m"] = sink;
  return result;
}));

// 300 blocks' inactive 12-piece copies switched on at once; timed up to their being in the world.
QORM_BENCH_CASE("physics_activate_3600", ([] {
  const auto hulls = RandomHulls(12, 11);
  std::vector<glm::vec3> positions;
  std::unique_ptr<Scene> scene;
  std::vector<GameObject*> copies;
  auto setup = [&] {
    copies.clear();
    scene.reset();
    scene = std::make_unique<Scene>();
    Time::SetFixedDeltaTime(kDt);
    PhysicsWorld::Install(*scene);
    Ground(*scene);
    GameObject* block = scene->CreateObject("block");
    block->SetActive(false);
    for (int i = 0; i < 12; ++i) {
      GameObject* p = scene->CreateObject("piece", block);
      p->transform().SetLocalPosition({(i % 3) * 0.5f, (i / 3 % 2) * 0.5f, (i / 6) * 0.5f});
      p->AddComponent<MeshCollider>()->SetHull(ConvexHull::Create(hulls[static_cast<size_t>(i)]));
      p->AddComponent<Rigidbody>();
    }
    for (int b = 0; b < 300; ++b) {
      const glm::vec3 at((b % 20) * 2.0f, 0.5f + (b / 20) * 1.5f, 0);
      copies.push_back(scene->Instantiate(block, at, glm::quat(1, 0, 0, 0), nullptr, false));
    }
    positions.clear();
    for (GameObject* c : copies)
      for (Transform* t : c->transform().children()) positions.push_back(t->position());
  };
  // Ours and raw take turns so neither gets a warmer heap.
  int bodies = 0;
  bench::Result result;
  std::vector<double> rawRuns, withStep, rawWithStep;
  raw::Settings s;
  s.dt = kDt;
  for (int run = 0; run < 9; ++run) {
    setup();
    result.samplesMs.push_back(bench::TimeMs([&] {
      for (GameObject* c : copies) c->SetActive(true);
      PhysicsWorld::Current()->Flush();
    }));
    bodies = PhysicsWorld::Current()->bodyCount();
    // Broadphase pairs of bodies added between steps are found in the step that follows: that
    // step is compared too, with Bullet's first step after its adds.
    PhysicsWorld* w = PhysicsWorld::Current();
    withStep.push_back(result.samplesMs.back() + bench::TimeMs([&] { w->FixedStep(kDt); }));
    copies.clear();
    scene.reset();
    double rawStep = 0;
    rawRuns.push_back(raw::AddBodiesMs(hulls, positions, s, &rawStep));
    rawWithStep.push_back(rawRuns.back() + rawStep);
  }
  const double ours = bench::Median(result.samplesMs), rawMs = bench::Median(rawRuns);
  result.extra["median_ms"] = ours;
  result.extra["raw_median_ms"] = rawMs;
  result.extra["ratio"] = rawMs > 0 ? ours / rawMs : 0;
  const double oursStep = bench::Median(withStep), rawStep = bench::Median(rawWithStep);
  result.extra["with_first_step_ms"] = oursStep;
  result.extra["raw_with_first_step_ms"] = rawStep;
  result.extra["ratio_with_first_step"] = rawStep > 0 ? oursStep / rawStep : 0;
  result.extra["bodies"] = bodies;
  return result;
}));

}  // namespace

// 3,000 boxes resting in touching 10-high columns (tens of thousands of broadphase pairs); 300 of
// them leave one at a time, each followed by a query, as a burst of breaks does. Timed: the 300
// disable + query pairs; step_ms is the step after, which takes them out of Bullet.
QORM_BENCH_CASE("physics_remove_one_at_a_time", ([] {
  std::unique_ptr<Scene> scene;
  std::vector<GameObject*> boxes;
  PhysicsWorld* w = nullptr;
  auto setup = [&] {
    boxes.clear();
    scene.reset();
    scene = std::make_unique<Scene>();
    Time::SetFixedDeltaTime(kDt);
    w = PhysicsWorld::Install(*scene);
    Ground(*scene);
    for (int x = 0; x < 20; ++x)
      for (int z = 0; z < 15; ++z)
        for (int y = 0; y < 10; ++y) {
          GameObject* b = scene->CreateObject("box");
          b->transform().SetPosition({x * 1.0f, 0.5f + y, z * 1.0f});
          b->AddComponent<BoxCollider>();
          b->AddComponent<Rigidbody>();
          boxes.push_back(b);
        }
    scene->Frame(kDt);
  };
  bench::Result result;
  std::vector<double> stepMs;
  int seen = 0, pairs = 0;
  for (int run = 0; run < 5; ++run) {
    setup();
    pairs = w->impl().pairCache.getNumOverlappingPairs();
    result.samplesMs.push_back(bench::TimeMs([&] {
      for (size_t i = 0; i < 300; ++i) {
        GameObject* b = boxes[i * 10 + 5];
        b->SetActive(false);
        for (Collider* c : w->OverlapSphere(b->transform().position(), 0.1f)) seen += c->gameObject() == b;
      }
    }));
    stepMs.push_back(bench::TimeMs([&] { w->FixedStep(kDt); }));
  }
  scene.reset();
  result.extra["step_ms"] = bench::Median(stepMs);
  result.extra["pairs"] = pairs;
  result.extra["removed_seen_by_queries"] = seen;
  return result;
}));

// What still pieces cost per step: 300 falling boxes beside 0 or 10,000 frozen (kinematic, still)
// pieces spread over a field. Frozen pieces should cost drawing and memory, not step time.
QORM_BENCH_CASE("physics_frozen_cost", ([] {
  bench::Result result;
  double stepMs[2] = {0, 0};
  const int frozenCounts[2] = {0, 10000};
  for (int k = 0; k < 2; ++k) {
    Scene scene;
    PhysicsWorld* world = PhysicsWorld::Install(scene);
    GameObject* ground = scene.CreateObject("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
    for (int i = 0; i < frozenCounts[k]; ++i) {
      GameObject* p = scene.CreateObject("frozen");
      p->transform().SetPosition({static_cast<float>(i % 100) * 1.5f - 75, 0.25f, static_cast<float>(i / 100) * 1.5f - 75});
      p->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.5f));
      p->AddComponent<Rigidbody>()->SetIsKinematic(true);
    }
    for (int i = 0; i < 300; ++i) {
      GameObject* b = scene.CreateObject("box");
      b->transform().SetPosition({static_cast<float>(i % 10) * 0.6f, 2.0f + static_cast<float>(i / 10) * 0.6f, 200});
      b->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.5f));
      b->AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 20; ++i) scene.Frame(Time::fixedDeltaTime());
    std::vector<double> steps;
    for (int i = 0; i < 120; ++i) steps.push_back(bench::TimeMs([&] { world->FixedStep(Time::fixedDeltaTime()); }));
    stepMs[k] = bench::Median(steps);
    result.samplesMs.push_back(stepMs[k]);
  }
  result.extra["step_ms_no_frozen"] = stepMs[0];
  result.extra["step_ms_10000_frozen"] = stepMs[1];
  result.extra["ratio"] = stepMs[0] > 0 ? stepMs[1] / stepMs[0] : 0;
  return result;
}));
