// Fire cases: a 10 x 10 x 10 stack of touching flammable blocks with 300 burning, the rest
// gathering heat but never catching, so every spread check does its full work.
#include <memory>

#include "bench/Bench.h"
#include "engine/core/Scene.h"
#include "engine/fire/FireSystem.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace {
using namespace qorm;

// Builds the 1000 blocks and runs them in. Without flammables it has the same meshes and
// colliders, so it serves as the baseline for what fire adds.
struct Stack {
  Scene scene;
  std::vector<Flammable*> bodies;
  explicit Stack(bool withFlammables) {
    PhysicsWorld::Install(scene);
    auto mesh = Mesh::Box();
    auto wood = Material::Create("wood");
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z) {
          GameObject* go = scene.CreateObject("Block");
          go->transform().SetPosition({float(x), 0.5f + y, float(z)});
          go->AddComponent<MeshRenderer>(mesh, wood);
          auto* box = go->AddComponent<BoxCollider>();
          if (!withFlammables) continue;
          auto* f = go->AddComponent<Flammable>();
          f->flameColliders.emplace_back(box);
          // Far beyond the 130 frames a stack runs (about 2.2 s), so the burning blocks should not
          // burn out during the measurement.
          f->burnOutStart = 1000.0f;
          // Three layers of 100 blocks get the low threshold and make up the 300 burning ones. The
          // others get one that is out of reach.
          f->ignitionTime = y < 3 ? 0.3f : 1e9f;
          f->soundVolume = 0;  // crackles are capped per scene anyway
          bodies.push_back(f);
        }
    // A second pass, so that the whole stack exists before the first block is lit.
    for (Flammable* f : bodies)
      if (f->ignitionTime < 1.0f) f->IgniteFromCenter();
    // Ten frames to settle, before the caller starts timing.
    for (int i = 0; i < 10; ++i) scene.Frame(1.0 / 60);
  }
};

bench::Result Burning(bool effects) {
  // The multiplier is global, so it is put back at the end for the cases that follow.
  const float oldMult = FireSettings::effectMultiplier;
  FireSettings::effectMultiplier = effects ? 1.0f : 0.0f;
  double baseline = 0;
  {
    // The block destroys the baseline scene before the burning one is built.
    Stack plain(false);
    baseline = bench::Median(bench::Repeat(120, nullptr, [&] { plain.scene.Frame(1.0 / 60); }).samplesMs);
  }
  Stack stack(true);
  FireSystem* sys = FireSystem::Find(stack.scene);
  bench::Result r = bench::Repeat(120, nullptr, [&] { stack.scene.Frame(1.0 / 60); });
  const double median = bench::Median(r.samplesMs);
  r.extra["baseline_frame_ms"] = baseline;
  // The difference of two medians: 6.0 ms with fire and 1.5 ms without give 4.5 ms.
  r.extra["fire_ms_per_frame"] = median - baseline;
  // The counters read 0 if the scene has no fire system.
  r.extra["burning"] = sys ? double(sys->burningCount()) : 0;
  r.extra["flammable"] = sys ? double(sys->flammableCount()) : 0;
  r.extra["box_tests_per_spread_check"] = sys ? double(sys->lastPairTests()) : 0;
  FireSettings::effectMultiplier = oldMult;
  return r;
}

QORM_BENCH_CASE("fire_300_of_1000_burning", [] { return Burning(false); });
QORM_BENCH_CASE("fire_300_of_1000_burning_effects", [] { return Burning(true); });

}  // namespace
