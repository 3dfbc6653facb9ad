/*
 * Builds a headless world with the player rig for a test, drives it frame by frame and clears it
 * away again. Build can run more than once in a test: it drops the old rig, world and scene,
 * resets the shared input and preferences, then installs input, physics and UI before the world
 * and finally the rig. TearDown resets what outlives a scene: Input, the current Prefs store and
 * the touch device hook.
 */
#include "engine/ui/UI.h"
#include "game/maps/CampaignManager.h"
#include "PlayerFixture.h"

namespace qorm::testing {

void PlayerTest::SetChallengeMode(bool on) {
  CampaignManager* cm = CampaignManager::instance;
  ASSERT_TRUE(cm);
  // The toggle is made on first use and lives in the current scene, so Build must have run.
  if (!cm->challengeModTgl) cm->challengeModTgl = scene->CreateObject("challengeModTgl")->AddComponent<Toggle>();
  cm->challengeModTgl->SetIsOnWithoutNotify(on);
}

void PlayerTest::Build(const std::string& platform, bool freeCamera) {
  rig = {};
  world.reset();
  scene.reset();
  Input::ResetState();
  Input::SetSimulateTouchWithMouse(false);
  Prefs::SetCurrent(store.get());
  store->DeleteAll();
  if (freeCamera) Prefs::SetString("FreeCameraControlled", "");
  PlayerController::isBuilding = nullptr;
  scene = std::make_unique<Scene>();
  InputSystem::Install(*scene);
  PhysicsWorld::Install(*scene);
  UISystem& ui = UISystem::Install(*scene, nullptr);
  ui.SetScreenSize(screen.x, screen.y);
  Input::SetScreenSize(screen.x, screen.y);
  world = std::make_unique<GameWorld>();
  GameWorldOptions o;
  o.weapons = false;
  o.player = false;  // set up below
  o.hud = false;
  o.effects = false;
  o.startMap.clear();
  o.platform = platform;
  std::string error;
  ASSERT_TRUE(world->Build(*scene, o, error)) << error;
  PlayerSetupOptions po;
  po.platform = platform;
  rig = SetUpPlayer(*scene, *world, po);
  ASSERT_TRUE(rig.controller);
  Frames(1);
}

void PlayerTest::TearDown() {
  rig = {};
  world.reset();
  scene.reset();
  Prefs::SetCurrent(nullptr);
  PlayerController::isTouchDevice = nullptr;
  Input::SetSimulateTouchWithMouse(false);
  Input::ResetState();
}

void PlayerTest::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) scene->Frame(dt);
}

void PlayerTest::GameSeconds(float seconds) {
  const float end = Time::time() + seconds;
  // The guard ends the loop when game time stands still, as at time scale 0.
  for (int guard = 0; Time::time() < end && guard < 100000; ++guard) scene->Frame(1.0 / 60.0);
}

void PlayerTest::SetPose(glm::vec3 pos, float yaw, float pitch) {
  // Both states get the pose; otherwise the shown one would still be easing towards the target.
  for (PlayerController::CameraState* s : {&pc()->m_TargetCameraState, &pc()->m_InterpolatingCameraState}) {
    s->x = pos.x;
    s->y = pos.y;
    s->z = pos.z;
    s->yaw = yaw;
    s->pitch = pitch;
    s->roll = 0;
  }
}

}  // namespace qorm::testing
