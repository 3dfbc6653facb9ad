// Offscreen pictures of the weapons on the test map, written to the test artefacts folder.
#include <cstdlib>

#include "WeaponsFixture.h"
#include "engine/platform/Window.h"
#include "engine/render/Render.h"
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
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderSystem> rs;
};

TEST_F(Pictures, MissileHittingATower) {
  Shot("Rocket", {-2, 6, -18}, {-2, 4, 5});
  for (int i = 0; i < 240 && WeaponsScenario::GetCounters().breakersFired == 0; ++i) Frames(1, 1.0 / 30);
  ASSERT_GT(WeaponsScenario::GetCounters().breakersFired, 0);
  Frames(5);
  Save("weapons_missile.png");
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
