#pragma once
// A headless game world (ground, managers, no map) with the player rig, real physics, input and
// UI layout. Input goes in through Input::Inject*; time through scene.Frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerSetup.h"

namespace qorm::testing {

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build("desktop", true); }
  void TearDown() override;
  // Rebuilds nothing: call from a test's start to pick the platform or the free camera.
  void Build(const std::string& platform, bool freeCamera);
  // The campaign's challenge toggle (campaign mode on or off).
  void SetChallengeMode(bool on);
  void Frames(int n, double dt = 1.0 / 60.0);
  void GameSeconds(float seconds);
  // Puts the target and the shown state at one pose (yaw, pitch in degrees).
  void SetPose(glm::vec3 pos, float yaw = 0, float pitch = 0);
  void Key(qorm::Key k, bool down) { Input::InjectKey(k, down); }
  PlayerController* pc() const { return rig.controller; }
  glm::vec3 camPos() const { return rig.freeCam->transform().position(); }

  std::unique_ptr<PrefsStore> store = PrefsStore::OpenInMemory();
  std::unique_ptr<Scene> scene;
  std::unique_ptr<GameWorld> world;
  PlayerRig rig;
  glm::ivec2 screen{1280, 720};
};

}  // namespace qorm::testing
