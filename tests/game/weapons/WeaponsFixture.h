#pragma once
// A headless game world with real physics, content and the weapons set up; no HUD by default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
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
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/structure/StructureContent.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm::testing {

class WeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the world; called by SetUp unless a test changes the options first (buildInSetUp).
  void Build();
  Destructable* Block(const char* type, const char* material, glm::vec3 pos, bool floating = false);
  void Frames(int n, double dt = 1.0 / 60.0);
  void GameSeconds(float seconds);
  void Arm();
  Gun* GunOf(const std::string& nameOrType);
  // Puts the main camera at `from` looking at `to`.
  void Aim(glm::vec3 from, glm::vec3 to);
  Camera* camera() const { return Camera::main(); }

  std::unique_ptr<PrefsStore> prefs = PrefsStore::OpenInMemory();
  Scene scene;
  GameWorld world;
  GameWorldOptions options;
  WeaponsWorld weapons;
  bool buildInSetUp = true;
};

}  // namespace qorm::testing
