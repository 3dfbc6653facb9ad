// Projectiles and special weapons: flights, lightning, black hole, spawner, tornado.
#include <cmath>

#include "WeaponsFixture.h"
#include "engine/render/ParticleSystem.h"
#include "game/weapons/BlackHole.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/Charge.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/ExtensionMethods.h"
#include "game/weapons/Lightning.h"
#include "game/weapons/Missile.h"
#include "game/weapons/Spawner.h"
#include "game/weapons/TornadoControl.h"

namespace qorm::testing {
namespace {

// Drives each special weapon from its prefab or component and checks the motion, force or damage
// it causes over game time. A charge is instantiated, initialised with its gun and then flies or
// is detonated; the black hole starts from a breaker, and the tornado moves as an object of its
// own. Effects are looked up by type after they have been spawned. The tests convert the stored
// tenths of radius and force and hundredths of duration themselves.
class Special : public WeaponsTest {};

TEST_F(Special, FlightModesLeaveAsTheirKindSays) {
  struct Case {
    const char* weapon;
    Missile::ChargeType type;
  } cases[] = {{"Rocket", Missile::ChargeType::Stright}, {"Mortar shell", Missile::ChargeType::FallFly},
               {"Firework", Missile::ChargeType::Fireworks}, {"Heavy shell", Missile::ChargeType::OneShot}};
  for (const Case& c : cases) {
    Gun* g = GunOf(c.weapon);
    // High above the ground and facing +Z, so nothing is hit during the six frames before the
    // velocity is read.
    GameObject* go = scene.Instantiate(g->placePrefab.Get(), {0, 20, 0}, glm::quat(1, 0, 0, 0));
    auto* m = go->GetComponent<Missile>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, c.type);
    auto* ch = go->AddComponent<Charge>();
    ch->Initialize(g);
    Frames(6);
    EXPECT_FLOAT_EQ(ch->detonationForce, 2) << "flying weapons go off on almost any contact";
    const glm::vec3 v = go->GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(v.z, 0) << c.weapon;
    if (c.type == Missile::ChargeType::Fireworks) {
      EXPECT_GT(v.y, 0);
    }
    if (c.type == Missile::ChargeType::OneShot) {
      // The one-shot kind gets its speed once and then switches its component off, which leaves
      // the rest of the flight to physics.
      EXPECT_FALSE(m->enabled());
    }
    // Removed at once, because the next weapon appears at the same spot and would otherwise touch
    // this one.
    scene.DestroyImmediate(go);
  }
}

TEST_F(Special, LightningStrikesTheHighestSurfaceAndRisesToTheClouds) {
  Block("Cube", "Stone", {0, 0.5f, 0});
  Block("Cube", "Stone", {0, 1.5f, 0});
  Arm();
  Gun* g = GunOf("Lightning");
  GameObject* rod = scene.Instantiate(g->placePrefab.Get(), {0.2f, 2.1f, 0.1f}, glm::quat(1, 0, 0, 0));
  auto* ch = rod->AddComponent<Charge>();
  ch->Initialize(g);
  glm::vec3 p = rod->transform().position();
  glm::quat q(1, 0, 0, 0);
  // The position goes in as the rod's place and comes back as the strike point. Two stacked unit
  // blocks put that at y = 2.
  ASSERT_TRUE(ch->GetGunHitPoint(g, p, q));
  EXPECT_NEAR(p.y, 2.0f, 0.05f) << "the top of the tower";
  const int destroyed = world.debriManager->GetDestroyedAmount();
  ch->Detonate();
  Frames(2);
  auto bolts = scene.FindObjectsOfType<Lightning>();
  ASSERT_EQ(bolts.size(), 1u);
  // The bolt reaches up to y = 55, so from the tower top it rises 53 units; from the ground it
  // would be 55.
  EXPECT_NEAR(bolts[0]->deltaH, 55 - 2.0f, 0.05f);
  auto* line = bolts[0]->GetComponentInChildren<LineRenderer>();
  ASSERT_TRUE(line);
  EXPECT_GT(line->positions.back().y, 40);
  Frames(4);
  EXPECT_GE(world.debriManager->GetDestroyedAmount(), destroyed + 1);
  GameSeconds(1.1f);
  EXPECT_TRUE(scene.FindObjectsOfType<Lightning>().empty());
}

TEST_F(Special, ABlackHoleGrowsHoldsShrinksAndItsFieldPulls) {
  Gun* g = GunOf("Black hole");
  GameObject* go = scene.CreateObject("Breaker");
  go->transform().SetPosition({0, 3, 0});
  auto* b = go->AddComponent<Breaker>();
  b->SetGun(g);
  // The sign is turned when the gun is set, and a negative force pulls. The field found later must
  // still carry it.
  EXPECT_EQ(b->force, -g->force);
  b->Fire();
  Frames(1);
  auto holes = scene.FindObjectsOfType<BlackHole>();
  ASSERT_EQ(holes.size(), 1u);
  // A Ref, so the last check can see that the hole has removed itself.
  Ref<GameObject> hole = holes[0]->gameObject();
  GameSeconds(1.5f);
  // By now it has stopped growing and holds its full size, which follows the square root of the
  // radius in units: a radius of 40 would give 0.5 * 2 = 1.
  EXPECT_NEAR(hole->transform().localScale().x, 0.5f * std::sqrt(g->radius / 10.0f), 0.05f);
  auto fields = scene.FindObjectsOfType<Explosion>();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_LT(fields[0]->maxForce, 0);
  // The lifetime is duration / 100 seconds, with two more for shrinking; the time already run adds
  // to the margin.
  GameSeconds(g->duration / 100.0f + 2.0f);
  EXPECT_FALSE(hole);
}

TEST_F(Special, ASpawnerMakesRateTimesDurationCopies) {
  GameObject* proto = scene.CreateObject("Proto");
  proto->MarkAsPrefab();
  GameObject* go = scene.CreateObject("Spawner");
  auto* s = go->AddComponent<Spawner>();
  s->_prefab = proto;
  s->_duration = 2;
  s->_ratePerSec = 4;
  // Slightly over the two seconds, so the last of 2 * 4 = 8 copies is made and a ninth would show.
  GameSeconds(2.1f);
  EXPECT_EQ(s->spawned, 8);
}

TEST_F(Special, TornadoPullsNearBodiesUpAndFlingsFarOnesOut) {
  // The output range runs downwards: 5 is a quarter of the way from 0 to 20, so the result is a
  // quarter of the way from 1 to 0.
  EXPECT_FLOAT_EQ(ExtensionMethods::Remap(5, 0, 20, 1, 0), 0.75f);
  Gun* g = GunOf("Tornado");
  GameObject* go = scene.Instantiate(g->explosionPrefab.Get(), {0, 0.5f, 0}, glm::quat(1, 0, 0, 0));
  auto* t = go->GetComponent<TornadoControl>();
  ASSERT_TRUE(t);
  // 2 units from the axis: towards it, lifted, with the throw-away factor.
  glm::vec3 d = t->calculateBodyDirection({2, 0.5f, 0}, 0);
  EXPECT_LT(d.x, 0);
  EXPECT_FLOAT_EQ(d.y, 1);
  // remapDistance and distance hold the values of the latest call, so they must be read before the
  // next one.
  EXPECT_FLOAT_EQ(t->remapDistance, t->throwAway);
  // 10 units away: outwards at half strength.
  d = t->calculateBodyDirection({10, 0.5f, 0}, 0);
  EXPECT_GT(d.x, 0);
  // Same falling scale as above: 10 of 20 units leaves 0.5.
  EXPECT_FLOAT_EQ(t->remapDistance, 0.5f);
  // At the pull point the heading is not normalised.
  d = t->calculateBodyDirection({0, 0.5f, 0.5f}, 0);
  EXPECT_FLOAT_EQ(t->distance, 0.5f);
  // Block-breaking chances.
  Random::InitState(3);
  int low = 0, high = 0;
  for (int i = 0; i < 4000; ++i) {
    low += TornadoBreaksBlock(5);
    high += TornadoBreaksBlock(12);
  }
  // With 4000 draws the standard deviation is below 0.007, so 0.03 leaves ample room, and the
  // fixed seed makes the counts repeatable.
  EXPECT_NEAR(low / 4000.0, 0.26, 0.03);
  EXPECT_NEAR(high / 4000.0, 0.13, 0.03);
}

TEST_F(Special, ATornadoTravelsAwayTearsBlocksLooseAndEnds) {
  for (int i = 0; i < 12; ++i) Block("Cube", "Wood", {static_cast<float>(i % 3) - 1, 0.5f + static_cast<float>(i / 3), 8});
  Arm();
  Aim({0, 4, -4}, {0, 2, 8});
  WeaponsScenario::Select(WeaponsScenario::FindWeapon("Tornado"));
  // Firing is refused for a locked weapon without free uses, so the purchase has to come before
  // FireOnce.
  GunOf("Tornado")->Purchase();
  ASSERT_TRUE(WeaponsScenario::FireOnce());
  auto t = scene.FindObjectsOfType<TornadoControl>();
  ASSERT_EQ(t.size(), 1u);
  Ref<GameObject> tornado = t[0]->gameObject();
  // Taken before time runs, as the start for the distance travelled.
  const float z0 = tornado->transform().position().z;
  GameSeconds(3);
  EXPECT_GT(tornado->transform().position().z, z0 + 3);
  EXPECT_GT(world.debriManager->GetDestroyedAmount(), 0);
  GameSeconds(GunOf("Tornado")->duration / 100.0f + 1);
  EXPECT_FALSE(tornado);
}

}  // namespace
}  // namespace qorm::testing
