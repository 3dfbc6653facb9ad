// Charges: contact impulses, the detonation timer and stopwatch, sticky welds and cascades.
#include "WeaponsFixture.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "game/weapons/Cascade.h"
#include "game/weapons/Charge.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/Velcro.h"

namespace qorm::testing {
namespace {

class Charges : public WeaponsTest {
 protected:
  TimerController* tc() const { return weapons.timer; }
  TimerClock* clock() const { return tc()->TimerClock.Get(); }
  // Puts the placed form of a weapon into the scene and turns it into a charge. Initialize may set
  // the charge off at once when the stopwatch is already past the delay, so the result can be
  // detonated on return.
  Charge* Place(const std::string& weapon, glm::vec3 at) {
    Gun* g = GunOf(weapon);
    GameObject* go = scene.Instantiate(g->placePrefab.Get(), at, glm::quat(1, 0, 0, 0));
    auto* c = go->AddComponent<Charge>();
    c->Initialize(g);
    return c;
  }
};

TEST_F(Charges, TimerStepsAndTexts) {
  // The step grows with the value: 0.1 up to 1 s, 0.25 up to 5 s and 0.5 above that.
  const float up[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
  for (float v : up) {
    tc()->IncreaseTimer();
    EXPECT_FLOAT_EQ(tc()->Timer, v);
  }
  for (int i = 0; i < 12; ++i) tc()->IncreaseTimer();  // 2.0 -> 5.0
  EXPECT_FLOAT_EQ(tc()->Timer, 5.0f);
  tc()->IncreaseTimer();
  EXPECT_FLOAT_EQ(tc()->Timer, 5.5f);
  tc()->IncreaseTimer();
  EXPECT_FLOAT_EQ(tc()->Timer, 6.0f);
  // Going down uses the same steps, so two calls take 6.0 through 5.5 to 5.0.
  for (int i = 0; i < 2; ++i) tc()->ReduceTimer();
  EXPECT_FLOAT_EQ(tc()->Timer, 5.0f);
  // From 5 to 1 takes 16 quarter steps and from 1 to 0 ten tenths, 26 in all. The last four calls
  // show that the timer stops at 0.
  for (int i = 0; i < 30; ++i) tc()->ReduceTimer();
  EXPECT_FLOAT_EQ(tc()->Timer, 0.0f);
  // Whole seconds have no decimals, and other values have two after a comma.
  struct Case {
    float v;
    const char* text;
  } texts[] = {{0, "0s"}, {0.1f, "0,10s"}, {1.25f, "1,25s"}, {2, "2s"}, {1.0f, "1s"}, {5.5f, "5,50s"}, {0.9f, "0,90s"}};
  for (const Case& c : texts) EXPECT_EQ(TimerController::TimeFloat(c.v), c.text) << c.v;
  // The clock shows seconds and hundredths with two digits each, so 7.25 s reads 07:25.
  EXPECT_EQ(TimerClock::Format(7.25f), "07:25");
  EXPECT_EQ(TimerClock::Format(12.5f), "12:50");
}

TEST_F(Charges, ContactImpulsesAddUpToTheDetonationForce) {
  struct Case {
    std::vector<float> impulses;
    // The sum has to exceed the limit of 25: 13 + 13 = 26 sets the charge off, a single 25 does
    // not.
    bool goesOff;
  } cases[] = {{{13, 13}, true}, {{25}, false}, {{26}, true}};
  for (const Case& c : cases) {
    Charge* ch = Place("Bomb", {0, 5, 0});
    ASSERT_FLOAT_EQ(ch->detonationForce, 25);
    for (float i : c.impulses) {
      // The collision is made by hand with only an impulse, so the sums are exact and do not
      // depend on the simulation.
      Collision col;
      col.impulse = {0, i, 0};
      ch->OnCollisionEnter(col);
    }
    EXPECT_EQ(ch->detonated(), c.goesOff);
  }
}

TEST_F(Charges, ATimedChargeWaitsForTheStopwatchAndThenItsRemainingTime) {
  // Fourteen steps reach 2 s, as in the step table above, and four quarter steps add the last
  // second.
  for (int i = 0; i < 14; ++i) tc()->IncreaseTimer();  // 2 s
  for (int i = 0; i < 4; ++i) tc()->IncreaseTimer();   // 3 s
  ASSERT_FLOAT_EQ(tc()->Timer, 3.0f);
  // Placed while the stopwatch is off: it never goes off by time.
  Ref<Charge> waiting = Place("Bomb", {0, 0.2f, 0});
  ASSERT_EQ(tc()->charges.size(), 1u);
  GameSeconds(5);
  EXPECT_TRUE(waiting);
  // Placed while the stopwatch shows 2.5 s: goes off 0.5 s later.
  clock()->StartTimer();
  GameSeconds(2.5f);
  Ref<Charge> late = Place("Bomb", {3, 0.2f, 0});
  const float placedAt = Time::time();
  while (late && Time::time() - placedAt < 2) Frames(1);
  // The delay is 3 s and the stopwatch shows 2.5 s, which leaves 0.5 s. The tolerance covers the
  // length of a frame.
  EXPECT_NEAR(Time::time() - placedAt, 0.5f, 0.05f);
  // With the stopwatch past the delay it goes off at once.
  GameSeconds(1.5f);
  // By now the stopwatch is at about 2.5 + 0.5 + 1.5 = 4.5 s, past the 3 s delay, so no time
  // remains.
  Charge* now = Place("Bomb", {6, 0.2f, 0});
  EXPECT_TRUE(now->detonated());
  EXPECT_TRUE(waiting) << "the first one still waits";
  // Starting the timer starts every charge's countdown.
  tc()->StartTimer();
  // The countdown runs its full 3 s from here, and the extra 0.2 s lets the removal finish.
  GameSeconds(3.2f);
  EXPECT_FALSE(waiting);
  EXPECT_TRUE(tc()->charges.empty());
}

TEST_F(Charges, TheStartButtonShowsWhileChargesWait) {
  // The fixture's weapons have no button, so they are removed and built again with the HUD
  // switched on.
  scene.DestroyImmediate(weapons.root);
  options.hud = true;
  Build();
  AnimatedContainer* btn = weapons.timer->_startTimerBtn.Get();
  ASSERT_TRUE(btn);
  EXPECT_TRUE(btn->isHidden());
  Charge* c = Place("Sticky charge", {0, 3, 0});
  // The button may still be moving in or be fully shown, and both count as shown. The same holds
  // for hiding below.
  EXPECT_TRUE(btn->isShowing() || btn->isVisible());
  c->Detonate();
  EXPECT_TRUE(btn->isHiding() || btn->isHidden());
}

TEST_F(Charges, AStickyChargeWeldsWithinItsFirstTwentiethOfASecondOrNever) {
  Destructable* a = Block("Cube", "Stone", {0, 0.5f, 0});
  Destructable* b = Block("Cube", "Stone", {4, 0.5f, 0});
  Arm();
  // Touching a block at once: welded.
  Charge* near = Place("Sticky charge", {0, 1.02f, 0});
  EXPECT_FLOAT_EQ(near->detonationForce, 24);
  ASSERT_TRUE(near->GetComponent<Velcro>());
  // This is twice the sticking time, so the weld must exist and the Velcro component must have
  // removed itself.
  GameSeconds(0.1f);
  FixedJoint* j = near->GetComponent<FixedJoint>();
  ASSERT_TRUE(j);
  EXPECT_EQ(j->connectedBody().Get(), a->GetComponent<Rigidbody>());
  EXPECT_FLOAT_EQ(j->breakForce(), 45 * 25);
  EXPECT_FALSE(near->GetComponent<Velcro>());
  // Falling onto a block after 0.05 s: stays loose.
  Charge* far = Place("Sticky charge", {4, 2.5f, 0});
  GameSeconds(1.0f);
  EXPECT_FALSE(far->GetComponent<FixedJoint>());
  EXPECT_FALSE(far->GetComponent<Velcro>());
  (void)b;
}

// Counts contacts with other fragments.
class FragmentProbe : public Component {
  QORM_COMPONENT(FragmentProbe)
 public:
  // Each fragment carries its own probe, so the count is static to gather them all, and it must be
  // reset before use.
  static inline int hits = 0;
  void OnCollisionEnter(const Collision& c) override {
    if (c.gameObject && c.gameObject->GetComponent<Cascade>()) ++hits;
  }
};

TEST_F(Charges, ACascadeSplitsIntoFragmentsThatDoNotCollideWithOneAnother) {
  Gun* g = GunOf("Cluster grenade");
  ASSERT_TRUE(g->splitExplosionPrefab);
  // The probe goes on the template before the split, so the fragments copied from it carry one
  // too.
  g->splitExplosionPrefab->AddComponent<FragmentProbe>();
  FragmentProbe::hits = 0;
  GameObject* go = scene.Instantiate(g->placePrefab.Get(), {0, 3, 0}, glm::quat(1, 0, 0, 0));
  Cascade* c = go->GetComponent<Cascade>();
  go->AddComponent<Charge>()->Initialize(g);
  // A destroyed component can still be found until the removal is carried out, so a charge marked
  // for destruction counts as gone.
  EXPECT_FALSE(go->GetComponent<Charge>() && !go->GetComponent<Charge>()->pendingDestroy())
      << "the cascade takes over from the charge";
  // Both counters keep running across tests, so only the difference from here is meaningful.
  const int before = Cascade::fragmentsMade;
  const int requests = weapons.explosions->requests;
  ASSERT_TRUE(c);
  c->Detonate();
  EXPECT_EQ(Cascade::fragmentsMade - before, 6);
  EXPECT_EQ(weapons.explosions->requests, requests) << "a splitting cascade sends no request itself";
  GameSeconds(0.5f);
  EXPECT_EQ(FragmentProbe::hits, 0);
  GameSeconds(1.0f);
  EXPECT_EQ(weapons.explosions->requests - requests, 6) << "each fragment goes off once";
}

}  // namespace
}  // namespace qorm::testing
