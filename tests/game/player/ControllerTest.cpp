// The camera controller's numbers, on the real component with injected input.
#include <cmath>

#include "PlayerFixture.h"
#include "engine/physics/Collider.h"
#include "game/player/MapPreviewFlight.h"
#include "game/player/PreviewStarter.h"

namespace qorm::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;
// Share of the remaining way covered in dt. The constant is ln(0.01), so 99% is covered once dt
// equals lerpTime; one 1/60 s frame at 0.35 covers about 0.197.
float Fraction(float dt, float lerpTime) { return 1.0f - std::exp(dt * -4.605171f / lerpTime); }

// Free camera in play, looking along +Z from (0, 10, 0).
class FreeCamTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    PreviewStarter::StartPlay();
    ASSERT_FALSE(pc()->usePhysicsBody);
    SetPose({0, 10, 0});
  }
};

TEST_F(PlayerTest, StartsInThePreviewAndSpaceHandsOverControl) {
  EXPECT_TRUE(pc()->InMapPreview());
  EXPECT_FALSE(pc()->enableControls);
  EXPECT_FALSE(rig.freeCam->activeSelf());
  EXPECT_FALSE(rig.body->activeSelf());
  const glm::vec3 before = rig.previewCam->transform().position();
  Frames(30);
  EXPECT_GT(glm::distance(before, rig.previewCam->transform().position()), 0.05f) << "the preview flies";

  // Press and release get a frame each, so the press is seen before the key goes up.
  Key(qorm::Key::Space, true);
  Frames(1);
  Key(qorm::Key::Space, false);
  Frames(1);
  EXPECT_FALSE(pc()->InMapPreview());
  EXPECT_TRUE(pc()->enableControls);
  EXPECT_TRUE(pc()->IsCursorLocked());
  EXPECT_TRUE(Input::pointerLocked());
  EXPECT_TRUE(rig.freeCam->activeSelf()) << "FreeCameraControlled is stored";
  // Space is also the jump key, so the press that ends the preview must not leave a jump waiting.
  EXPECT_EQ(pc()->verticalMovement, 0);
}

TEST_F(FreeCamTest, OneFrameOfForwardMovesAndEasesByTheLerpFraction) {
  Key(qorm::Key::W, true);
  Frames(1);
  // 3.5 x 1.5 x 9 / 60 = 0.7875 units.
  const float step = 3.5f * 1.5f * kDt * 9;  // boost x 1.5 x dt x 9
  EXPECT_NEAR(pc()->m_TargetCameraState.z, step, 1e-4f);
  EXPECT_FLOAT_EQ(pc()->positionLerpTime, 0.35f);
  EXPECT_FLOAT_EQ(pc()->rotationLerpTime, 0.31f);
  // The target jumps the full step while the camera only eases after it: 0.7875 x 0.197 is about
  // 0.155.
  EXPECT_NEAR(camPos().z, step * Fraction(kDt, 0.35f), 1e-4f);
  EXPECT_NEAR(camPos().y, 10, 1e-4f);
}

TEST_F(FreeCamTest, SpeedUpTriplesOrSmoothsTheFollow) {
  // Shift triples the step and leaves the lerp times alone; Ctrl keeps the step and lengthens the
  // lerp times, for a softer follow.
  struct Case {
    qorm::Key modifier;
    float factor, posLerp, rotLerp;
  } cases[] = {
      {qorm::Key::None, 1, 0.35f, 0.31f},
      {qorm::Key::LeftShift, 3, 0.123f, 0.045f},  // lerp times left as they were
      {qorm::Key::LeftCtrl, 1, 0.9f, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.modifier));
    SetPose({0, 10, 0});
    // These marker values match none of the controller's own lerp times, so the checks can tell
    // "left alone" from "written again".
    pc()->positionLerpTime = 0.123f;
    pc()->rotationLerpTime = 0.045f;
    if (c.modifier != qorm::Key::None) Key(c.modifier, true);
    Key(qorm::Key::D, true);
    Frames(1);
    EXPECT_NEAR(pc()->m_TargetCameraState.x, 3.5f * 1.5f * kDt * 9 * c.factor, 1e-4f);
    EXPECT_FLOAT_EQ(pc()->positionLerpTime, c.posLerp);
    EXPECT_FLOAT_EQ(pc()->rotationLerpTime, c.rotLerp);
    Key(qorm::Key::D, false);
    if (c.modifier != qorm::Key::None) Key(c.modifier, false);
    // A frame with the keys up clears the held input before the next case sets its pose.
    Frames(1);
  }
}

TEST_F(FreeCamTest, AHitchMovesAsIfItLasted40ms) {
  // Both runs start from the same pose with the same input, so frame length is the only difference
  // between them.
  auto run = [&](double dt) {
    SetPose({0, 10, 0});
    Key(qorm::Key::W, true);
    Input::InjectMouseMove({300, 300}, {12, 0});
    Frames(1, dt);
    // Read before the release frame below, in which the camera would go on easing towards its
    // target.
    const glm::vec3 p = camPos();
    const float yaw = pc()->m_InterpolatingCameraState.yaw;
    Key(qorm::Key::W, false);
    Frames(1);
    return std::pair{p, yaw};
  };
  // With rotation blocked, the two yaws could agree without showing that the turn is capped as
  // well.
  pc()->preventMouseRotation = false;
  auto [p40, yaw40] = run(0.04);
  auto [p500, yaw500] = run(0.5);
  EXPECT_NEAR(glm::distance(p40, p500), 0, 1e-4f);
  EXPECT_NEAR(yaw40, yaw500, 1e-4f);
  // The capped step is 3.5 x 1.5 x 0.04 x 9 = 1.89 units, of which the camera covers about 0.41,
  // or 0.77. An uncapped half second would put the target 23.6 units away.
  const float step = 3.5f * 1.5f * 0.04f * 9;
  EXPECT_NEAR(p500.z, step * Fraction(0.04f, 0.35f), 1e-4f);
  // Each run ends with an ordinary frame, so the step is back at 1/60 s and the cap has not stuck.
  EXPECT_NEAR(pc()->StepDeltaTime(), kDt, 1e-6f);
}

TEST_F(FreeCamTest, MouseTurnsByDeltaTimesDtTimesEighteen) {
  pc()->preventMouseRotation = false;
  Input::InjectMouseMove({300, 300}, {10, 4});  // window pixels: 4 down
  Frames(1);
  // 10 x 4.5 x 4 / 60 = 3 of yaw; the 4 pixels of pitch below give 1.2 in the same way.
  EXPECT_NEAR(pc()->m_TargetCameraState.yaw, 10 * kDt * 4.5f * 4, 1e-4f);
  EXPECT_NEAR(pc()->m_TargetCameraState.pitch, 4 * kDt * 4.5f * 4, 1e-4f) << "moving the mouse down looks down";
  EXPECT_NEAR(pc()->m_InterpolatingCameraState.yaw, pc()->m_TargetCameraState.yaw * Fraction(kDt, 0.31f), 1e-4f);
}

TEST_F(FreeCamTest, TheTargetStaysInsideTheBoxAndTheCameraAboveTheGround) {
  // At this boost one key alone moves the target 40 x 1.5 x 9 / 60 = 9 units a frame, so 240
  // frames are ample to reach limits 80 units away.
  pc()->boost = 40;
  float lowest = 1e9f;
  Key(qorm::Key::Q, true);
  Key(qorm::Key::A, true);
  Key(qorm::Key::S, true);
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    // Tracked on every frame, because the final pose would hide a brief dip below the ground
    // limit.
    lowest = std::min(lowest, camPos().y);
  }
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.y, 2);
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.x, -80);
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.z, -80);
  EXPECT_GE(lowest, 2.0f - 1e-4f);
  // The first three keys must come up before their opposites go down, or the two directions would
  // work against each other.
  Key(qorm::Key::Q, false);
  Key(qorm::Key::A, false);
  Key(qorm::Key::S, false);
  Key(qorm::Key::E, true);
  Key(qorm::Key::D, true);
  Key(qorm::Key::W, true);
  Frames(240);
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.y, 100);
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.x, 80);
  EXPECT_FLOAT_EQ(pc()->m_TargetCameraState.z, 80);
}

TEST_F(FreeCamTest, ScrollStepsTheSpeedLevelOnlyInPlayOutsideTheCampaign) {
  GameManager* gm = GameManager::Instance;
  ASSERT_TRUE(gm);
  struct Case {
    bool controls, campaign;
    float scroll;
    int expectedChange;
  } cases[] = {{true, false, 1, 1}, {true, false, -1, -1}, {false, false, 1, 0}, {true, true, 1, 0}};
  for (const Case& c : cases) {
    // Every case starts from 3 again, so changes do not add up: scrolling up gives 4 and down
    // gives 2.
    gm->ForceSetSpeedLevel(3);
    if (c.controls)
      pc()->LockCursor();
    else
      pc()->UnlockCursor();
    SetChallengeMode(c.campaign);
    Input::InjectMouseScroll({0, c.scroll});
    Frames(2);
    EXPECT_EQ(static_cast<int>(gm->curSpeedState), 3 + c.expectedChange)
        << c.controls << " " << c.campaign << " " << c.scroll;
  }
  // The last case leaves challenge mode on.
  SetChallengeMode(false);
}

TEST_F(FreeCamTest, UseFreeCamAndSwitchingToTheBody) {
  // Campaign: even UseFreeCam(false) keeps the free camera.
  SetChallengeMode(true);
  pc()->UseFreeCam(false);
  EXPECT_FALSE(pc()->usePhysicsBody);
  EXPECT_TRUE(rig.freeCam->activeSelf());
  SetChallengeMode(false);

  // Over the ground: the body lands 1 unit above it.
  rig.freeCam->transform().SetPosition({5, 30, 7});
  // The free camera's x and z carry over to the body, while its height is replaced by the ground's
  // plus 1: (5, 30, 7) becomes (5, 1, 7).
  pc()->SwitchToPhysBody();
  EXPECT_TRUE(rig.body->activeSelf());
  EXPECT_FALSE(rig.freeCam->activeSelf());
  EXPECT_NEAR(glm::distance(rig.body->transform().position(), glm::vec3(5, 1, 7)), 0, 1e-3f);

  // Over empty space (no ground within 80 units) the body stays where it was.
  pc()->SwitchToFreeCam();
  rig.freeCam->transform().SetPosition({5, 120, 7});
  pc()->SwitchToPhysBody();
  // The camera shares the body's x and z here, so height decides: staying put gives y 1, following
  // the camera would put it far higher.
  EXPECT_NEAR(glm::distance(rig.body->transform().position(), glm::vec3(5, 1, 7)), 0, 1e-3f);
  // Firing moves to the body's camera even when no ground was found to place the body on.
  EXPECT_EQ(pc()->getFireTransform(), &rig.bodyCam->transform());
}

// ---- the physics body ----

class BodyTest : public PlayerTest {
 protected:
  void SetUp() override {
    // Calls Build directly instead of the base SetUp; the asserts below hold this fixture to
    // starting play on the body.
    Build("desktop", false);
    // Set before play starts, because the body takes its place from the free camera when control
    // switches to it.
    rig.freeCam->transform().SetPosition({0, 10, 0});
    PreviewStarter::StartPlay();
    ASSERT_TRUE(pc()->usePhysicsBody);
    ASSERT_TRUE(rig.body->activeSelf());
    Rest();
  }
  Rigidbody* rb() const { return rig.bodyRigidbody; }
  // Stops the body and gives it a game second to settle, so tests begin from a grounded, resting
  // state.
  void Rest() {
    rb()->SetVelocity(glm::vec3(0));
    GameSeconds(1.0f);
  }
  void Step() {  // frames until one physics step has run
    const uint64_t steps = Time::fixedStepCount();
    // Frames and physics steps need not line up, so this watches the step counter; the limit of 20
    // frames keeps a stopped clock from hanging the test.
    for (int i = 0; i < 20 && Time::fixedStepCount() == steps; ++i) Frames(1);
  }
};

TEST_F(BodyTest, StandsOnTheGroundAndTheLimitsHoldIt) {
  EXPECT_TRUE(pc()->PlayerIsGrounded());
  EXPECT_NEAR(rig.body->transform().position().y, 0.8f, 0.15f);
  struct Case {
    glm::vec3 from, expected;
  } cases[] = {{{100, 50, -100}, {80, 50, -80}}, {{-100, 150, 100}, {-80, 100, 80}}};
  // Without this, gravity would add to the height that the cases compare.
  rb()->SetUseGravity(false);
  for (const Case& c : cases) {
    rig.body->transform().SetPosition(c.from);
    rb()->SetVelocity(glm::vec3(0));
    Frames(1);
    const glm::vec3 p = rig.body->transform().position();
    EXPECT_NEAR(p.x, c.expected.x, 0.05f);
    EXPECT_NEAR(p.y, c.expected.y, 0.05f);
    EXPECT_NEAR(p.z, c.expected.z, 0.05f);
  }
}

TEST_F(BodyTest, TheBodyTurnsWithYawAndItsCameraWithPitch) {
  SetPose(rig.body->transform().position(), 30, 20);
  // Zero input adds no turn, so the angles checked below come from the pose alone. The body takes
  // only yaw and stays upright; its camera inherits that yaw and adds the pitch.
  pc()->RotateCam(0, 0);
  EXPECT_NEAR(rig.body->transform().eulerAngles().y, 30, 1e-3f);
  EXPECT_NEAR(rig.body->transform().eulerAngles().x, 0, 1e-3f);
  EXPECT_NEAR(rig.bodyCam->transform().eulerAngles().x, 20, 1e-3f);
  EXPECT_NEAR(rig.bodyCam->transform().eulerAngles().y, 30, 1e-3f);
}

TEST_F(BodyTest, JumpPushesForOneFrameOnly) {
  Key(qorm::Key::Space, true);
  Frames(1);
  EXPECT_EQ(pc()->verticalMovement, 0) << "consumed by the movement step";
  // A force changes velocity only when physics steps, so the speed is read after one.
  Step();
  const float vy = rb()->velocity().y;
  // 6 x 100 N on 1.5 kg for one step.
  EXPECT_NEAR(vy, 600.0f * Time::fixedDeltaTime() / 1.5f, 0.6f);
  Key(qorm::Key::Space, false);
  Frames(1);
  Step();
  EXPECT_LT(rb()->velocity().y, vy) << "no second push while the key stays";
}

TEST_F(BodyTest, GroundDampingTakesHorizontalSpeed) {
  // Dumping is called directly below with no frame in between, so every case uses this same dt.
  const float dt = Time::deltaTime();
  ASSERT_GT(dt, 0);
  struct Case {
    glm::vec3 v;
    bool exploding;
    bool damped;
  } cases[] = {{{5, 0.5f, 3}, false, true}, {{0.1f, 0, 0.1f}, false, false}, {{5, 0, 3}, true, false}};
  for (const Case& c : cases) {
    rb()->SetVelocity(c.v);
    pc()->exploding = c.exploding;
    pc()->Dumping();
    // Height speed is untouched. At dt 1/60 the factor is 5 / 60, so (5, 0.5, 3) becomes about
    // (4.58, 0.5, 2.75).
    const glm::vec3 expected = c.damped ? c.v - glm::vec3(c.v.x, 0, c.v.z) * dt * 0.5f * 10.0f : c.v;
    const glm::vec3 v = rb()->velocity();
    EXPECT_NEAR(glm::distance(v, expected), 0, 1e-4f) << c.v.x << " " << c.exploding;
  }
  pc()->exploding = false;
  // In the air nothing is damped.
  rb()->SetUseGravity(false);
  rig.body->transform().SetPosition({0, 20, 0});
  Frames(1);
  rb()->SetVelocity({5, 0, 3});
  pc()->Dumping();
  EXPECT_NEAR(glm::distance(rb()->velocity(), glm::vec3(5, 0, 3)), 0, 1e-4f);
}

TEST_F(BodyTest, ExplosionPushUsesATenthOfForceOverTheStep) {
  // With gravity off and the body in the air, the push is the only thing that changes its
  // velocity.
  rb()->SetUseGravity(false);
  rig.body->transform().SetPosition({0, 20, 0});
  Step();
  rb()->SetVelocity(glm::vec3(0));
  pc()->StartExploding({0, 20, -3}, 30, 10);
  EXPECT_TRUE(pc()->exploding);
  EXPECT_FLOAT_EQ(pc()->explosionStartTime, Time::time());
  Step();
  // Closest point (0, 20, -0.4): 2.6 from the centre; strength 3 / step x (1 - 0.26); dv = F dt / m.
  const glm::vec3 v = rb()->velocity();
  // The force is divided by the step length and then applied for one step, so the step cancels
  // out: 0.74 x 3 / 1.5 = 1.48 whatever its length.
  EXPECT_NEAR(glm::length(v), 0.74f * 3 / 1.5f, 0.08f);
  EXPECT_GT(v.z, 0);
  EXPECT_GT(v.y, 0) << "the upward modifier lifts";
}

TEST_F(BodyTest, ExplodingEndsOnlyOnTheGroundAfterTheCheck) {
  pc()->StartExploding({0, 0, -50}, 0, 1);  // no push, just the state
  GameSeconds(0.9f);
  EXPECT_TRUE(pc()->exploding) << "the first check is 1 game second after";
  // Brings the total to 1.1 game seconds, just past the first check.
  GameSeconds(0.2f);
  EXPECT_FALSE(pc()->exploding) << "grounded and past 0.7 s";

  rb()->SetUseGravity(false);
  rig.body->transform().SetPosition({0, 20, 0});
  Frames(1);
  pc()->StartExploding({0, 0, -50}, 0, 1);
  // Far beyond both the 0.7 s minimum and the first check, so only the missing ground keeps the
  // state on.
  GameSeconds(3.5f);
  EXPECT_TRUE(pc()->exploding) << "still in the air";
}

TEST_F(BodyTest, KeyboardForceIsDividedBySpeedAndSetsTheInputFrame) {
  Key(qorm::Key::W, true);
  Frames(1);
  EXPECT_FALSE(pc()->inputFrame) << "cleared after the frame's damping decision";
  GameSeconds(2);
  const float speed = glm::length(rb()->velocity());
  EXPECT_GT(speed, 1.5f) << "walks forward";
  EXPECT_GT(rb()->velocity().z, 0);
  EXPECT_LT(speed, 40.0f) << "the force falls off with speed";
  Key(qorm::Key::W, false);
  GameSeconds(2);
  // Ground damping takes about a twelfth of the horizontal speed per 1/60 s frame, so two seconds
  // are enough even from the upper limit above.
  EXPECT_LT(glm::length(rb()->velocity()), 0.5f) << "damped on the ground without input";
}

TEST_F(PlayerTest, SensitivityCurveKeysAndTangents) {
  const SensitivityCurve& c = pc()->mouseSensitivityCurve;
  EXPECT_FLOAT_EQ(c.Evaluate(0), 0.75f);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 1);
  // A straight line between the two keys would give 0.825 here, so a value above 1 has to come
  // from the tangents.
  EXPECT_GT(c.Evaluate(0.3f), 1) << "the out-tangent of 5 overshoots";
}

}  // namespace
}  // namespace qorm::testing
