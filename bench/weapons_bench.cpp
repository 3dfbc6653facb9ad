// Weapons: a 50-rocket salvo into the test map, and one explosion field pushing 1,500 pieces.
#if __has_include("game/weapons/WeaponsSetup.h")
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/Bench.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/maps/MapManager.h"
#include "game/weapons/Charge.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/Gun.h"
#include "game/weapons/SoundManager.h"
#include "game/weapons/WeaponsSetup.h"
#include "game/weapons/Weaponry.h"

namespace {

using namespace qorm;

// Each of three runs builds a fresh world, lets it settle, fires the rockets and then times the
// five seconds that follow. A run gives one sample, the median of its 300 frames, so a single slow
// frame shows only in the worst-frame figure.
QORM_BENCH_CASE("weapons_salvo_50", ([] {
  bench::Result result;
  double breakers = 0, merges = 0, peakLoud = 0, peakSounds = 0, requests = 0, worst = 0;
  std::vector<double> medians;
  for (int run = 0; run < 3; ++run) {
    auto prefs = PrefsStore::OpenInMemory();
    Prefs::SetCurrent(prefs.get());
    // The runs use seeds 5, 6 and 7, so they differ from one another but keep the same seeds each
    // time the bench is started.
    Random::InitState(5 + static_cast<uint64_t>(run));
    GameManager::Interpolate = false;
    Scene scene;
    PhysicsWorld::Install(scene);
    GameWorld world;
    GameWorldOptions o;
    o.weapons = false;
    o.hud = false;
    std::string error;
    // SetUpWeapons is called by hand because the options keep weapons out of Build. It runs only
    // once Build has succeeded, and a failure of either ends the whole case with the samples
    // gathered so far.
    if (!world.Build(scene, o, error) || !SetUpWeapons(scene, world, o, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return result;
    }
    for (int i = 0; i < 60; ++i) scene.Frame(1.0 / 60);  // armed and settled
    Gun* rocket = Weaponry::instance->guns[static_cast<size_t>(Weaponry::instance->FindGun("Rocket"))];
    Camera::main()->transform().SetPosition({-2, 6, -22});
    // Reset after the settling frames, so the counts cover the salvo and its aftermath alone.
    WeaponsScenario::ResetCounters();
    std::vector<double> frames;
    GameObject* root = MapManager::instance->GetMapTransform();
    for (int f = 0; f < 60 + 300; ++f) {
      // Every sixth frame is skipped: 60 frames less 10 gives 50 rockets.
      if (f < 60 && f % 6 < 5) {  // 50 launches within the first second
        // Takes out the skipped frames to number the rockets without gaps: frame 4 gives 4, frame
        // 6 gives 5, frame 58 gives 49.
        const int i = f - f / 6;
        // Ten columns by five rows: x runs from -8 to 6.4 and y from 2 to 6.8. The targets keep
        // the same order at half the column spacing, so the paths converge.
        const glm::vec3 from(-8.0f + 1.6f * static_cast<float>(i % 10), 2.0f + 1.2f * static_cast<float>((i / 10) % 5), -14);
        const glm::vec3 target(-4.0f + 0.8f * static_cast<float>(i % 10), 1.0f + static_cast<float>((i / 10) % 5), 5);
        GameObject* r = scene.Instantiate(rocket->placePrefab.Get(), from,
                                          glm::quatLookAtLH(glm::normalize(target - from), glm::vec3(0, 1, 0)), root);
        r->AddComponent<Charge>()->Initialize(rocket);
      }
      const double ms = bench::TimeMs([&] { scene.Frame(1.0 / 60); });
      if (f >= 60) frames.push_back(ms);  // the five seconds after the salvo
    }
    medians.push_back(bench::Median(frames));
    worst = std::max(worst, *std::max_element(frames.begin(), frames.end()));
    const auto c = WeaponsScenario::GetCounters();
    result.samplesMs.push_back(bench::Median(frames));
    // Overwritten by each run, so the reported counts are the last run's, while the worst frame
    // spans all three.
    breakers = c.breakersSpawned;
    merges = c.merges;
    requests = c.explosionRequests;
    peakLoud = c.peakLoudSounds;
    peakSounds = c.peakSounds;
    // Cleared while the store still exists, as it is freed at the end of this pass.
    Prefs::SetCurrent(nullptr);
  }
  result.extra["median_frame_ms"] = bench::Median(medians);
  result.extra["worst_frame_ms"] = worst;
  result.extra["requests"] = requests;
  result.extra["breakers"] = breakers;
  result.extra["merges"] = merges;
  result.extra["peak_loud_sounds"] = peakLoud;
  result.extra["peak_sounds"] = peakSounds;
  return result;
}));

QORM_BENCH_CASE("weapons_field_push", ([] {
  auto prefs = PrefsStore::OpenInMemory();
  Prefs::SetCurrent(prefs.get());
  Scene scene;
  PhysicsWorld::Install(scene);
  GameObject* fieldObj = scene.CreateObject("Explosion");
  fieldObj->transform().SetPosition({0, 6, 0});
  auto* field = fieldObj->AddComponent<Explosion>();
  field->InitializeExplosion(12.0f, 300.0f, 100.0f);
  for (int i = 0; i < 1500; ++i) {
    GameObject* go = scene.CreateObject("Piece");
    // A 15 x 10 x 10 lattice one unit apart, wider than the boxes, so neighbours do not touch.
    // Piece 1499 lands at (7, 10, 4).
    go->transform().SetPosition({static_cast<float>(i % 15) - 7, 1 + static_cast<float>((i / 15) % 10), static_cast<float>(i / 150) - 5});
    go->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.4f));
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The field's list is filled directly, so the pushed set does not depend on the field finding
    // the pieces.
    field->_objects.push_back({go, rb});
  }
  scene.Frame(1.0 / 60);
  // Set after the frame, so the timed calls start from these values whatever that frame did to
  // them.
  field->radius = 12;
  field->force = 30;
  auto result = bench::Repeat(200, nullptr, [&] {
    // Refilled for every repetition, so no call starts with what an earlier one left. No scene
    // frame runs in between, which keeps the rest of the game out of the figure.
    field->potentialForce = 1e12f;
    field->PushObjects();
  });
  result.extra["median_ms"] = bench::Median(result.samplesMs);
  result.extra["bodies"] = static_cast<double>(field->_objects.size());
  Prefs::SetCurrent(nullptr);
  return result;
}));

}  // namespace
#endif
