// Particle simulation, headless: emission, lifetimes, multipliers and curves.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"

namespace qorm {
namespace {

// Makes a system that emits nothing by itself, so every particle a test counts comes from what
// that test sets up. Particles live for 1 second unless the test changes it.
ParticleSystem* MakeSystem(Scene& scene) {
  auto* ps = scene.CreateObject("ps")->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->startLifetime = {1.0f};
  ps->rateOverTime = 0;
  return ps;
}

TEST(ParticleSystem, EmitAddsUpToTheCapAndLifetimeRemovesThem) {
  Scene scene;
  auto* ps = MakeSystem(scene);
  ps->maxParticles = 50;
  ps->Emit(30);
  EXPECT_EQ(ps->particleCount(), 30);
  // 30 + 30 would be 60, and the cap cuts it to 50.
  ps->Emit(30);
  EXPECT_EQ(ps->particleCount(), 50);
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 50);
  // The total is now 1.1 s, past the 1 s lifetime.
  ps->Simulate(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, EmissionFollowsRateTimesMultiplierAndSimulationSpeed) {
  struct Case {
    float rate, multiplier, simSpeed, seconds;
    int expected;
  } cases[] = {
      {100, 1, 1, 0.5f, 50},
      {100, 0.5f, 1, 0.5f, 25},
      {100, 1, 2, 0.25f, 50},  // twice the speed: half a second of particle time
      {100, 0, 1, 0.5f, 0},
  };
  for (const Case& c : cases) {
    Scene scene;
    auto* ps = MakeSystem(scene);
    // No particle dies during the run, so the live count equals the number emitted.
    ps->startLifetime = {100.0f};
    ps->rateOverTime = c.rate;
    ps->rateOverTimeMultiplier = c.multiplier;
    ps->simulationSpeed = c.simSpeed;
    ps->Play();
    // Adding 0.5 before the cast rounds to the nearest frame instead of truncating: 0.5 s gives 50
    // frames and 0.25 s gives 25.
    const int frames = int(c.seconds * 100 + 0.5f);
    // With the cap at 1 s, none of the 0.01 s frames is shortened, so the emitted time adds up to
    // the case's seconds.
    Time::SetMaximumDeltaTime(1.0f);
    for (int i = 0; i < frames; ++i) scene.Frame(0.01);
    EXPECT_NEAR(ps->particleCount(), c.expected, 1) << "rate " << c.rate << " x" << c.multiplier << " speed " << c.simSpeed;
  }
}

TEST(ParticleSystem, StartLifetimeMultiplierAndGravity) {
  Scene scene;
  auto* ps = MakeSystem(scene);
  ps->startLifetimeMultiplier = 3.0f;
  // With no start speed, the velocity checked below comes from gravity alone, about -9.8 after one
  // second.
  ps->startSpeed = {0.0f};
  ps->gravityModifier = 1.0f;
  ps->Emit(1);
  ps->Simulate(1.0f);
  ASSERT_EQ(ps->particleCount(), 1) << "lifetime 1 x 3 outlives one second";
  EXPECT_LT(ps->particles()[0].velocity.y, -9.0f);
  // 1.0 + 2.1 = 3.1 s, just past the tripled lifetime of 3 s.
  ps->Simulate(2.1f);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, NonLoopingStopsAfterDurationAndLoweredQualityHalvesCounts) {
  Scene scene;
  auto* ps = MakeSystem(scene);
  ps->looping = false;
  ps->duration = 0.2f;
  ps->rateOverTime = 100;
  ps->startLifetime = {0.1f};
  ps->Play();
  // 5 x 0.05 = 0.25 s passes the 0.2 s duration, which ends emission. The next 0.25 s outlasts the
  // 0.1 s lifetime of the last particles, and only then is the system no longer alive.
  for (int i = 0; i < 5; ++i) ps->Simulate(0.05f);
  EXPECT_FALSE(ps->isEmitting());
  for (int i = 0; i < 5; ++i) ps->Simulate(0.05f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  ParticleSystem::SetQualityScale(0.5f);
  ps->Emit(40);
  EXPECT_EQ(ps->particleCount(), 20);
  // The scale is static and would halve the counts in later tests.
  ParticleSystem::SetQualityScale(1.0f);
}

TEST(ParticleSystem, BurstsFireOncePerLoop) {
  Scene scene;
  auto* ps = MakeSystem(scene);
  ps->startLifetime = {100.0f};
  ps->duration = 1.0f;
  ps->bursts = {{0.0f, 10}, {0.5f, 5}};
  ps->Play();
  // The rate is 0, so bursts are the only source: 10 at 0 s and 5 at 0.5 s make 15. Stopping 0.1 s
  // short of the loop's end keeps rounding in the summed steps from starting the next loop early.
  for (int i = 0; i < 9; ++i) ps->Simulate(0.1f);  // 0.9 s
  EXPECT_EQ(ps->particleCount(), 15);
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);  // 1.9 s: the second loop's bursts too
  EXPECT_EQ(ps->particleCount(), 30);
}

TEST(ParticleCurves, EvaluateLinearlyBetweenKeys) {
  // 0.25 is halfway from 1 to 3 and gives 2; 0.75 is halfway from 3 to 0 and gives 1.5. Times
  // outside the keys take the nearest end value, and a curve without keys gives 1.
  Curve c{{{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}}};
  EXPECT_FLOAT_EQ(c.Evaluate(-1.0f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 2.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.75f), 1.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(Curve{}.Evaluate(0.3f), 1.0f);
  Gradient g;
  g.keys = {{0.0f, glm::vec4(0)}, {1.0f, glm::vec4(1, 0.5f, 0, 1)}};
  EXPECT_EQ(g.Evaluate(0.5f), glm::vec4(0.5f, 0.25f, 0, 0.5f));
}

TEST(ParticleSystem, CopiesCarrySettingsAndStartUnregistered) {
  Scene scene;
  GameObject* src = scene.CreateObject("fx");
  auto* ps = src->AddComponent<ParticleSystem>();
  ps->rateOverTime = 42;
  // An inactive system leaves the static list, so after the copy is activated the list must hold
  // the copy alone.
  src->SetActive(false);
  EXPECT_TRUE(ParticleSystem::all().empty());
  GameObject* copy = scene.Instantiate(src, nullptr, true);
  copy->SetActive(true);
  auto* cps = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(cps, nullptr);
  EXPECT_EQ(cps->rateOverTime, 42);
  ASSERT_EQ(ParticleSystem::all().size(), 1u);
  EXPECT_EQ(ParticleSystem::all()[0], cps);
  scene.DestroyImmediate(copy);
  EXPECT_TRUE(ParticleSystem::all().empty());
}

}  // namespace
}  // namespace qorm
