/*
 * Checks that fixed joints break at the set force or torque, hold below it, and leave the
 * simulation together with their bodies. A joint with no connected body ties its object to the
 * world; otherwise it ties two bodies together. Loads come from gravity on a chosen mass, from an
 * applied torque, or from values that overflow or are not numbers. Step length and time scale are
 * set before stepping, because Steps works out its frame length from both.
 */
#include "tests/engine/physics/Fixture.h"

namespace qorm::test {
namespace {

struct BreakCase {
  const char* name;
  float step, timeScale, loadShare;
  bool breaks;
};

class JointBreakTest : public PhysicsFixture, public ::testing::WithParamInterface<BreakCase> {};

// A weight hangs from the world by a joint of break force F.
TEST_P(JointBreakTest, BreaksJustAboveTheForceAndHoldsJustBelow) {
  const BreakCase& c = GetParam();
  Time::SetFixedDeltaTime(c.step);
  Time::SetTimeScale(c.timeScale);
  const float breakForce = 500;
  // Mass is force divided by gravity, so a share of 1.05 gives 500 * 1.05 / 9.81, about 53.5 kg.
  GameObject* weight = Box("weight", {0, 5, 0}, breakForce * c.loadShare / 9.81f);
  auto* joint = weight->AddComponent<FixedJoint>();
  joint->SetBreakForce(breakForce);
  auto* rec = weight->AddComponent<Recorder>();
  // Steps divides the fixed step by the time scale, so slow motion still advances one fixed step
  // per frame. At 0.0069 s, 40 steps make 0.276 s, enough for a free fall well past the 0.1 m
  // checked below.
  Steps(40);
  if (c.breaks) {
    ASSERT_EQ(rec->breaks.size(), 1u);
    // The callback receives the threshold, 500, and not the 525 N load that exceeded it.
    EXPECT_FLOAT_EQ(rec->breaks[0], breakForce);
    // Look the joint up again here, since the pointer taken above no longer refers to a live
    // component after a break.
    EXPECT_EQ(weight->GetComponent<FixedJoint>(), nullptr);  // a broken joint is removed
    EXPECT_LT(weight->transform().position().y, 4.9f);
  } else {
    EXPECT_TRUE(rec->breaks.empty());
    EXPECT_TRUE(joint->inSimulation());
    EXPECT_NEAR(weight->transform().position().y, 5.0f, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JointBreakTest,
                         ::testing::Values(BreakCase{"DefaultStepAbove", 0.0228f, 1, 1.05f, true},
                                           BreakCase{"DefaultStepBelow", 0.0228f, 1, 0.95f, false},
                                           BreakCase{"SlowMotionAbove", 0.0069f, 0.3f, 1.05f, true},
                                           BreakCase{"SlowMotionBelow", 0.0069f, 0.3f, 0.95f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A force limit becomes an impulse limit per step: 500 N is 11.4 N s at 0.0228 s but 20 N s at
// 0.04 s. The 475 N load gives 19 N s in the long step, so a limit left over from either shorter
// step would break the joint.
TEST_F(PhysicsFixture, ChangingTheStepMidwayRescalesTheThreshold) {
  Time::SetFixedDeltaTime(0.0228f);
  GameObject* weight = Box("weight", {0, 5, 0}, 500 * 0.95f / 9.81f);
  auto* joint = weight->AddComponent<FixedJoint>();
  joint->SetBreakForce(500);
  auto* rec = weight->AddComponent<Recorder>();
  Steps(20);
  Time::SetFixedDeltaTime(0.0069f);
  Time::SetTimeScale(0.3f);
  Steps(20);
  Time::SetFixedDeltaTime(0.04f);
  Time::SetTimeScale(1);
  Steps(20);
  EXPECT_TRUE(rec->breaks.empty());
}

TEST_F(PhysicsFixture, BreakTorqueBreaksUnderATwist) {
  // With no gravity the joint carries no load, so the first two steps must pass without a break.
  Physics::SetGravity({0, 0, 0});
  GameObject* a = Box("a", {0, 1, 0});
  auto* joint = a->AddComponent<FixedJoint>();
  joint->SetBreakTorque(50);
  auto* rec = a->AddComponent<Recorder>();
  Steps(2);
  EXPECT_TRUE(rec->breaks.empty());
  for (int i = 0; i < 5 && rec->breaks.empty(); ++i) {
    // 80 exceeds the limit of 50. The torque is applied again before each step, and the loop stops
    // at the first break.
    a->GetComponent<Rigidbody>()->AddTorque({0, 80, 0});
    Steps(1);
  }
  EXPECT_EQ(rec->breaks.size(), 1u);
}

TEST_F(PhysicsFixture, JointToABodyHoldsThemTogetherAndIgnoresTheirContact) {
  Ground();
  GameObject* a = Box("a", {0, 5, 0});
  GameObject* b = Box("b", {1, 5, 0});
  auto* joint = b->AddComponent<FixedJoint>();
  // Neither box is tied to the world, so the pair falls together and lands within the 3 s run.
  // Their facing sides touch from the start, which would produce a contact if the joint did not
  // suppress it.
  joint->SetConnectedBody(a->GetComponent<Rigidbody>());
  auto* recA = a->AddComponent<Recorder>();
  Run(3.0f);
  EXPECT_NEAR(glm::length(b->transform().position() - a->transform().position()), 1.0f, 0.01f);
  for (auto& h : recA->collisions) EXPECT_NE(h.other, "b");
}

// Ten 1 m blocks, each joined to the one below, the lowest to the world, standing on the ground.
TEST_F(PhysicsFixture, JointedTowerStandsStill) {
  Time::SetFixedDeltaTime(0.0228f);
  Ground();
  std::vector<GameObject*> blocks;
  for (int i = 0; i < 10; ++i) {
    GameObject* b = Box("block" + std::to_string(i), {0, 0.5f + i, 0}, 10);
    auto* j = b->AddComponent<FixedJoint>();
    // The whole tower weighs 100 kg, about 981 N, so even the lowest joint stays under 2000.
    j->SetBreakForce(2000);
    j->SetBreakTorque(2000);
    if (i > 0) j->SetConnectedBody(blocks.back()->GetComponent<Rigidbody>());
    blocks.push_back(b);
  }
  Run(10.0f);
  // The top block's centre starts at 0.5 + 9 = 9.5 m and may drift by no more than 2 cm in 10 s.
  const float top = blocks.back()->transform().position().y;
  EXPECT_GT(top, 9.5f - 0.02f);
  EXPECT_LT(top, 9.5f + 0.02f);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_NE(blocks[i]->GetComponent<FixedJoint>(), nullptr) << i;
    EXPECT_NEAR(blocks[i]->transform().position().x, 0.0f, 0.005f) << i;
    EXPECT_LT(glm::length(blocks[i]->GetComponent<Rigidbody>()->velocity()), 0.05f) << i;
  }
}

// A jointed body whose state turns non-finite mid-step leaves the simulation while its joints'
// break scan runs: the joint must leave with it, never be read once freed (ASan names the scan).
// Cases: a NaN velocity, and the mass a 1e20 multiplier gives a block resting on a light one.
struct NonFiniteCase {
  const char* name;
  float heavyMass;
  bool poison;
};
TEST_F(PhysicsFixture, JointedBodyGoingNonFiniteLeavesSafely) {
  // The largest float is about 3.4e38, so 1e38 kg overflows as soon as it is multiplied by 9.81.
  // 1e20 survives that, but its square does not fit.
  const NonFiniteCase cases[] = {{"nan velocity", 1, true}, {"mass 1e20", 1e20f, false}, {"mass 1e38", 1e38f, false}};
  for (const NonFiniteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's scene so that each case starts afresh. The fixture's Box and Ground
    // would build in the outer scene, hence the local helper and ground below.
    Scene scene;
    PhysicsWorld::Install(scene);
    MemoryLogSink log;
    auto box = [&](const char* name, glm::vec3 at, float mass) {
      GameObject* b = scene.CreateObject(name);
      b->transform().SetPosition(at);
      b->AddComponent<BoxCollider>()->SetSize(glm::vec3(1));
      b->AddComponent<Rigidbody>()->SetMass(mass);
      return b;
    };
    GameObject* ground = scene.CreateObject("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    GameObject* low = box("low", {0, 0.5f, 0}, 1);
    GameObject* high = box("high", {0, 1.5f, 0}, c.heavyMass);
    for (GameObject* b : {low, high}) {
      auto* j = b->AddComponent<FixedJoint>();
      j->SetBreakForce(1e6f);
      if (b == high) j->SetConnectedBody(low->GetComponent<Rigidbody>());
    }
    // Lets the joints carry load for a few frames before the velocity is spoiled.
    for (int i = 0; i < 6; ++i) scene.Frame(1.0 / 60);
    if (c.poison) high->GetComponent<Rigidbody>()->SetVelocity({NAN, 0, 0});
    for (int i = 0; i < 60; ++i) scene.Frame(1.0 / 60);
    for (GameObject* b : {low, high}) {
      const glm::vec3 p = b->transform().position();
      // One infinite or NaN coordinate makes the sum non-finite, so a single test covers all
      // three.
      EXPECT_TRUE(std::isfinite(p.x + p.y + p.z)) << b->name;
    }
    if (c.poison) {
      EXPECT_FALSE(high->GetComponent<Rigidbody>()->inSimulation());
      // The joint may carry the poison to its partner in the same step: each says so once.
      const int lines = log.Count(LogLevel::Error, "non-finite");
      EXPECT_GE(lines, 1);
      EXPECT_LE(lines, 2);
    }
  }
}

}  // namespace
}  // namespace qorm::test
