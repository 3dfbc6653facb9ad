// Offscreen pictures of the weapons on the test map, written to the test artefacts folder; the
// missile's is also checked where its blast is.
#include <cstdlib>
#include <vector>

#include "WeaponsFixture.h"
#include "engine/platform/Window.h"
#include "engine/render/Render.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

class Pictures : public WeaponsTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.width = 640;
    wo.height = 360;
    wo.vsync = false;
    std::string error;
    window = Window::Create(wo, &error);
    if (!window) GTEST_SKIP() << "no offscreen GL context: " << error;
    buildInSetUp = false;
    WeaponsTest::SetUp();
    options.startMap = "maps/test.json";
    options.hud = true;
    Build();
    Frames(8);  // the map arms itself (no drawing yet)
    rs = RenderSystem::Install(scene, window.get());
    scene.RemoveSystem(rs.get());  // software GL is slow: draw only the pictures we keep
    Renderer::SetQualityLevel(0);
  }
  void TearDown() override {
    rs.reset();
    WeaponsTest::TearDown();
  }
  void Shot(const char* weapon, glm::vec3 from, glm::vec3 to) {
    Aim(from, to);
    const int id = WeaponsScenario::FindWeapon(weapon);
    ASSERT_GE(id, 0);
    weapons.weaponry->guns[static_cast<size_t>(id)]->Purchase();
    ASSERT_TRUE(WeaponsScenario::Select(id));
    ASSERT_TRUE(WeaponsScenario::FireOnce()) << weapon;
  }
  void Save(const char* name) {
    const std::string path = std::string(QORM_TEST_OUT) + "/" + name;
    rs->Render();
    EXPECT_TRUE(rs->Screenshot(path)) << path;
  }
  struct Grab {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
  };
  Grab Picture() {
    Grab g;
    rs->Render();
    EXPECT_TRUE(rs->ReadPixels(g.rgba, g.w, g.h));
    return g;
  }
  // Mean change of colour (0..1 per channel) in a square of half-size r around (x, y), top row first.
  static float Change(const Grab& a, const Grab& b, int x, int y, int r) {
    double sum = 0;
    int n = 0;
    for (int py = std::max(0, y - r); py < std::min(a.h, y + r); ++py)
      for (int px = std::max(0, x - r); px < std::min(a.w, x + r); ++px, ++n)
        for (int k = 0; k < 3; ++k) {
          const size_t i = (static_cast<size_t>(py) * a.w + px) * 4 + k;
          sum += std::abs(int(a.rgba[i]) - int(b.rgba[i])) / 255.0;
        }
    return n ? static_cast<float>(sum / (3.0 * n)) : 0.0f;
  }
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderSystem> rs;
};

// A shot changes the picture where it goes off, and much less elsewhere: the rocket's blast, its
// smoke and the broken blocks are drawn at the breaker's place on screen.
TEST_F(Pictures, MissileHittingATower) {
  const glm::vec3 from{-2, 6, -18}, to{-2, 4, 5};
  Aim(from, to);
  Frames(2);
  const Grab before = Picture();
  Shot("Rocket", from, to);
  glm::vec3 blast(0);
  for (int i = 0; i < 240 && WeaponsScenario::GetCounters().breakersFired == 0; ++i) Frames(1, 1.0 / 30);
  ASSERT_GT(WeaponsScenario::GetCounters().breakersFired, 0);
  const auto breakers = scene.FindObjectsOfType<Breaker>();
  ASSERT_FALSE(breakers.empty());
  for (Breaker* b : breakers) blast += b->transform().position() / static_cast<float>(breakers.size());
  Frames(5);
  const Grab after = Picture();
  Save("weapons_missile.png");
  ASSERT_EQ(before.w, after.w);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 vp = cam->WorldToViewportPoint(blast);
  ASSERT_GT(vp.z, 0) << "the blast is in front of the camera";
  const int x = static_cast<int>(vp.x * after.w), y = static_cast<int>((1 - vp.y) * after.h);
  const int r = after.h / 20;
  const float near = Change(before, after, x, y, r);
  // The far corner the blast cannot reach: the sky above and to the side.
  const int fx = x < after.w / 2 ? after.w - r - 1 : r, fy = r;
  const float far = Change(before, after, fx, fy, r);
  EXPECT_GT(near, 0.08f) << "blast at pixel " << x << "," << y;
  EXPECT_GT(near, 4 * far + 0.01f) << "the change is not where the blast is";
}

TEST_F(Pictures, BlackHole) {
  Shot("Black hole", {-2, 8, -16}, {-2, 3, 5});
  WeaponsScenario::TimerStart();
  GameSeconds(1.6f);
  Save("weapons_blackhole.png");
}

TEST_F(Pictures, Tornado) {
  Shot("Tornado", {-2, 7, -26}, {-2, 3, -6});
  Frames(60, 1.0 / 30);
  Save("weapons_tornado.png");
}

TEST_F(Pictures, Lightning) {
  Shot("Lightning", {-2, 8, -20}, {-2, 3, 5});
  WeaponsScenario::TimerStart();
  for (int i = 0; i < 60 && WeaponsScenario::GetCounters().breakersFired == 0; ++i) Frames(1);
  Frames(3);
  Save("weapons_lightning.png");
}

}  // namespace
}  // namespace qorm::testing
