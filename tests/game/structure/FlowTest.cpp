// Time speed levels, freeze, physics step and interpolation switching.
#include "StructureFixture.h"
#include "engine/time/Time.h"

namespace qorm::testing {

// Whole numbers lose their decimals and all other values keep exactly two, so 1.0 gives "1" while
// 2.5 gives "2.50".
TEST(GameManagerText, RoundFloat) {
  struct Case { float v; const char* text; } cases[] = {
      {0.601f, "0.60"}, {1.0f, "1"}, {0.303f, "0.30"}, {0.451f, "0.45"}, {0.75f, "0.75"}, {2.5f, "2.50"}};
  for (auto& c : cases) EXPECT_EQ(GameManager::RoundFloat(c.v), c.text) << c.v;
}

TEST_F(StructureTest, SpeedLevelsClampAtBothEnds) {
  // The level is written directly and no scale is applied yet. The clamped call must therefore set
  // the scale itself: stepping down from 1 stays at 1 but still applies 0.303.
  gm()->curSpeedState = 1;
  gm()->ChangeSpeedLevel(false);
  EXPECT_EQ(gm()->curSpeedState, 1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.303f);
  gm()->curSpeedState = 5;
  gm()->ChangeSpeedLevel(true);
  EXPECT_EQ(gm()->curSpeedState, 5);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  // The physics step follows the time scale.
  EXPECT_NEAR(Time::fixedDeltaTime(), 1.0f * gm()->PhysicsTimeStep, 1e-6);
  gm()->ChangeSpeedLevel(false);
  EXPECT_EQ(gm()->curSpeedState, 4);
  EXPECT_NEAR(Time::fixedDeltaTime(), 0.75f * gm()->PhysicsTimeStep, 1e-6);
}

TEST_F(StructureTest, FreezeAndForcedLevels) {
  const float step = Time::fixedDeltaTime();
  gm()->SwitchFreezeTime();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(Time::fixedDeltaTime(), step);  // freezing never sets a zero step
  const uint8_t level = gm()->curSpeedState;
  // While time is frozen, a speed change is used up by the unfreezing, so the level stays and the
  // scale returns to curTimeSpeed.
  gm()->ChangeSpeedLevel(true);  // only unfreezes
  EXPECT_FALSE(gm()->timeFreeze);
  EXPECT_EQ(gm()->curSpeedState, level);
  EXPECT_FLOAT_EQ(Time::timeScale(), gm()->curTimeSpeed);

  const float scale = Time::timeScale();
  // Out-of-range levels are pulled to 1 or 5. Only the level number changes here, and the running
  // time scale keeps the value saved above.
  gm()->ForceSetSpeedLevel(0);
  EXPECT_EQ(gm()->curSpeedState, 1);
  gm()->ForceSetSpeedLevel(9);
  EXPECT_EQ(gm()->curSpeedState, 5);
  EXPECT_FLOAT_EQ(Time::timeScale(), scale);
}

TEST_F(StructureTest, SliderTargetsAndSmoothTransition) {
  // A slider value close to a level snaps to it, as 0.97 does to 1.0 and 0.32 to 0.303, while 0.5
  // is kept as it is.
  struct Case { float slider, target; } cases[] = {{0.97f, 1.0f}, {0.32f, 0.303f}, {0.5f, 0.5f}};
  for (auto& c : cases) {
    const uint8_t level = gm()->curSpeedState;
    gm()->UpdateTimeSpeedSlider(c.slider);
    // The target is set at once, but the real time scale only glides there through timeChanger, so
    // it is checked after the frames below.
    EXPECT_FLOAT_EQ(gm()->curTimeSpeed, c.target);
    EXPECT_EQ(gm()->curSpeedState, level);
    // About 2.6 s of real time at the default step.
    for (int i = 0; i < 60 * 3; ++i) scene.Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.target);
    EXPECT_FALSE(gm()->timeChanger.IsRunning());
  }
}

TEST_F(StructureTest, PhysicsQualitySwitchesInterpolationOnCrossing) {
  gm()->SetPhysicsQuality(100);
  gm()->UpdatePhysicsTime();
  EXPECT_FALSE(GameManager::Interpolate);
  // Lower quality means a longer step. Interpolation comes on at 0.0583 s and is off again at 0.05
  // s, so the switching point lies between the two.
  gm()->SetPhysicsQuality(60);  // 0.0583 s
  EXPECT_NEAR(gm()->PhysicsTimeStep, 100.0f / 60 * 0.035f, 1e-6);
  gm()->UpdatePhysicsTime();
  EXPECT_TRUE(GameManager::Interpolate);
  gm()->SetPhysicsQuality(70);  // 0.05 s
  gm()->UpdatePhysicsTime();
  EXPECT_FALSE(GameManager::Interpolate);
}

TEST_F(StructureTest, GravitySetsThePhysicsWorld) {
  gm()->SetGravity(4.5f);
  EXPECT_FLOAT_EQ(Physics::gravity().y, -4.5f);
}

}  // namespace qorm::testing
