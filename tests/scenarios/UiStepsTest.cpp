// The scenario runner's input steps drive the whole game through its real devices and UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include <filesystem>

#include "engine/prefs/Prefs.h"
#include "tests/scenarios/ScenarioRun.h"

namespace qorm::testing {
namespace {

using nlohmann::json;

// A missing label gives "?", which differs from any speed level the tests compare with, so it
// shows up as a failed comparison instead of an exception.
std::string Label(const json& snapshot, const char* name) { return snapshot["labels"].value(name, std::string("?")); }

TEST(UiSteps, ClickPressesARealHudButton) {
  // Phones keep a free pointer, so the pause button on the touch controls takes the click.
  ScenarioRun r = RunScenario("click-pause", "click_pause_button.json", "--platform android --size 2400x1080");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& before = r.report["snapshots"]["before"];
  const json& after = r.report["snapshots"]["after"];
  // The null check has to stop the test here, because the next line dereferences the same lookup.
  ASSERT_NE(FindWidget(before, "PauseMenu()"), nullptr);
  EXPECT_EQ((*FindWidget(before, "PauseMenu()"))["kind"], "Button");
  EXPECT_FALSE(before["time_frozen"]);
  EXPECT_TRUE(after["time_frozen"]);
  EXPECT_EQ(Label(after, "speedLvlT"), "0");
  // Every snapshot carries the screen, the widgets and the stored settings.
  for (const json* s : std::initializer_list<const json*>{&before, &after, &r.report}) {
    // The final report has the same top-level keys as a snapshot, which is why one loop can check
    // all three.
    EXPECT_TRUE((*s)["screen"].is_array());
    EXPECT_TRUE((*s)["prefs"].contains("GameV_0.2"));
    EXPECT_EQ((*s)["screen_size"], json::array({2400, 1080}));
  }
}

TEST(UiSteps, AButtonInAPanelJustOpenedTakesTheClick) {
  // The time-speed panel is still sliding in when the next click aims at its + button.
  ScenarioRun r = RunScenario("click-speed", "click_time_speed_panel.json", "--platform android --size 2400x1080");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  // The check is relative to the level before the click, so it holds for any starting level and
  // still demands exactly one press.
  EXPECT_EQ(s["after"]["speed_level"].get<int>(), s["before"]["speed_level"].get<int>() + 1);
  EXPECT_NE(std::find(s["after"]["screen"].begin(), s["after"]["screen"].end(), "Time Speed Panel"),
            s["after"]["screen"].end());
}

TEST(UiSteps, AClickAtAPointOfASliderSetsItThere) {
  ScenarioRun r = RunScenario("click-slider", "click_slider_at.json", "--platform android --size 2400x1080");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  const json* low = FindWidget(s["left"], "UpdateTimeSpeedSlider()");
  const json* high = FindWidget(s["right"], "UpdateTimeSpeedSlider()");
  ASSERT_TRUE(low && high);
  // The slider's own value and the game's time scale are compared separately, so a knob that moves
  // without changing the speed of time fails the second check. Only the order of left and right
  // matters, not exact values.
  EXPECT_LT((*low)["value"].get<double>(), (*high)["value"].get<double>());
  EXPECT_LT(s["left"]["time_scale"].get<double>(), s["right"]["time_scale"].get<double>());
}

TEST(UiSteps, KeyStepGoesThroughTheKeyboard) {
  // F freezes time: the speed level shown drops to 0 and comes back on the second press.
  ScenarioRun r = RunScenario("key-freeze", "key_freeze.json");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  const std::string level = Label(s["before"], "speedLvlT");
  // The starting level must not be "0", or the frozen check below would pass even if the key did
  // nothing.
  EXPECT_NE(level, "0");
  EXPECT_EQ(Label(s["frozen"], "speedLvlT"), "0");
  EXPECT_EQ(s["frozen"]["time_scale"], 0.0);
  EXPECT_EQ(Label(s["thawed"], "speedLvlT"), level);
  EXPECT_GT(s["thawed"]["time_scale"].get<double>(), 0.0);
}

TEST(UiSteps, UnknownWidgetStopsTheRunNamingTheVisibleOnes) {
  ScenarioRun r = RunScenario("click-unknown", "click_unknown_widget.json");
  EXPECT_EQ(r.status, 1);
  const std::string error = r.report.value("error", "");
  // Steps are counted from 1 in the message, and the failing step is quoted as compact JSON, so
  // the expected text has no spaces inside the braces.
  EXPECT_NE(error.find("step 2 {\"click\":\"NoSuchWidget()\"}"), std::string::npos) << error;
  EXPECT_NE(error.find("visible widgets: "), std::string::npos) << error;
  EXPECT_NE(error.find("Increase"), std::string::npos) << error;
  // The "never" snapshot must be absent, which shows that no later step ran after the failing one.
  EXPECT_FALSE(r.report["snapshots"].contains("never"));
}

TEST(UiSteps, TheReportListsEveryStoredSettingWithItsValue) {
  // This must be the same path RunScenario builds from the name "prefs": the output folder,
  // "/scenario-", the name, then "-profile". If either side changes alone, the game starts from a
  // profile without these settings.
  const std::string profile = std::string(QORM_TEST_OUT) + "/scenario-prefs-profile";
  std::filesystem::remove_all(profile);
  {
    // The inner block destroys the store before the game process opens the same profile.
    auto store = PrefsStore::Open(PrefsStore::DefaultPath(profile));
    store->SetFloat("SomeGravity", 9.81f);
    store->SetInt("MoneyBalance", 250);
    store->SetString("AcceptedEULA", "");
  }
  ScenarioRun r = RunScenario("prefs", WriteScenario("prefs", json{{"steps", json::array()}}));
  ASSERT_EQ(r.status, 0) << r.output;
  const json& prefs = r.report["prefs"];
  // The stored float 9.81f widened to double is about 9.8100004, which is not equal to 9.81. The
  // check therefore passes only if the report writes the short decimal form.
  EXPECT_EQ(prefs["SomeGravity"], 9.81);
  EXPECT_EQ(prefs["MoneyBalance"], 250);
  // A setting holding an empty string must still be listed, not dropped as if it were unset.
  EXPECT_EQ(prefs["AcceptedEULA"], "");
  EXPECT_TRUE(prefs.contains("GameV_0.2"));  // written by the game at start
}

TEST(UiSteps, BadInputStepsAreRefusedBeforeTheRun) {
  // Each entry breaks one rule: an unknown key, an empty click target, a pointer with one
  // coordinate, an unsupported button, a button on a click by name, an "at" fraction above 1, and
  // "at" combined with a raw pointer position.
  for (const char* step : {R"({"key": "NoSuchKey"})", R"({"click": ""})", R"({"pointer": [1]})",
                           R"({"pointer": [10, 10], "button": "middle"})", R"({"click": "Play", "button": "left"})",
                           R"({"click": "Play", "at": [0.5, 1.5]})", R"({"pointer": [1, 1], "at": [0.5, 0.5]})"}) {
    const std::string path = WriteScenario("bad-step", json{{"steps", json::array({json::parse(step)})}});
    ScenarioRun r = RunScenario("bad-step", path);
    EXPECT_EQ(r.status, 1) << step;
    // The message is looked for in the captured console output, which includes stderr, rather than
    // in the report. Each scenario holds a single step, so the number is always 1.
    EXPECT_NE(r.output.find("step 1"), std::string::npos) << step << "\n" << r.output;
  }
}

TEST(UiSteps, LockedPointerClicksNothingInTheUi) {
  // On desktop play locks the pointer. Put it (frozen) over the timer's + button and click:
  // the shot goes to the aim and no widget changes.
  ScenarioRun look = RunScenario("locked-look", WriteScenario("locked-look", json{{"map", "maps/test.json"}, {"steps", json::array()}}));
  ASSERT_EQ(look.status, 0) << look.output;
  ASSERT_TRUE(look.report["pointer_locked"]);
  const json* plus = FindWidget(look.report, "Increase");
  ASSERT_NE(plus, nullptr);
  const json& rect = (*plus)["rect"];
  // The rect is x, y, width, height, and this takes its centre: [100, 40, 30, 20] would give x =
  // 100 + 15 = 115 and y = 40 + 10 = 50.
  const int x = rect[0].get<int>() + rect[2].get<int>() / 2, y = rect[1].get<int>() + rect[3].get<int>() / 2;
  const json scenario = {{"map", "maps/test.json"},
                         {"steps",
                          {{{"wait_frames", 2}},
                           {{"snapshot", "before"}},
                           {{"pointer", {x, y}}, {"button", "left"}},
                           {{"snapshot", "after"}}}}};
  ScenarioRun r = RunScenario("locked-click", WriteScenario("locked-click", scenario));
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  EXPECT_TRUE(s["after"]["pointer_locked"]);
  // The whole widget arrays are compared, so a change to any widget's text, value or position
  // fails, not just one to the timer.
  EXPECT_EQ(s["before"]["widgets"], s["after"]["widgets"]);
  // One recorded shot proves the click did reach the game; without this check, a click that was
  // simply lost would pass too.
  EXPECT_EQ(r.report["shots"], 1);
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& path) {
  // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its first
  // chunk, so the width is at byte 16 and the height at byte 20. Both are big-endian: the bytes 00
  // 00 03 84 give 3 * 256 + 132 = 900.
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  // A file that is missing or shorter than 24 bytes gives {0, 0}, which cannot equal a real image
  // size.
  if (!in) return {0, 0};
  auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
  return {be(16), be(20)};
}

TEST(UiSteps, AResizeIsSeenByTheUiAndTheRendererInTheSameFrame) {
  // With a window (the screenshot needs one) and without one (the resize arrives as its event).
  for (const bool window : {true, false}) {
    const std::string png = std::string(QORM_TEST_OUT) + "/resize.png";
    // An old image is removed first, so a screenshot left by an earlier run cannot satisfy the
    // size check at the end.
    std::remove(png.c_str());
    ScenarioRun r = RunScenario("resize", "resize.json", window ? "--screenshot " + png : "");
    ASSERT_EQ(r.status, 0) << r.output;
    const json& before = r.report["snapshots"]["before"];
    const json& after = r.report["snapshots"]["resized"];
    const json size = json::array({900, 700});
    EXPECT_EQ(before["screen_size"], json::array({1280, 720}));
    // Exactly one frame may pass between the two snapshots, so a part that picks up the new size a
    // frame late is caught by the checks below.
    EXPECT_EQ(after["frames"].get<long>(), before["frames"].get<long>() + 1) << "the event's own frame";
    EXPECT_EQ(after["screen_size"], size) << window;
    for (const char* part : {"input", "camera"}) EXPECT_EQ(after["screen_sizes"][part], size) << part << window;
    // The window size is reported only when there is a window, so the key must be absent in the
    // pass without one.
    EXPECT_EQ(after["screen_sizes"].contains("window"), window);
    if (window) { EXPECT_EQ(after["screen_sizes"]["window"], size); }
    // Laid out for the new size: the time panel keeps to the new right edge.
    const json* time = FindWidget(after, "Time");
    ASSERT_NE(time, nullptr);
    const int right = (*time)["rect"][0].get<int>() + (*time)["rect"][2].get<int>();
    // The two bounds put the panel's right edge in 851 to 900. The upper one rejects a panel still
    // placed at the right of the 1280-wide layout, the lower one a panel that has come away from
    // the new edge.
    EXPECT_LE(right, 900);
    EXPECT_GT(right, 850);
    if (window) { EXPECT_EQ(PngSize(png), std::make_pair(900, 700)); }
  }
}

}  // namespace
}  // namespace qorm::testing
