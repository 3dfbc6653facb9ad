/*
 * Builds a small world for each test from a fixed random seed and drives it by hand. Tests create
 * blocks, arm them, then advance by frames or by game time.
 */
#include "StructureFixture.h"

namespace qorm::testing {

void StructureTest::SetUp() {
  Random::InitState(7);
  // The flag is static, so a value left by an earlier test would carry over.
  GameManager::Interpolate = false;
  PhysicsWorld::Install(scene);
  options.hud = false;
  options.effects = false;
  options.player = false;
  options.weapons = false;
  options.startMap.clear();
  std::string error;
  ASSERT_TRUE(world.Build(scene, options, error)) << error;
}

Destructable* StructureTest::Block(const char* type, const char* material, glm::vec3 pos, bool floating) {
  BlockType* bt = world.content->FindBlock(type);
  MaterialType* mt = world.content->FindMaterial(material);
  EXPECT_TRUE(bt && mt) << type << " " << material;
  GameObject* go = world.content->CreateBlock(scene, bt, mt, pos, glm::quat(1, 0, 0, 0), nullptr);
  if (floating) go->GetComponent<Rigidbody>()->SetUseGravity(false);
  return go->GetComponent<Destructable>();
}

void StructureTest::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) scene.Frame(dt);
}

void StructureTest::GameSeconds(float seconds) {
  const float end = Time::time() + seconds;
  // Game time stands still in a freeze, and the guard then ends the loop after a million frames.
  for (int guard = 0; Time::time() < end && guard < 1000000; ++guard) scene.Frame(1.0 / 60.0);
}

void StructureTest::Arm() {
  Frames(1);
  dm()->RequiresDestructableUpdate();
}

}  // namespace qorm::testing
