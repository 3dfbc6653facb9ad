/*
 * Checks when trigger colliders report what enters and leaves them, by stepping small scenes and
 * reading back the names a Recorder collected. The tests build their objects through the fixture,
 * advance the scene with Run, Steps or single frames, and then compare the recorded lists. A
 * reported pair needs a rigid body on at least one side, which may belong to the visitor or to the
 * trigger's own parent. One test swaps the Recorder for a component that destroys its visitors
 * during the callback.
 */
#include <algorithm>

#include "tests/engine/physics/Fixture.h"

namespace qorm::test {
namespace {

using EventTest = PhysicsFixture;

int CountOf(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST_F(EventTest, EnablingATriggerReportsEverythingInsideAndMovingOutReportsOneExit) {
  Ground();
  Box("a", {0, 0.5f, 0});
  Box("b", {1.5f, 0.5f, 0});
  GameObject* c = Box("c", {0, 0.5f, 1.5f});
  Run(3.0f);  // resting, most likely asleep
  GameObject* zone = scene.CreateObject("zone");
  zone->transform().SetPosition({0.5f, 0.5f, 0.5f});
  // Kept inactive until the radius, the trigger flag and both recorders are in place, so the first
  // step after switching on sees a finished trigger.
  zone->SetActive(false);
  auto* sphere = zone->AddComponent<SphereCollider>();
  sphere->SetRadius(3);
  sphere->SetIsTrigger(true);
  auto* rec = zone->AddComponent<Recorder>();
  auto* cRec = c->AddComponent<Recorder>();
  zone->SetActive(true);
  Steps(1);
  EXPECT_EQ(rec->enters.size(), 3u);  // not the static ground: neither side has a body
  // Together with the size of 3 above, this sum leaves no room for any other name in the list.
  EXPECT_EQ(CountOf(rec->enters, "a") + CountOf(rec->enters, "b") + CountOf(rec->enters, "c"), 3);
  EXPECT_EQ(CountOf(cRec->enters, "zone"), 1);
  Run(0.5f);
  EXPECT_EQ(rec->enters.size(), 3u);

  // Off and on again: overlaps are forgotten silently, then reported afresh.
  sphere->SetEnabled(false);
  Steps(1);
  EXPECT_TRUE(rec->exits.empty());
  sphere->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(rec->enters.size(), 6u);
  EXPECT_TRUE(rec->exits.empty());

  // This puts c 19.5 m from the zone's centre along x, against a radius of 3, while a and b stay
  // inside.
  c->transform().SetPosition({20, 0.5f, 0});
  Run(0.5f);
  EXPECT_EQ(rec->exits, std::vector<std::string>{"c"});
  EXPECT_EQ(CountOf(cRec->exits, "zone"), 1);
  EXPECT_EQ(rec->enters.size(), 6u);
}

TEST_F(EventTest, DestroyingAColliderInsideATriggerSendsNoExit) {
  Ground();
  GameObject* a = Box("a", {0, 0.5f, 0});
  GameObject* zone = scene.CreateObject("zone");
  auto* sphere = zone->AddComponent<SphereCollider>();
  sphere->SetRadius(2);
  sphere->SetIsTrigger(true);
  auto* rec = zone->AddComponent<Recorder>();
  Run(0.2f);
  // Without this proof that the box was inside, the empty exit list below would mean nothing.
  ASSERT_EQ(rec->enters.size(), 1u);
  scene.Destroy(a);
  Run(0.5f);
  EXPECT_TRUE(rec->exits.empty());
}

TEST_F(EventTest, KinematicBodyEnteringAStaticTriggerIsReported) {
  GameObject* zone = scene.CreateObject("zone");
  zone->transform().SetPosition({5, 0, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({2, 2, 2});
  box->SetIsTrigger(true);
  auto* rec = zone->AddComponent<Recorder>();
  GameObject* mover = Box("mover", {0, 0, 0});
  mover->GetComponent<Rigidbody>()->SetIsKinematic(true);
  // The zone spans x 4 to 6 and the mover reaches 0.5 m ahead of its centre, so they meet near x =
  // 3.5, about i = 35. The limit of 60 ends the loop if no event comes.
  for (int i = 0; i < 60 && rec->enters.empty(); ++i) {
    mover->transform().SetPosition({i * 0.1f, 0, 0});
    scene.Frame(1.0 / 60);
  }
  EXPECT_EQ(rec->enters, std::vector<std::string>{"mover"});
  EXPECT_GT(mover->transform().position().x, 3.0f);
}

TEST_F(EventTest, TriggersDoNotPushAndCallbacksMayDestroyThings) {
  Ground();
  // Destroys whatever enters it, from inside the callback.
  struct Killer : Component {
    QORM_COMPONENT(Killer)
   public:
    int kills = 0;
    void OnTriggerEnter(Collider& other) override {
      ++kills;
      // The visitor is gone before the callback returns, so event delivery must cope with objects
      // vanishing under it.
      Scene::Current()->DestroyImmediate(other.gameObject());
    }
  };
  GameObject* zone = scene.CreateObject("zone");
  zone->transform().SetPosition({0, 2, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({4, 1, 4});
  box->SetIsTrigger(true);
  auto* killer = zone->AddComponent<Killer>();
  // The centres run from x = -1 to 1, well within the 4 m wide zone, whose top is at y = 2.5.
  for (int i = 0; i < 5; ++i) Box("falling" + std::to_string(i), {i * 0.5f - 1, 5 + i * 0.1f, 0});
  Run(2.0f);
  EXPECT_EQ(killer->kills, 5);
  EXPECT_EQ(world->bodyCount(), 0);
}

TEST_F(EventTest, TriggerOnABodyTravelsWithIt) {
  Ground();
  GameObject* probe = Box("probe", {0, 6, 0});
  GameObject* sensor = scene.CreateObject("sensor", probe);
  auto* s = sensor->AddComponent<SphereCollider>();
  // At rest the probe's centre is at y = 0.5, about 1.02 m from the target's, and the radii add up
  // to 1.2. A solid sphere of this size would hold the probe near y = 1 instead.
  s->SetRadius(1.0f);
  s->SetIsTrigger(true);
  auto* rec = sensor->AddComponent<Recorder>();
  GameObject* target = scene.CreateObject("target");
  target->transform().SetPosition({1.0f, 0.3f, 0});  // beside where the probe lands
  target->AddComponent<SphereCollider>()->SetRadius(0.2f);  // static: the probe's body makes it count
  Run(2.0f);
  EXPECT_EQ(s->attachedRigidbody(), probe->GetComponent<Rigidbody>());
  // The ground counts too: the probe's body makes the pair reportable.
  EXPECT_EQ(CountOf(rec->enters, "target"), 1);
  EXPECT_EQ(CountOf(rec->enters, "ground"), 1);
  EXPECT_NEAR(probe->transform().position().y, 0.5f, 0.03f);  // sensor did not hold it up
}

}  // namespace
}  // namespace qorm::test
