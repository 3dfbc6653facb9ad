// The play screen driven like a player: clicks and keys through the real devices and UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/scenarios/ScenarioRun.h"

namespace qorm::testing {
namespace {

using nlohmann::json;

std::string Text(const json& snapshot, const char* widget) {
  const json* w = FindWidget(snapshot, widget);
  return w ? w->value("text", std::string()) : std::string("<none>");
}
// Looks for an exact name in the snapshot's list of containers on screen.
bool OnScreen(const json& snapshot, const char* container) {
  const json& s = snapshot["screen"];
  return std::find(s.begin(), s.end(), container) != s.end();
}

// The scenario plays once from start to end and leaves named snapshots. The checks afterwards
// compare those snapshots, so they depend on the names and step order in the scenario file.
TEST(HudScenario, SlidersFreezeAndTheControlsPanelWorkWithTheMouseAndKeys) {
  // The hidden panel is remembered: start from a fresh profile.
  std::filesystem::remove_all(std::string(QORM_TEST_OUT) + "/scenario-hud-time-profile");
  ScenarioRun r = RunScenario("hud-time", "hud_time_controls.json");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  EXPECT_FALSE(s["gravity"]["pointer_locked"]) << "Escape frees the pointer";
  // Must stop the test on failure, because the next line dereferences the same lookup.
  ASSERT_NE(FindWidget(s["gravity"], "SetGravity()"), nullptr);
  EXPECT_NEAR((*FindWidget(s["gravity"], "SetGravity()"))["value"].get<double>(), 10.0, 0.3) << "the middle of 0..20";
  EXPECT_TRUE(s["frozen"]["time_frozen"]);
  EXPECT_EQ(s["frozen"]["time_scale"], 0.0);
  // Compared with the level at the start and not a fixed number, so a different default speed does
  // not break the check.
  EXPECT_EQ(s["faster"]["speed_level"], s["start"]["speed_level"].get<int>() + 1);
  EXPECT_NEAR(s["slider"]["time_scale"].get<double>(), 0.65, 0.02) << "the slider's middle, after the smooth change";
  EXPECT_NE(FindWidget(s["slider"], "ToggleControls()"), nullptr);
  // Hiding must swap the two buttons: the one that hides the panel disappears and the one that
  // brings it back appears.
  EXPECT_EQ(FindWidget(s["hidden"], "ToggleControls()"), nullptr) << "H hides the controls panel";
  EXPECT_NE(FindWidget(s["hidden"], "ShowControls()"), nullptr);
  EXPECT_TRUE(s["hidden"]["prefs"].contains("HudControlsHidden"));
}

TEST(HudScenario, PhonePanelsChangeTimeSpeedFreezeTheDelayAndTheWeaponByTouch) {
  // Landscape and portrait run the same script, so the panels must be reachable by touch in both
  // layouts.
  for (const char* size : {"2400x1080", "1080x2400"}) {
    SCOPED_TRACE(size);
    // The size is part of the run's name, which keeps the two runs apart.
    ScenarioRun r = RunScenario(std::string("hud-touch-") + size, "hud_touch_panels.json",
                                std::string("--platform android --size ") + size);
    ASSERT_EQ(r.status, 0) << r.output;
    const json& s = r.report["snapshots"];
    EXPECT_FALSE(OnScreen(s["start"], "Time Speed Panel"));
    EXPECT_TRUE(OnScreen(s["start"], "Time Speed Button"));
    EXPECT_TRUE(OnScreen(s["speed_open"], "Time Speed Panel"));
    EXPECT_TRUE(s["frozen"]["time_frozen"]);
    EXPECT_FALSE(OnScreen(s["closed"], "Time Speed Panel"));
    EXPECT_TRUE(OnScreen(s["closed"], "Time Speed Button")) << "the buttons come back when the panel closes";
    EXPECT_TRUE(OnScreen(s["timer_open"], "Timer Panel"));
    const std::string delay = Text(s["timer_open"], "_timerT");
    EXPECT_TRUE(delay != "<none>" && delay != "0s") << "+ in the timer panel raises the delay: " << delay;
    EXPECT_NE(Text(s["next_weapon"], "weaponNameT"), Text(s["timer_open"], "weaponNameT"));
  }
}

}  // namespace
}  // namespace qorm::testing
