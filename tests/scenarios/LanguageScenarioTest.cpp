// The whole game in each language, and with each publisher SDK, as the report shows it.
#include <gtest/gtest.h>

#include "tests/scenarios/ScenarioRun.h"

namespace qorm::testing {
namespace {

using nlohmann::json;

// The text of the first visible widget whose text contains `needle`, or "".
std::string WidgetWith(const json& snapshot, const std::string& needle) {
  // The empty-array default lets a snapshot without widgets fall through to "", so a caller's
  // comparison fails with a readable mismatch.
  for (const auto& w : snapshot.value("widgets", json::array()))
    if (w.value("text", "").find(needle) != std::string::npos) return w.value("text", "");
  return "";
}

TEST(LanguageScenario, TheGameStartsInChineseAndTheLanguageOptionSwitchesEveryText) {
  struct Case {
    const char* args;
    const char* code;
    const char* weapon;  // the first weapon's name on the weapon label
  } cases[] = {{"", "CN", "[1] 火箭"}, {"--language RU", "RU", "[1] Ракета"}, {"--language ENG", "ENG", "[1] Rocket"}};
  for (const Case& c : cases) {
    // The language code is part of the run name, so each case gets its own profile folder and a
    // Language stored by one case cannot reach the next.
    ScenarioRun r = RunScenario(std::string("language-") + c.code, "language_snapshot.json", c.args);
    ASSERT_EQ(r.status, 0) << r.output;
    const json& shown = r.report["snapshots"]["shown"];
    EXPECT_EQ(shown["language"], c.code);
    EXPECT_EQ(r.report["language"], c.code);
    EXPECT_EQ(shown["prefs"].value("Language", ""), c.code);
    // The needle is the slot prefix with its trailing space, which is the same in every language,
    // so the label is found whatever the weapon is called.
    EXPECT_EQ(WidgetWith(shown, "[1] "), c.weapon) << c.args;
  }
}

TEST(LanguageScenario, TheLanguageButtonsOfTheMainMenuSwitchEveryTextAtOnce) {
  // Both passes use the run name "language-click" and so share one profile. The second pass finds
  // the language stored by the first, and its "start" snapshot must again be CN, so the steps have
  // to end on CN.
  for (const char* args : {"", "--platform android --size 2400x1080"}) {
    ScenarioRun r = RunScenario("language-click", "language_click.json", args);
    ASSERT_EQ(r.status, 0) << r.output;
    const json& s = r.report["snapshots"];
    struct Case {
      const char* snapshot;
      const char* code;
      const char* play;
    } cases[] = {{"start", "CN", "开始游戏"}, {"ru", "RU", "ИГРАТЬ"}, {"eng", "ENG", "PLAY"}, {"cn", "CN", "开始游戏"}};
    for (const Case& c : cases) {
      EXPECT_EQ(s[c.snapshot]["language"], c.code) << c.snapshot << " " << args;
      EXPECT_EQ(s[c.snapshot]["prefs"].value("Language", ""), c.code) << c.snapshot;
      // The lookup goes by the widget's name, which stays "Play" in every language; only its text
      // is translated.
      const json* play = FindWidget(s[c.snapshot], "Play");
      ASSERT_NE(play, nullptr) << c.snapshot;
      EXPECT_EQ((*play)["text"], c.play) << c.snapshot << " " << args;
    }
  }
}

TEST(LanguageScenario, TheSdkIsPickedAtStartAndInitialisedOnALaterFrame) {
  // The two runs have different names, so the profile used with the dev SDK is not the one the
  // default run starts from.
  ScenarioRun dev = RunScenario("sdk-dev", "language_snapshot.json", "--sdk dev");
  ASSERT_EQ(dev.status, 0) << dev.output;
  EXPECT_EQ(dev.report["sdk"]["kind"], "dev");
  EXPECT_TRUE(dev.report["snapshots"]["shown"]["sdk"]["initialized"]);
  ScenarioRun plain = RunScenario("sdk-default", "language_snapshot.json");
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_EQ(plain.report["sdk"]["kind"], "substitute");
}

}  // namespace
}  // namespace qorm::testing
