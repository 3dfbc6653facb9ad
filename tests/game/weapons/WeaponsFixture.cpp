/*
 * Gives each test its own scene, world and weapons, and steps them by hand. SetUp fixes the random
 * seed, makes the in-memory store current and installs physics first, because Build works on the
 * scene and options as they stand at that moment. A test that clears buildInSetUp must do it
 * before SetUp runs, and then call Build itself. TearDown unhooks the store, since the global
 * pointer would otherwise outlive the fixture that owns it.
 */
#include "WeaponsFixture.h"

#include "game/weapons/WeaponHooks.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {

void WeaponsTest::SetUp() {
  Random::InitState(11);
  Prefs::SetCurrent(prefs.get());
  GameManager::Interpolate = false;
  PhysicsWorld::Install(scene);
  options.hud = false;
  options.effects = true;
  options.startMap.clear();
  options.player = false;  // tests pose the main camera themselves
  options.weapons = false;  // set up below, with the parts the tests look at
  if (buildInSetUp) Build();
}

void WeaponsTest::Build() {
  std::string error;
  ASSERT_TRUE(world.Build(scene, options, error)) << error;
  ASSERT_TRUE(SetUpWeapons(scene, world, options, error, &weapons)) << error;
}

void WeaponsTest::TearDown() {
  Prefs::SetCurrent(nullptr);
}

Destructable* WeaponsTest::Block(const char* type, const char* material, glm::vec3 pos, bool floating) {
  BlockType* bt = world.content->FindBlock(type);
  MaterialType* mt = world.content->FindMaterial(material);
  EXPECT_TRUE(bt && mt) << type << " " << material;
  GameObject* root = MapManager::MapRoot();
  GameObject* go = world.content->CreateBlock(scene, bt, mt, pos, glm::quat(1, 0, 0, 0), root);
  if (floating) go->GetComponent<Rigidbody>()->SetUseGravity(false);
  return go->GetComponent<Destructable>();
}

void WeaponsTest::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) scene.Frame(dt);
}

void WeaponsTest::GameSeconds(float seconds) {
  // The end is measured on the Time clock and not in frames, so slowed time takes more frames; the
  // guard stops after a million if the clock stands still.
  const float end = Time::time() + seconds;
  for (int guard = 0; Time::time() < end && guard < 1000000; ++guard) scene.Frame(1.0 / 60.0);
}

void WeaponsTest::Arm() {
  Frames(1);
  world.debriManager->RequiresDestructableUpdate();
}

Gun* WeaponsTest::GunOf(const std::string& nameOrType) {
  const int id = WeaponsScenario::FindWeapon(nameOrType);
  EXPECT_GE(id, 0) << nameOrType;
  return id >= 0 ? Weaponry::instance->guns[static_cast<size_t>(id)] : nullptr;
}

void WeaponsTest::Aim(glm::vec3 from, glm::vec3 to) {
  Transform& t = camera()->transform();
  t.SetPosition(from);
  t.LookAt(to);
}

}  // namespace qorm::testing
