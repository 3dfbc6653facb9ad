/*
 * Builds the complete game around one settings store, so calling Build a second time acts like a
 * restart. The old world goes before the scene it was built in, and input state is cleared so no
 * held key leaks into the next run. Input, physics and UI are installed in the new scene before
 * the world is built on it.
 */
#include "WorldFixture.h"

#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UI.h"
#include "game/player/PlayerController.h"

namespace qorm::testing {

void WorldTest::Build(const std::string& platform, bool menus) {
  world.reset();
  scene.reset();
  Input::ResetState();
  Input::SetSimulateTouchWithMouse(false);
  Prefs::SetCurrent(store.get());
  scene = std::make_unique<Scene>();
  InputSystem::Install(*scene);
  PhysicsWorld::Install(*scene);
  UISystem& ui = UISystem::Install(*scene, nullptr);
  ui.SetScreenSize(screen.x, screen.y);
  Input::SetScreenSize(screen.x, screen.y);
  world = std::make_unique<GameWorld>();
  GameWorldOptions o;
  o.platform = platform;
  o.menus = menus;
  o.startInPreview = false;
  std::string error;
  ASSERT_TRUE(world->Build(*scene, o, error)) << error;
  Frames(2);
  ASSERT_TRUE(PlayerController::instance && (menus || !PlayerController::instance->InMapPreview()));
}

void WorldTest::TearDown() {
  world.reset();
  scene.reset();
  Prefs::SetCurrent(nullptr);
  Input::SetSimulateTouchWithMouse(false);
  Input::ResetState();
}

void WorldTest::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) scene->Frame(dt);
}

// The added half guards against float error losing a frame: 2 s gives 120.5, which is cut to 120.
void WorldTest::Seconds(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f)); }

void WorldTest::Look(float yaw, float pitch) {
  PlayerController* pc = PlayerController::instance;
  // Both states are set because changing the target alone would leave the camera gliding there
  // from its old angle over several frames.
  for (PlayerController::CameraState* s : {&pc->m_TargetCameraState, &pc->m_InterpolatingCameraState}) {
    s->yaw = yaw;
    s->pitch = pitch;
  }
  Frames(1);
}

glm::vec2 WorldTest::ScreenCentreOf(const char* objectName) {
  GameObject* go = scene->Find(objectName);
  EXPECT_TRUE(go) << objectName;
  return go ? go->GetComponent<RectTransform>()->screenRect().center() : glm::vec2(0);
}

}  // namespace qorm::testing
