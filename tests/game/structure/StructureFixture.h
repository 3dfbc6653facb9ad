#pragma once
// A headless game world with real physics and content, no HUD, no effects, no map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameWorld.h"
#include "game/maps/MapManager.h"
#include "game/structure/BlockType.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"
#include "game/structure/Destructable.h"
#include "game/structure/MaterialType.h"
#include "game/structure/Connector.h"
#include "game/structure/StructureContent.h"

namespace qorm::testing {

class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // A block at `pos`; floating ones have gravity off so they stay put.
  Destructable* Block(const char* type, const char* material, glm::vec3 pos, bool floating = false);
  void Frames(int n, double dt = 1.0 / 60.0);
  void GameSeconds(float seconds);
  void Arm();  // registers pending blocks (one frame) and gives them their model copies
  DebriManager* dm() const { return world.debriManager; }
  GameManager* gm() const { return world.gameManager; }

  Scene scene;
  GameWorld world;
  GameWorldOptions options;
};

}  // namespace qorm::testing
