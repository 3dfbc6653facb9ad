// The phone layout drawn for real (offscreen GL), landscape and portrait: the picture is kept in
// the test artefacts and its controls must show up in it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Window.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UI.h"
#include "game/flow/GameWorld.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"
#include "game/player/PreviewStarter.h"
#include "game/player/TouchJoystick.h"
#include "game/records/UserLogger.h"

namespace qorm {
namespace {

class PhoneScreenshot : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(PhoneScreenshot, ShowsTheTouchControls) {
  const glm::ivec2 size = GetParam();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions wo;
  wo.width = size.x;
  wo.height = size.y;
  wo.vsync = false;
  std::string error;
  auto window = Window::Create(wo, &error);
  if (!window) GTEST_SKIP() << "no offscreen GL context: " << error;
  auto store = PrefsStore::OpenInMemory();
  Prefs::SetCurrent(store.get());
  Input::ResetState();
  {
    Scene scene;
    InputSystem::Install(scene);
    PhysicsWorld::Install(scene);
    UISystem::Install(scene, window.get());
    GameWorld world;
    GameWorldOptions o;
    o.weapons = false;
    o.player = false;  // set up below
    o.platform = "android";
    ASSERT_TRUE(world.Build(scene, o, error)) << error;
    PlayerSetupOptions po;
    po.platform = "android";
    PlayerRig rig = SetUpPlayer(scene, world, po);
    for (int i = 0; i < 10; ++i) scene.Frame(1.0 / 60);
    PreviewStarter::StartPlay();
    UserLogger::Instance->LogMessage("Touch controls ready", 2);
    for (int i = 0; i < 40; ++i) scene.Frame(1.0 / 60);
    // Software GL is slow: draw only the last frames.
    auto render = RenderSystem::Install(scene, window.get());
    for (int i = 0; i < 2; ++i) scene.Frame(1.0 / 60);
    const std::string path = std::string(QORM_TEST_OUT) + "/player_android_" + std::to_string(size.x) + "x" +
                             std::to_string(size.y) + ".png";
    ASSERT_TRUE(render->Screenshot(path));
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(px, w, h));
    // The handle of the movement stick is drawn light over the scene at the stick's centre.
    const UIRect r = rig.moveStick->handle->screenRect();
    const int cx = static_cast<int>(r.center().x), cy = static_cast<int>(r.center().y);
    const unsigned char* p = &px[(static_cast<size_t>(cy) * w + cx) * 4];
    EXPECT_GT(p[0] + p[1] + p[2], 3 * 170) << "handle at " << cx << "," << cy;
    render.reset();
  }
  Prefs::SetCurrent(nullptr);
  PlayerController::isTouchDevice = nullptr;
  Input::SetSimulateTouchWithMouse(false);
  Input::ResetState();
}

INSTANTIATE_TEST_SUITE_P(Phones, PhoneScreenshot, ::testing::Values(glm::ivec2(960, 540), glm::ivec2(540, 960)));

}  // namespace
}  // namespace qorm
