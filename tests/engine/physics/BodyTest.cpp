/*
 * Runs rigid bodies in a real physics world and checks contacts, forces, body lifetime and the
 * poses shown on transforms. A typical test builds objects with the fixture's helpers, lets the
 * simulation run, and compares transforms, world counts or the collisions gathered by a Recorder
 * component. New or reactivated bodies join the world on a step or an explicit Flush, so tests
 * that set a velocity or apply a force at once flush first. Tolerances leave room for the solver,
 * and where they are tight the exact value is the point of the test.
 */
#include <cmath>

#include "tests/engine/physics/Fixture.h"

namespace qorm::test {
namespace {

using BodyTest = PhysicsFixture;

TEST_F(BodyTest, DropReportsImpactImpulseOnceAndRestsQuietly) {
  GameObject* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  GameObject* box = Box("box", {0, 5.5f, 0}, 2.0f);  // bottom face 5 m up
  auto* rec = box->AddComponent<Recorder>();
  Run(2.0f);
  ASSERT_EQ(rec->collisions.size(), 1u);
  // Stopping the fall takes mass times impact speed: the square root of 2 times 9.81 times 5 is
  // about 9.9 m/s, so 2 kg need about 19.8. The 15 percent margin allows for stepping error.
  const float expected = 2.0f * std::sqrt(2.0f * 9.81f * 5.0f);
  EXPECT_NEAR(rec->collisions[0].impulse, expected, expected * 0.15f);
  EXPECT_EQ(rec->collisions[0].other, "ground");
  EXPECT_GT(rec->collisions[0].contacts, 0);
  EXPECT_GT(rec->collisions[0].relativeVelocity.y, 8.0f);  // the ground comes up at us
  ASSERT_EQ(groundRec->collisions.size(), 1u);
  EXPECT_EQ(groundRec->collisions[0].other, "box");
  Run(3.0f);
  // A body at rest keeps touching the ground, but that is the same contact, so no further
  // collision is reported.
  EXPECT_EQ(rec->collisions.size(), 1u);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
}

// Bullet grows a hull by its collision margin; the shape must still be the hull itself, or pieces
// hover over the ground and pieces of one block press on each other from the start.
TEST_F(BodyTest, HullsCollideWithTheirOwnSurface) {
  Ground();
  auto hullObject = [&](const char* name, glm::vec3 at, glm::vec3 half) {
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(at);
    go->AddComponent<MeshCollider>()->SetHull(ConvexHull::Create(BoxCorners(half)));
    go->AddComponent<Rigidbody>();
    return go;
  };
  GameObject* cube = hullObject("cube", {0, 2, 0}, glm::vec3(0.5f));
  GameObject* plate = hullObject("plate", {3, 2, 0}, {0.5f, 0.02f, 0.5f});  // thinner than two margins
  Run(3.0f);
  // The centre should rest at exactly the half height. Bullet's default margin of 0.04 added
  // around the hull would leave the cube at 0.54, far outside this tolerance.
  EXPECT_NEAR(cube->transform().position().y, 0.5f, 0.005f);
  EXPECT_NEAR(plate->transform().position().y, 0.02f, 0.005f);
  auto top = Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(top);
  // The cube's centre rests at 0.5 and its half height is 0.5, so a ray from above has to meet it
  // at 1.0; queries must use the same surface as contacts.
  EXPECT_NEAR(top->point.y, 1.0f, 0.005f);
  // Side by side with a 1 cm gap: neither pushes the other.
  GameObject* a = hullObject("a", {10, 0.5f, 0}, glm::vec3(0.5f));
  // The faces are at x 10.5 and 10.51. Hulls that were too large by more than half a centimetre
  // each would overlap and drift apart.
  GameObject* b = hullObject("b", {11.01f, 0.5f, 0}, glm::vec3(0.5f));
  auto* rec = a->AddComponent<Recorder>();
  Run(1.0f);
  // The recorder also hears about the ground, so hits are filtered by name. No contact with b at
  // all passes as well.
  for (const auto& hit : rec->collisions)
    if (hit.other == "b") {
      EXPECT_LT(hit.impulse, 1e-3f);
    }
  EXPECT_NEAR(b->transform().position().x - a->transform().position().x, 1.01f, 0.002f);
}

TEST_F(BodyTest, EveryNewTouchIsReportedOnce) {
  // A bouncing ball lands several times; each landing is a contact of its own.
  GameObject* ground = Ground();
  // Both the ground and the ball are made bouncy, so the ball leaves the ground between landings
  // and the contact really ends before the next one begins.
  ground->GetComponent<BoxCollider>()->SetBounciness(0.8f);
  GameObject* ball = scene.CreateObject("ball");
  ball->transform().SetPosition({0, 3, 0});
  ball->AddComponent<SphereCollider>()->SetBounciness(0.8f);
  ball->AddComponent<Rigidbody>();
  auto* rec = ball->AddComponent<Recorder>();
  Run(2.5f);
  EXPECT_GE(rec->collisions.size(), 3u);
  for (const auto& hit : rec->collisions) EXPECT_GT(hit.impulse, 0.0f);

  // A fast continuous body is stopped by a thin wall and reports the hit with its impulse.
  GameObject* wall = scene.CreateObject("wall");
  wall->transform().SetPosition({0, 5, 10});
  wall->AddComponent<BoxCollider>()->SetSize({6, 6, 0.1f});
  GameObject* shot = scene.CreateObject("shot");
  shot->transform().SetPosition({0, 5, 0});
  shot->AddComponent<SphereCollider>()->SetRadius(0.1f);
  auto* rb = shot->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // At 300 m/s even a step of one millisecond covers 0.3 m, three times the wall's thickness, so
  // checking only the position after each step could miss the wall.
  rb->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  auto* shotRec = shot->AddComponent<Recorder>();
  // One step puts the body into the world before its velocity is set.
  Steps(1);
  rb->SetVelocity({0, 0, 300});
  Steps(10);
  ASSERT_FALSE(shotRec->collisions.empty());
  EXPECT_EQ(shotRec->collisions[0].other, "wall");
  // Stopping a body of the default mass 1 at this speed takes about 300, so 50 tells the impact
  // apart from a light resting touch.
  EXPECT_GT(shotRec->collisions[0].impulse, 50.0f);  // the hit itself, not the touch after it
  EXPECT_LT(shot->transform().position().z, 10.0f);
}

TEST_F(BodyTest, SwitchingKinematicAndBackKeepsARestingBodyInPlace) {
  Ground();
  GameObject* box = Box("box", {0, 0.5f, 0});
  Run(1.0f);
  const glm::vec3 rest = box->transform().position();
  auto* rb = box->GetComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Run(0.5f);
  // Tighter than the check after switching back: a kinematic body is not moved by gravity or
  // contacts, whereas a dynamic one may settle slightly again.
  EXPECT_NEAR(glm::length(box->transform().position() - rest), 0.0f, 1e-4f);
  rb->SetIsKinematic(false);
  Run(1.0f);
  EXPECT_NEAR(glm::length(box->transform().position() - rest), 0.0f, 0.01f);
  EXPECT_TRUE(rb->inSimulation());
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndPushes) {
  Ground();
  GameObject* pusher = Box("pusher", {-2, 0.5f, 0});
  pusher->GetComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* box = Box("box", {0, 0.5f, 0});
  for (int i = 0; i < 60; ++i) {
    // Moved through the transform at 0.05 m per frame, which is 3 m/s. The last pass sets x to -2
    // + 59 times 0.05 = 0.95, so the pusher's front face has gone past the box's starting place.
    pusher->transform().SetPosition({-2 + i * 0.05f, 0.5f, 0});
    scene.Frame(1.0 / 60);
  }
  EXPECT_NEAR(pusher->transform().position().x, -2 + 59 * 0.05f, 1e-4f);
  EXPECT_GT(box->transform().position().x, 0.5f);
}

TEST_F(BodyTest, NonFiniteBodyLeavesTheSimulationWithOneLogLine) {
  MemoryLogSink log;
  Ground();
  GameObject* bad = Box("bad", {0, 3, 0});
  GameObject* good = Box("good", {3, 0.5f, 0});
  Run(0.2f);
  // The bad velocity is set on a body that is already simulated, so the check has to catch it
  // while stepping and not only when a body joins.
  bad->GetComponent<Rigidbody>()->SetVelocity({NAN, 0, 0});
  Run(1.0f);
  // Many steps follow, but the body is taken out the first time, so the error is logged once and
  // not per step.
  EXPECT_EQ(log.Count(LogLevel::Error, "non-finite"), 1);
  EXPECT_FALSE(bad->GetComponent<Rigidbody>()->inSimulation());
  // The invalid pose must not be written to the transform, where children and rendering would pick
  // it up.
  EXPECT_TRUE(std::isfinite(bad->transform().position().x));
  EXPECT_TRUE(good->GetComponent<Rigidbody>()->inSimulation());
  EXPECT_NEAR(good->transform().position().y, 0.5f, 0.03f);
}

TEST_F(BodyTest, DestroyedAndInactiveObjectsLeaveTheWorld) {
  Ground();
  GameObject* a = Box("a", {0, 0.5f, 0});
  GameObject* b = Box("b", {3, 0.5f, 0});
  Run(0.1f);
  EXPECT_EQ(world->bodyCount(), 2);
  // The ground has a collider but no Rigidbody, so it counts as a collision object and not as a
  // body.
  EXPECT_EQ(world->collisionObjectCount(), 3);
  scene.Destroy(a);
  b->SetActive(false);
  Run(0.1f);
  // A destroyed and a deactivated object both leave the world; the one object that remains is the
  // ground.
  EXPECT_EQ(world->bodyCount(), 0);
  EXPECT_EQ(world->collisionObjectCount(), 1);
  b->SetActive(true);
  Run(0.1f);
  EXPECT_EQ(world->bodyCount(), 1);
  EXPECT_NEAR(b->transform().position().x, 3.0f, 1e-3f);
}

TEST_F(BodyTest, InstantiatedCopyGetsItsOwnBody) {
  Ground();
  GameObject* original = Box("original", {0, 0.5f, 0});
  Run(0.1f);
  // The quaternion takes w first, so this is the identity rotation.
  GameObject* copy = scene.Instantiate(original, {5, 4, 0}, glm::quat(1, 0, 0, 0));
  Run(1.5f);
  auto* ro = original->GetComponent<Rigidbody>();
  auto* rc = copy->GetComponent<Rigidbody>();
  ASSERT_NE(rc, nullptr);
  EXPECT_TRUE(rc->inSimulation());
  // Sharing the Bullet body would make the copy and the original move together, so the copy must
  // have created its own.
  EXPECT_NE(ro->impl(), rc->impl());
  EXPECT_EQ(world->bodyCount(), 2);
  EXPECT_NEAR(copy->transform().position().x, 5.0f, 0.01f);
  EXPECT_NEAR(copy->transform().position().y, 0.5f, 0.03f);  // fell on its own
  EXPECT_NEAR(original->transform().position().x, 0.0f, 0.01f);
}

TEST_F(BodyTest, ChildCollidersMakeOneCompoundBody) {
  Ground();
  GameObject* root = scene.CreateObject("dumbbell");
  root->transform().SetPosition({0, 3, 0});
  // The root has no collider of its own; its shape comes entirely from the two children, 1 m to
  // either side.
  for (float x : {-1.0f, 1.0f}) {
    GameObject* end = scene.CreateObject("end", root);
    end->transform().SetLocalPosition({x, 0, 0});
    end->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.5f));
  }
  auto* rb = root->AddComponent<Rigidbody>();
  Run(2.0f);
  EXPECT_EQ(world->bodyCount(), 1);
  // The ground and one compound; child colliders below a Rigidbody must not appear as separate
  // static objects.
  EXPECT_EQ(world->collisionObjectCount(), 2);
  EXPECT_NEAR(root->transform().position().y, 0.25f, 0.03f);  // resting on both ends
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0.0f, 1e-3f);
  const glm::vec3 inertia = rb->inertiaTensor();
  // Two 0.5 m cubes set 1 m out along x add nothing about x and much about y: the exact ratio is
  // 25, so even a rough tensor clears 3.
  EXPECT_GT(inertia.y, inertia.x * 3);  // mass sits far out along x
}

struct ExplosionCase {
  const char* name;
  float force, radius, upwards;
  glm::vec3 bodyAt;
  glm::vec3 expectedDv;  // for a unit-mass sphere of radius 0.5, Impulse mode
};

class ExplosionTest : public PhysicsFixture, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, MatchesTheFalloffFormula) {
  const ExplosionCase& c = GetParam();
  Physics::SetGravity({0, 0, 0});
  GameObject* ball = scene.CreateObject("ball");
  ball->transform().SetPosition(c.bodyAt);
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->SetAngularDrag(0);
  // Puts the ball into the world without stepping it, so the impulse has a body to act on.
  world->Flush();
  // Strength falls off linearly with the distance to the ball's closest point. In the Half case
  // that is 2.5 m of a 5 m radius, so 10 times (1 - 0.5) gives 5. A radius of 0 means no falloff,
  // and an upwards value lowers the point the push comes from.
  rb->AddExplosionForce(c.force, {0, 0, 0}, c.radius, c.upwards, ForceMode::Impulse);
  const glm::vec3 v = rb->velocity();
  // A centre inside the ball gives a zero-length direction, and normalising that would produce
  // NaN. The sum is non-finite if any component is.
  EXPECT_TRUE(std::isfinite(v.x + v.y + v.z));
  EXPECT_NEAR(v.x, c.expectedDv.x, 1e-2f);
  EXPECT_NEAR(v.y, c.expectedDv.y, 1e-2f);
  EXPECT_NEAR(v.z, c.expectedDv.z, 1e-2f);
}

// Closest point of the ball to the centre is 0.5 m nearer than its middle.
INSTANTIATE_TEST_SUITE_P(Cases, ExplosionTest,
                         ::testing::Values(ExplosionCase{"Half", 10, 5, 0, {3, 0, 0}, {5, 0, 0}},
                                           ExplosionCase{"AtRadius", 10, 5, 0, {5.5f, 0, 0}, {0, 0, 0}},
                                           ExplosionCase{"Beyond", 10, 5, 0, {8, 0, 0}, {0, 0, 0}},
                                           ExplosionCase{"NoRadiusFull", 10, 0, 0, {20.5f, 0, 0}, {10, 0, 0}},
                                           ExplosionCase{"Pull", -10, 5, 0, {3, 0, 0}, {-5, 0, 0}},
                                           ExplosionCase{"CentreInsideNoPush", 10, 5, 0, {0, 0, 0}, {0, 0, 0}},
                                           ExplosionCase{"CentreInsideLifts", 10, 5, 1, {0, 0, 0}, {0, 10, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, UpwardsModifierLiftsAndOffCentrePushSpins) {
  Physics::SetGravity({0, 0, 0});
  GameObject* box = Box("box", {3, 0, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  world->Flush();
  // Applied at the near face (2.5, 0, 0), pointing away from (0, -2, 0).
  rb->AddExplosionForce(10, {0, 0, 0}, 10, 2, ForceMode::Impulse);
  // The upwards value of 2 lowers the source to (0, -2, 0), so the direction to the near face at
  // (2.5, 0, 0) is (2.5, 2, 0).
  const glm::vec3 dir = glm::normalize(glm::vec3(2.5f, 2, 0));
  // The falloff still uses the real centre, not the lowered one: 2.5 m out of 10 leaves 7.5 of the
  // 10.
  const float strength = 10 * (1 - 2.5f / 10);
  EXPECT_NEAR(rb->velocity().x, dir.x * strength, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, dir.y * strength, 1e-3f);
  EXPECT_LT(rb->angularVelocity().z, -0.1f);  // lifted at the near face: spins about -z
}

TEST_F(BodyTest, ForceModesScaleAsDocumented) {
  Physics::SetGravity({0, 0, 0});
  const float dt = Time::fixedDeltaTime();
  struct Case {
    ForceMode mode;
    // Force and Impulse divide by the mass, while Acceleration and VelocityChange ignore it. The
    // first two modes in the list also act over one step, hence the factor dt.
    float expectedDv;  // mass 2, magnitude 4
  } cases[] = {{ForceMode::Force, 4 * dt / 2}, {ForceMode::Acceleration, 4 * dt}, {ForceMode::Impulse, 2}, {ForceMode::VelocityChange, 4}};
  int i = 0;
  for (const Case& c : cases) {
    GameObject* b = Box("b" + std::to_string(i), {i * 3.0f, 0, 0}, 2);
    ++i;
    auto* rb = b->GetComponent<Rigidbody>();
    world->Flush();
    rb->SetAngularDrag(0);
    rb->AddForce({4, 0, 0}, c.mode);
    // Force and acceleration are gathered until a step applies them, so the velocity is read after
    // exactly one.
    world->FixedStep(dt);
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST_F(BodyTest, InterpolatedBodyShowsPoseBetweenSteps) {
  Physics::SetGravity({0, 0, 0});
  Time::SetFixedDeltaTime(0.04f);
  GameObject* box = Box("box", {0, 0, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->interpolate = true;
  rb->SetDrag(0);
  world->Flush();
  rb->SetVelocity({1, 0, 0});
  // Four frames of 0.02 s make 0.08 s, which is two steps of 0.04 s; at 1 m/s the body is then at
  // 0.08.
  for (int i = 0; i < 4; ++i) scene.Frame(1.0 / 50);  // two steps, nothing left over
  EXPECT_NEAR(rb->position().x, 0.08f, 1e-3f);
  EXPECT_NEAR(box->transform().position().x, 0.04f, 1e-3f);  // drawn one step behind
  // The extra 0.02 s is half a step, so no new step runs and the shown pose moves halfway from
  // 0.04 to 0.08, giving 0.06.
  scene.Frame(1.0 / 50);  // half a step left over
  EXPECT_NEAR(box->transform().position().x, 0.06f, 1e-3f);
  EXPECT_NEAR(rb->position().x, 0.08f, 1e-3f);
}

TEST_F(BodyTest, InactivePiecesJoinInOneBatchAndKeepTheirBulletObjects) {
  Ground();
  GameObject* block = scene.CreateObject("block");
  // Deactivated before its pieces are created, so none of them enters the world while the block is
  // being built.
  block->SetActive(false);
  for (int i = 0; i < 12; ++i) {
    GameObject* p = scene.CreateObject("piece", block);
    // Four columns by three rows, 1.1 m apart: piece 6 is in column 2 and row 1, at (2.2, 1.6).
    p->transform().SetLocalPosition({(i % 4) * 1.1f, 0.5f + (i / 4) * 1.1f, 0});
    p->AddComponent<BoxCollider>();
    p->AddComponent<Rigidbody>();
  }
  Run(0.1f);
  EXPECT_EQ(world->bodyCount(), 0);
  block->SetActive(true);
  world->Flush();
  EXPECT_EQ(world->bodyCount(), 12);
  auto* first = block->transform().GetChild(0)->gameObject()->GetComponent<Rigidbody>();
  const void* bulletBody = first->impl();
  block->SetActive(false);
  // Leaving the world takes effect at once, without a step or Flush, unlike joining it.
  EXPECT_EQ(world->bodyCount(), 0);
  block->SetActive(true);
  Run(0.1f);
  EXPECT_EQ(world->bodyCount(), 12);
  // The same pointer shows that a piece keeps its Bullet body while inactive instead of building a
  // new one on return.
  EXPECT_EQ(first->impl(), bulletBody);
}

// Bodies spawned on one spot would want a pair (a manifold and an algorithm) with every other:
// each keeps at most the bound with other moving bodies, while a heap smaller than the bound
// keeps all its pairs, and the ground's pairs are never refused.
TEST_F(BodyTest, BodiesPiledOnOneSpotKeepBoundedPairs) {
  struct Case {
    int bodies;
    bool refused;
  };
  // With 40 bodies each has at most 39 moving partners, below the bound of 96, so nothing may be
  // refused. With 400 there would be 399, so refusals must occur.
  for (const Case c : {Case{40, false}, Case{400, true}}) {
    SCOPED_TRACE(c.bodies);
    Scene heap;
    // Each case uses a scene and world of its own, so pairs and refusals from the first do not
    // count in the second.
    PhysicsWorld* w = PhysicsWorld::Install(heap);
    GameObject* ground = heap.CreateObject("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    for (int i = 0; i < c.bodies; ++i) {
      GameObject* b = heap.CreateObject("b");
      b->transform().SetPosition({0, 0.5f, 0});
      b->AddComponent<BoxCollider>()->SetSize(glm::vec3(1));
      b->AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 3; ++i) heap.Frame(1.0 / 60);
    if (c.refused) {
      EXPECT_GT(w->refusedPairCount(), 0u);
      // A pair is shared by two bodies, so 400 bodies with 96 partners make at most 19200 pairs,
      // plus one ground pair each: 19600. Unbounded, the pile alone would need 79800.
      EXPECT_LE(w->pairCount(), c.bodies * 96 / 2 + c.bodies);
    } else {
      EXPECT_EQ(w->refusedPairCount(), 0u);
      EXPECT_GT(w->pairCount(), c.bodies);
    }
  }
}

}  // namespace
}  // namespace qorm::test
