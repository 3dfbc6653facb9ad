// A burning wooden block drawn through the offscreen driver: flames glow orange-yellow above it,
// smoke darkens the sky over them, and the picture flickers. Pictures are kept for review.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace qorm {
namespace {

// Share of a screen rectangle whose pixels pass `pred`.
template <typename P>
double Share(const test::Picture& p, glm::ivec2 lo, glm::ivec2 hi, P pred) {
  int hits = 0, n = 0;
  for (int y = lo.y; y <= hi.y; ++y)
    for (int x = lo.x; x <= hi.x; ++x, ++n)
      if (pred(p.At(x, y))) ++hits;
  return n ? double(hits) / n : 0.0;
}

bool Flame(const glm::vec3& c) { return c.r > 0.85f && c.g > 0.35f && c.b < 0.75f * c.r && c.r >= c.g; }

TEST(FireLook, BurningWoodenBlockLooksLikeFire) {
  auto window = test::OpenWindow(false, 640, 480);
  if (!window) GTEST_SKIP() << "no offscreen GL context";
  Scene scene;
  PhysicsWorld::Install(scene);
  AudioSystem::Options silent;
  silent.forceSilent = true;
  AudioSystem::Install(scene, silent);
  auto rs = RenderSystem::Install(scene, window.get());
  CreateGround(scene);
  scene.CreateObject("Sun")->AddComponent<Light>()->transform().SetEulerAngles({50.0f, -30.0f, 0.0f});
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform().SetPosition({0.0f, 1.5f, -3.6f});
  cam->transform().LookAt({0.0f, 1.1f, 0.0f});
  Camera* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 55.0f;

  GameObject* block = scene.CreateObject("WoodBlock");
  block->transform().SetPosition({0.0f, 0.5f, 0.0f});
  block->transform().SetEulerAngles({0.0f, 25.0f, 0.0f});
  block->AddComponent<MeshRenderer>(Mesh::Box(), test::Look("wood"));
  auto* f = block->AddComponent<Flammable>();
  f->flameColliders.emplace_back(block->AddComponent<BoxCollider>());
  f->burnOutStart = 6.0f;
  f->burnOutLength = 3.0f;
  f->smokeOpacity = 0.4f;
  f->IgniteFromCenter();
  // Software GL is slow: 20 frames a second of game time are plenty for particles.
  for (int i = 0; i < 20; ++i) scene.Frame(0.075);
  test::Picture a = test::Grab(*rs);
  ASSERT_GT(a.w, 0);
  EXPECT_TRUE(rs->Screenshot(test::OutPath("fire_block.png")));

  const glm::vec3 top = camera->WorldToScreenPoint({0.0f, 1.05f, 0.0f});
  const glm::vec3 high = camera->WorldToScreenPoint({0.0f, 2.0f, 0.0f});
  const int halfW = static_cast<int>(std::abs(camera->WorldToScreenPoint({0.5f, 1.0f, 0.0f}).x - top.x));
  // Flames: bright warm pixels just above the block's top face.
  const double flames = Share(a, {int(top.x) - halfW, int(top.y)}, {int(top.x) + halfW, int(top.y) + 2 * halfW}, Flame);
  EXPECT_GT(flames, 0.12) << "orange-yellow flames above the block";
  // Smoke: the sky over the fire is darker than the sky beside it.
  const float over = test::Luma(a.Around({high.x, high.y}, 6));
  const float beside = test::Luma(a.Around({high.x + 4.0f * halfW, high.y}, 6));
  EXPECT_LT(over, beside - 0.08f) << "dark smoke rises over the flames";

  // Flicker: the flames change from one moment to the next.
  scene.Frame(1.0 / 20);
  scene.Frame(1.0 / 20);
  test::Picture b = test::Grab(*rs);
  double diff = 0;
  int n = 0;
  for (int y = int(top.y); y < int(top.y) + 2 * halfW; ++y)
    for (int x = int(top.x) - halfW; x < int(top.x) + halfW; ++x, ++n) diff += glm::length(a.At(x, y) - b.At(x, y));
  EXPECT_GT(diff / std::max(n, 1), 0.03) << "flames flicker";

  // Burnt out: the charred block, no flames.
  f->timeOnFire = 8.99f;
  for (int i = 0; i < 10; ++i) scene.Frame(0.15);
  ASSERT_TRUE(f->burntOut());
  test::Picture c = test::Grab(*rs);
  EXPECT_TRUE(rs->Screenshot(test::OutPath("fire_block_burnt.png")));
  EXPECT_LT(Share(c, {int(top.x) - halfW, int(top.y)}, {int(top.x) + halfW, int(top.y) + 2 * halfW}, Flame), 0.01);
  const glm::vec3 face = camera->WorldToScreenPoint({0.0f, 0.5f, -0.3f});
  EXPECT_LT(test::Luma(c.Around({face.x, face.y}, 4)), 0.25f) << "charred";
}

}  // namespace
}  // namespace qorm
