// Shooting and explosions in the assembled world, driven through the real input paths.
#include "WorldFixture.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "game/flow/GameManager.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerController.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/Gun.h"
#include "game/weapons/Weaponry.h"
#include "game/weapons/Missile.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/WeaponsScenario.h"

namespace qorm::testing {
namespace {

// A failed ASSERT here returns from this helper only, so the calling test carries on with whatever
// gun was selected before.
void Select(const char* weapon) {
  const int id = WeaponsScenario::FindWeapon(weapon);
  ASSERT_GE(id, 0) << weapon;
  ASSERT_TRUE(PlayerShooting::instance->SelectGun(id));
}

TEST_F(WorldTest, ARocketFiredWhileWalkingFliesClearOfTheBody) {
  Build();
  PlayerController* pc = PlayerController::instance;
  ASSERT_TRUE(pc->usePhysicsBody) << "walking is the default after the preview";
  Select("Rocket");
  Look(180, 15);  // away from the structure, a little down
  Input::InjectKey(Key::W, true);  // walking forward, the way the rocket goes
  Frames(30);
  // The counter is static and is not reset by the tests, so they compare it with a value read just
  // before firing.
  const int shots = PlayerShooting::shotsFired;
  Input::InjectMouseButton(kMouseLeft, true);
  Frames(1);
  Input::InjectMouseButton(kMouseLeft, false);
  ASSERT_EQ(PlayerShooting::shotsFired, shots + 1);
  std::vector<Missile*> flying = scene->FindObjectsOfType<Missile>();
  ASSERT_EQ(flying.size(), 1u);
  // The raw pointer from the search could dangle once the rocket explodes. The Ref turns false
  // when the object is gone, which is what ends the loop below.
  Ref<GameObject> rocket(flying[0]->gameObject());
  const glm::vec3 start = rocket->transform().position();
  glm::vec3 last = start;
  // Runs for at most 8 s of frames (480) in case the rocket hits nothing.
  for (int i = 0; i < 60 * 8 && rocket; ++i) {
    // Stored before the frame is stepped, so after the rocket vanishes this still holds the last
    // place it was seen.
    last = rocket->transform().position();
    Frames(1);
  }
  Input::InjectKey(Key::W, false);
  EXPECT_GE(glm::distance(start, last), 3.0f) << "the rocket went off at " << last.x << "," << last.y << "," << last.z;
}

TEST_F(WorldTest, TheFireStickHeldForTwoSecondsFiresOnEachReload) {
  Build("android");
  Select("Bomb");  // lands on the aimed surface: nothing flies back at the body
  Look(0, 30);     // down at the ground in front
  const glm::vec2 c = ScreenCentreOf("Fire Stick");
  const int shots = PlayerShooting::shotsFired;
  Input::InjectTouch(3, TouchPhase::Began, c);
  Frames(1);
  // The touch begins at the stick's centre and then moves 150 pixels sideways without lifting, so
  // the stick stays deflected through the wait.
  Input::InjectTouch(3, TouchPhase::Moved, c + glm::vec2(150, 0));
  Seconds(2);
  Input::InjectTouch(3, TouchPhase::Ended, c);
  Frames(1);
  // With a 0.85 s reload, shots at about 0, 0.85 and 1.7 s fit into the two seconds, which makes
  // three. The lower bound of two leaves room for a late first shot.
  const int fired = PlayerShooting::shotsFired - shots;
  EXPECT_GE(fired, 2) << "the held stick fires";
  EXPECT_LE(fired, 3) << "one shot per 0.85 s reload, not one per frame";
}

TEST_F(WorldTest, ABreakerAMetreAwayThrowsThePlayersBody) {
  Build();
  PlayerController* pc = PlayerController::instance;
  ASSERT_TRUE(pc->usePhysicsBody);
  Frames(30);  // settle on the ground
  GameObject* body = pc->physBody.Get();
  const glm::vec3 at = body->transform().position();
  GameObject* go = scene->CreateObject("Breaker", MapManager::instance->GetMapTransform());
  // The blast sits one unit along +x from the body, so a push away from it must show up as
  // negative x velocity.
  go->transform().SetPosition(at + glm::vec3(1, 0, 0));
  auto* b = go->AddComponent<Breaker>();
  b->SetStats(30, 100, 20);
  b->Fire();
  // A few frames let the physics step turn the blast into velocity before it is read.
  Frames(5);
  EXPECT_TRUE(pc->exploding);
  const glm::vec3 v = pc->physRB->velocity();
  EXPECT_LT(v.x, -2.0f) << "thrown away from the blast";
  EXPECT_GT(v.y, 0.5f) << "and upward";
}

TEST_F(WorldTest, EveryFireBindingShoots) {
  struct Case {
    const char* name;
    std::function<void(bool)> press;
  } cases[] = {
      {"left mouse (Shoot)", [](bool d) { Input::InjectMouseButton(kMouseLeft, d); }},
      {"right mouse (AlternativeShoot)", [](bool d) { Input::InjectMouseButton(kMouseRight, d); }},
      {"gamepad west button (Shoot)", [](bool d) { Input::InjectGamepadButton(GamepadButton::West, d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each binding keeps state from the previous case, such as a reload still
    // running, from blocking the next shot.
    Build();
    Select("Bomb");
    Look(0, 30);
    const int shots = PlayerShooting::shotsFired;
    c.press(true);
    // Press and release each get a frame of their own, so the game sees both edges and the next
    // case starts with the button up.
    Frames(1);
    c.press(false);
    Frames(1);
    EXPECT_EQ(PlayerShooting::shotsFired, shots + 1);
  }
}

TEST_F(WorldTest, ASpentFreeUseStaysSpentAfterARestart) {
  Build();
  const int id = WeaponsScenario::FindWeapon("Mortar shell");
  ASSERT_GE(id, 0);
  Gun* mortar = Weaponry::instance->guns[static_cast<size_t>(id)];
  ASSERT_FALSE(mortar->isUnlocked());
  mortar->GrantFreeUses(3);
  Select("Mortar shell");
  Look(0, 10);
  Input::InjectMouseButton(kMouseLeft, true);
  Frames(1);
  Input::InjectMouseButton(kMouseLeft, false);
  Frames(1);
  // Three uses were granted and one shot fired, so two must be left before the restart is tried.
  ASSERT_EQ(mortar->freeUses, 2);
  Build();  // the next start: a new world over the same stored settings
  // Build destroyed the old world and its guns, so the earlier pointer is dead and the gun has to
  // be looked up again.
  mortar = Weaponry::instance->guns[static_cast<size_t>(WeaponsScenario::FindWeapon("Mortar shell"))];
  EXPECT_EQ(mortar->freeUses, 2) << "a spent free use does not come back";
}

TEST_F(WorldTest, FFreezesTimeThroughTheShootingComponent) {
  Build();
  Input::InjectKey(Key::F, true);
  Frames(1);
  Input::InjectKey(Key::F, false);
  // The key is released and one more frame runs before the check, so the freeze must outlast the
  // key press.
  Frames(1);
  EXPECT_TRUE(GameManager::Instance->timeFreeze);
  EXPECT_EQ(Time::timeScale(), 0);
}

}  // namespace
}  // namespace qorm::testing
