// Offscreen pictures of premade maps, written to the test artefacts folder (maps/<name>.png) to be
// looked at. A sample by default; QORM_MAP_PICTURES=all draws every map and preview.
#include <cstdlib>
#include <filesystem>

#include "MapsFixture.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Render.h"
#include "game/maps/MapManager.h"

namespace qorm::testing {
namespace {

class MapPictures : public MapsWorld {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already set in the environment. It has to come before the window
    // is created, when SDL picks its video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.width = 960;
    wo.height = 540;
    wo.vsync = false;
    std::string error;
    window = Window::Create(wo, &error);
    // Skipping returns from SetUp before the world is built. TearDown still runs, and resetting
    // the empty rs there does nothing.
    if (!window) GTEST_SKIP() << "no offscreen GL context: " << error;
    MapsWorld::SetUp();
    Build();
    rs = RenderSystem::Install(scene, window.get());
    scene.RemoveSystem(rs.get());  // software GL is slow: draw only the pictures we keep
    std::filesystem::create_directories(std::string(QORM_TEST_OUT) + "/maps");
  }
  void TearDown() override {
    // Releases the renderer while its window still exists.
    rs.reset();
    MapsWorld::TearDown();
  }
  void Picture(const MapTemplate& t, const std::string& name, float distance = 1.7f) {
    std::string error;
    ASSERT_TRUE(world.mapManager->LoadMap(t.data, t.file, error)) << error;
    Frames(30);
    // Starts inside out, so the first block sets both corners.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& b : t.data["blocks"]) {
      const glm::vec3 p(b["position"][0].get<float>(), b["position"][1].get<float>(), b["position"][2].get<float>());
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // Blocks spanning (0, 0, 0) to (6, 8, 0) give centre (3, 4, 0) and radius 10 / 2 + 1 = 6; at
    // distance 1.7 the camera then stands 6 x 1.7 + 4 = 14.2 units away.
    const float radius = glm::length(hi - lo) * 0.5f + 1;
    Transform& cam = world.camera->transform();
    cam.SetPosition(centre + glm::normalize(glm::vec3(-0.55f, 0.42f, -0.72f)) * (radius * distance + 4));
    cam.LookAt(centre);
    rs->Render();
    const std::string path = std::string(QORM_TEST_OUT) + "/maps/" + name + ".png";
    EXPECT_TRUE(rs->Screenshot(path)) << path;
  }
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderSystem> rs;
};

TEST_F(MapPictures, ASampleOfMapsAndEveryPreview) {
  const char* all = std::getenv("QORM_MAP_PICTURES");
  const bool every = all && std::string(all) == "all";
  BundleContent& bc = *world.bundles;
  for (int b = 0; b < bc.BundleCount(); ++b) {
    MapPackSO& p = *bc.Pack(b);
    Picture(p.previewObject, p.goodsName + "_preview");
    // Without the "all" setting only the last map of each pack is drawn. Comparing m + 1 with the
    // size avoids subtracting from an unsigned zero.
    for (size_t m = 0; m < p.maps.size(); ++m)
      if (every || m + 1 == p.maps.size()) Picture(p.maps[m], p.goodsName + "_" + std::to_string(m + 1));
  }
}

}  // namespace
}  // namespace qorm::testing
