// Objects leaving the world one at a time: they stay in Bullet until the next step takes them all
// out together, but nothing in between may see them, and coming back or being destroyed in the
// meantime must behave as if they had left at once.
#include <algorithm>
#include <functional>

#include "tests/engine/physics/Fixture.h"

namespace qorm::test {
namespace {

struct RemovalTest : PhysicsFixture {
  // Floating boxes in a row along X, close enough to share broadphase pairs but not touching.
  static constexpr float kSpacing = 1.03f;
  std::vector<GameObject*> Row(int n) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) {
      GameObject* b = Box("box" + std::to_string(i), {i * kSpacing, 5, 0});
      b->GetComponent<Rigidbody>()->SetUseGravity(false);
      out.push_back(b);
    }
    return out;
  }
  // Whether the queries at `p` report the object called `name`; all three must agree.
  bool SeenByQueries(GameObject* go) { return SeenAt(go->transform().position(), go->name); }
  bool SeenAt(const glm::vec3& p, const std::string& name) {
    auto owns = [&name](Collider* c) { return c && c->gameObject()->name == name; };
    // Nothing on the way out may be reported, not even as a hit without a collider.
    auto ray = Physics::Raycast(p + glm::vec3(0, 3, 0), {0, -1, 0}, 10);
    if (ray) {
      EXPECT_NE(ray->collider, nullptr);
    }
    const bool byRay = ray && owns(ray->collider);
    bool byAll = false;
    for (const RaycastHit& h : Physics::RaycastAll(p + glm::vec3(0, 3, 0), {0, -1, 0}, 10)) {
      EXPECT_NE(h.collider, nullptr);
      byAll |= owns(h.collider);
    }
    bool bySphere = false;
    for (Collider* c : Physics::OverlapSphere(p, 0.2f)) {
      EXPECT_NE(c, nullptr);
      bySphere |= owns(c);
    }
    EXPECT_EQ(byRay, byAll);
    EXPECT_EQ(byRay, bySphere);
    return byRay || byAll || bySphere;
  }
};

struct Leave {
  const char* name;
  std::function<void(Scene&, GameObject*)> leave;
  int objectsLeft;  // of the row's three, after the step
};
void PrintTo(const Leave& l, std::ostream* os) { *os << l.name; }

class LeavingTest : public RemovalTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(LeavingTest, QueriesInTheSameFrameNoLongerSeeIt) {
  auto row = Row(3);
  Steps(2);
  ASSERT_TRUE(SeenByQueries(row[1]));
  const glm::vec3 where = row[1]->transform().position();
  GetParam().leave(scene, row[1]);
  EXPECT_FALSE(SeenAt(where, "box1"));
  EXPECT_TRUE(SeenByQueries(row[0]));
  EXPECT_TRUE(SeenByQueries(row[2]));
  Steps(1);
  EXPECT_EQ(world->collisionObjectCount(), GetParam().objectsLeft);
  EXPECT_NEAR(row[2]->transform().position().x, 2 * kSpacing, 1e-3f);  // neighbours unmoved
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTest,
    ::testing::Values(Leave{"ObjectInactive", [](Scene&, GameObject* g) { g->SetActive(false); }, 2},
                      // The body stays, with no collider (as a breaking block's does until it goes).
                      Leave{"ColliderDisabled", [](Scene&, GameObject* g) { g->GetComponent<Collider>()->SetEnabled(false); }, 3},
                      Leave{"DestroyedNow", [](Scene& s, GameObject* g) { s.DestroyImmediate(g); }, 2},
                      Leave{"ColliderThenObject",
                            [](Scene& s, GameObject* g) {
                              g->GetComponent<Collider>()->SetEnabled(false);
                              g->GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});  // rebuilds the body
                              s.DestroyImmediate(g);
                            },
                            2},
                      // A breaking block: going at the end of the frame, collider off, its body asked for.
                      Leave{"DestroyedThenColliderOff",
                            [](Scene& s, GameObject* g) {
                              s.Destroy(g);
                              g->GetComponent<Collider>()->SetEnabled(false);
                              g->GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
                            },
                            2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemovalTest, DisabledBodyLeavesItsColliderBehindAsAStaticOne) {
  auto row = Row(3);
  Steps(2);
  row[1]->GetComponent<Rigidbody>()->SetEnabled(false);
  auto hit = Physics::Raycast(row[1]->transform().position() + glm::vec3(0, 3, 0), {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject(), row[1]);
  EXPECT_EQ(hit->rigidbody, nullptr);
  Steps(1);
  EXPECT_EQ(world->bodyCount(), 2);
  EXPECT_EQ(world->collisionObjectCount(), 3);
}

TEST_F(RemovalTest, LeavingAndComingBackBeforeTheStepIsSimulatedNormally) {
  Ground();
  auto row = Row(3);
  GameObject* mover = row[1];
  auto* rb = mover->GetComponent<Rigidbody>();
  Steps(2);
  rb->SetVelocity({0, 0, 2});
  mover->SetActive(false);
  EXPECT_FALSE(SeenByQueries(mover));
  mover->SetActive(true);
  EXPECT_TRUE(SeenByQueries(mover));
  // Off and on again, the way neighbour searches hide their own collider.
  Collider* own = row[2]->GetComponent<Collider>();
  own->SetEnabled(false);
  EXPECT_FALSE(SeenByQueries(row[2]));
  own->SetEnabled(true);
  EXPECT_TRUE(SeenByQueries(row[2]));
  row[2]->GetComponent<Rigidbody>()->SetUseGravity(true);
  Run(2.0f);
  EXPECT_NEAR(mover->transform().position().z, 4.0f, 0.05f);  // kept its velocity
  EXPECT_NEAR(row[2]->transform().position().y, 0.5f, 0.03f);  // fell and rests on the ground
  EXPECT_EQ(world->bodyCount(), 3);
  EXPECT_EQ(world->collisionObjectCount(), 4);
}

TEST_F(RemovalTest, IgnoredPairStaysIgnoredAcrossAnOffAndOn) {
  Ground();
  GameObject* low = Box("low", {0, 0.5f, 0});
  GameObject* high = Box("high", {0, 3, 0});
  Physics::IgnoreCollision(low->GetComponent<Collider>(), high->GetComponent<Collider>());
  Steps(1);
  // Queries between: each body comes back while its old Bullet object is still leaving.
  high->GetComponent<Collider>()->SetEnabled(false);
  high->GetComponent<Collider>()->SetEnabled(true);
  EXPECT_TRUE(SeenByQueries(high));
  low->SetActive(false);
  low->SetActive(true);
  EXPECT_TRUE(SeenByQueries(low));
  Run(2.0f);
  EXPECT_NEAR(high->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(low->transform().position().y, 0.5f, 0.05f);
}

TEST_F(RemovalTest, ManyLeavingOneByOneWithQueriesBetweenLeaveNothingBehind) {
  Ground();
  auto row = Row(40);
  Steps(2);
  for (size_t i = 0; i < row.size(); i += 2) {
    // What a breaking block does: collider off, body touched, a query, destroyed at frame end.
    row[i]->GetComponent<Collider>()->SetEnabled(false);
    row[i]->GetComponent<Rigidbody>()->SetVelocity({0, 1, 0});
    EXPECT_FALSE(SeenByQueries(row[i]));
    EXPECT_TRUE(SeenByQueries(row[i + 1]));
    scene.Destroy(row[i]);
  }
  Steps(1);
  EXPECT_EQ(world->bodyCount(), 20);
  EXPECT_EQ(world->collisionObjectCount(), 21);
  for (size_t i = 1; i < row.size(); i += 2) EXPECT_TRUE(SeenByQueries(row[i]));
}

// Bodies switched on between steps wait outside Bullet's tree until the step: sphere queries must
// find them, calls on them must hold, and leaving again before the step must leave no trace.
TEST_F(RemovalTest, BodiesNewSinceTheStepAreFoundPushedAndCanLeaveAgain) {
  Ground();
  Steps(1);
  auto row = Row(40);
  GameObject* slab = Box("slab", {20, 8, 6}, 1, {12, 1, 12});  // much bigger than a grid cell
  slab->GetComponent<Rigidbody>()->SetUseGravity(false);
  auto sphereSees = [](glm::vec3 p, float r, const std::string& name) {
    for (Collider* c : Physics::OverlapSphere(p, r))
      if (c->gameObject()->name == name) return true;
    return false;
  };
  for (GameObject* b : row) EXPECT_TRUE(sphereSees(b->transform().position(), 0.2f, b->name)) << b->name;
  EXPECT_TRUE(sphereSees({25.9f, 8.4f, 11.9f}, 0.2f, "slab"));
  EXPECT_FALSE(sphereSees({20, 8, 12.5f}, 0.2f, "slab"));
  EXPECT_EQ(Physics::OverlapSphere({20, 5, 0}, 100).size(), 42u);  // the ground, the row, the slab
  const float dt = Time::fixedDeltaTime();
  row[0]->GetComponent<Rigidbody>()->SetVelocity({0, 0, 1});
  row[1]->GetComponent<Rigidbody>()->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  row[2]->SetActive(false);
  scene.DestroyImmediate(row[3]);
  EXPECT_FALSE(sphereSees(row[2]->transform().position(), 0.2f, "box2"));
  EXPECT_FALSE(sphereSees({3 * kSpacing, 5, 0}, 0.2f, "box3"));
  Steps(1);
  EXPECT_NEAR(row[0]->transform().position().z, 1 * dt, 1e-4f);
  EXPECT_NEAR(row[1]->transform().position().z, 2 * dt, 1e-4f);
  EXPECT_EQ(world->bodyCount(), 39);
  EXPECT_EQ(world->collisionObjectCount(), 40);
  for (int i : {0, 1, 4, 39}) EXPECT_TRUE(SeenByQueries(row[static_cast<size_t>(i)]));
  EXPECT_FALSE(SeenByQueries(row[2]));
}

}  // namespace
}  // namespace qorm::test
