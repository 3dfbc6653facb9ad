// The on-screen log line, the count-up label and the slider label on real components.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/records/RunningText.h"
#include "game/records/SliderLabel.h"
#include "game/records/UserLogger.h"

namespace qorm {
namespace {

class RecordsTest : public ::testing::Test {
 protected:
  // Runs whole frames until the given time has passed on the unscaled clock, so it also works at
  // time scale 0. The small allowance keeps rounding in the summed frame times from adding one
  // frame too many: 1 second should be 60 frames, not 61.
  void RealSeconds(double s) {
    const double end = Time::unscaledTimeAsDouble() + s - 1e-6;
    while (Time::unscaledTimeAsDouble() < end) scene.Frame(1.0 / 60);
  }
  Scene scene;
};

TEST_F(RecordsTest, ANewMessageReplacesTheOldAndGetsItsFullTime) {
  UserLogger* log = UserLogger::Build(scene);
  ASSERT_EQ(UserLogger::Instance, log);
  GameObject* panel = log->logCanvas.Get();
  EXPECT_FALSE(panel->activeSelf());
  Time::SetTimeScale(0);  // the log runs on real time, paused or not
  log->LogMessage("first", 2);
  EXPECT_TRUE(panel->activeSelf());
  RealSeconds(1);
  log->LogMessage("second", 2);
  EXPECT_EQ(log->logT->text(), "second");
  // This is 2.9 s after the first message, whose own 2 s are long over. The panel would be closed
  // here if the first message's timer were still running.
  RealSeconds(1.9);
  EXPECT_TRUE(panel->activeSelf()) << "2 full seconds from the second call";
  RealSeconds(0.2);
  EXPECT_FALSE(panel->activeSelf());
  // The time scale is global, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
}

TEST_F(RecordsTest, WhiteLastsUntilTheNextNormalMessage) {
  UserLogger* log = UserLogger::Build(scene);
  const glm::vec4 normal = log->startColor;
  // If the normal colour were white too, the checks below could not tell the two apart.
  ASSERT_NE(normal, glm::vec4(1));
  log->LogMessageWhite("white", 1);
  EXPECT_EQ(log->logT->color, glm::vec4(1));
  RealSeconds(1.5);
  EXPECT_EQ(log->logT->color, glm::vec4(1)) << "stays white after it ends";
  log->LogMessage("normal", 1);
  EXPECT_EQ(log->logT->color, normal);
}

TEST_F(RecordsTest, RunTextCountsUpFastThenSlowAndEndsExact) {
  GameObject* go = UI::CreateObject("Result");
  auto* label = go->AddComponent<RichLabel>();
  auto* run = go->AddComponent<RunningText>();
  run->_isPercent = true;
  scene.Frame(1.0 / 60);
  EXPECT_EQ(run->_text.Get(), label) << "the label on the same object";
  run->RunText(0.578f);
  RealSeconds(0.275);  // a quarter of 1.1 s: sqrt(0.25) = half way
  // Frames are whole, so the wait ends at the 17th, 0.283 s in: sqrt(0.283 / 1.1) x 57.8 is about
  // 29.3, which the tolerance allows for. stof stops at the percent sign.
  const float shown = std::stof(label->text());
  EXPECT_NEAR(shown, 28.9f, 1.2f);
  RealSeconds(1.0);
  EXPECT_EQ(label->text(), "57.8%");
  EXPECT_FALSE(run->running.IsRunning());
}

TEST_F(RecordsTest, RoundFloatCutsToTenths) {
  auto* run = scene.CreateObject("R")->AddComponent<RunningText>();
  struct Case {
    float v;
    bool percent;
    const char* text;
  } cases[] = {{57.86f, false, "57.8"}, {100, true, "100.0%"}, {0.05f, false, "0.0"}, {9.99f, true, "9.9%"}};
  for (const Case& c : cases) {
    run->_isPercent = c.percent;
    EXPECT_EQ(run->RoundFloat(c.v), c.text) << c.v;
  }
}

TEST_F(RecordsTest, SliderLabelShowsTheScaledWholeNumber) {
  GameObject* go = UI::CreateObject("Slider");
  // The object stays inactive until the label and the multiplier are set, so it is switched on
  // fully wired.
  go->SetActive(false);
  auto* slider = go->AddComponent<Slider>();
  auto* label = UI::CreateObject("Value")->AddComponent<RichLabel>();
  auto* sl = go->AddComponent<SliderLabel>();
  sl->_labelT = label;
  sl->_multLabel = 10;
  go->SetActive(true);
  slider->SetValue(0.7f);
  EXPECT_EQ(label->text(), "7");
  slider->SetValue(0.25f);
  // 0.25 x 10 is 2.5 and is shown as 2, not 3.
  EXPECT_EQ(label->text(), "2");
  sl->_multLabel = 100;
  // Nothing moves the slider after the multiplier changes, so the new text can only come from this
  // frame.
  scene.Frame(1.0 / 60);
  EXPECT_EQ(label->text(), "25") << "the first frame shows the current value";
}

}  // namespace
}  // namespace qorm
