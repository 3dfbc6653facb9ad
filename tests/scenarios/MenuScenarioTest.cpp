// The road of a level from the main menu, through the real pointer and keys: bundles, maps, start,
// pause, continue, restart, back to the maps and the main menu; a locked bundle; the terrain.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ScenarioRun.h"

namespace qorm::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The match is on the container's whole name, not a part of it. The snapshot must have a "screen"
// key, because a const json lookup does not create a missing one.
bool OnScreen(const json& snapshot, const std::string& container) {
  const json& s = snapshot["screen"];
  return std::find(s.begin(), s.end(), container) != s.end();
}

TEST(MenuScenario, TheRoadOfALevelFromTheMainMenuByTouch) {
  const ScenarioRun r = RunScenario("menu-road", "menu_road.json", "--platform android --size 2400x1080");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];

  EXPECT_TRUE(OnScreen(s["menu"], "Main Menu"));
  EXPECT_FALSE(OnScreen(s["menu"], "Catalogue"));
  // Zero blocks in the menu is the baseline for the later check on the "map" snapshot, which needs
  // more than 20 once a map has been chosen.
  EXPECT_EQ(s["menu"]["catalogue"]["map_blocks"], 0) << "the preview only";
  EXPECT_EQ(s["terrain"]["catalogue"]["terrain"], 1);

  EXPECT_TRUE(OnScreen(s["bundles"], "Bundle Chooser"));
  EXPECT_FALSE(OnScreen(s["bundles"], "Main Menu"));

  const json& map = s["map"]["catalogue"];
  // Counting from 0, two steps forward and one back give 0 + 2 - 1 = 1. Ignoring the back step
  // would give 2, and ignoring every step would give 0, so one number covers both directions.
  EXPECT_EQ(map["map"], 1) << "two forward, one back";
  EXPECT_GT(map["map_blocks"].get<int>(), 20);
  // Equal counts mean that no block of the freshly shown map is missing from the total before play
  // starts.
  EXPECT_EQ(s["map"]["total_blocks"], map["map_blocks"]) << "armed";
  EXPECT_TRUE(OnScreen(s["map"], "Map Chooser"));
  EXPECT_NE(FindWidget(s["map"], "challengeModTgl"), nullptr);

  EXPECT_TRUE(s["playing"]["catalogue"]["playing"]);
  EXPECT_TRUE(s["playing"]["catalogue"]["in_gameplay"]);
  EXPECT_FALSE(OnScreen(s["playing"], "Catalogue"));
  EXPECT_NE(FindWidget(s["playing"], "PauseMenu()"), nullptr);

  EXPECT_TRUE(OnScreen(s["paused"], "Pause Menu"));
  EXPECT_TRUE(s["paused"]["time_frozen"]);
  for (const char* b : {"Continue()", "RestartLevel()", "BackToMapsMenu()", "BackToMainMenu()", "QuitGame()"})
    EXPECT_NE(FindWidget(s["paused"], b), nullptr) << b;

  EXPECT_FALSE(OnScreen(s["continued"], "Pause Menu"));
  EXPECT_FALSE(s["continued"]["time_frozen"]);

  EXPECT_TRUE(s["restarted"]["catalogue"]["playing"]);
  // Runs are counted when they end: the restart closes the first run (1), going back to the maps
  // closes the second (2), and moving on to the main menu closes none, so the count stays at 2.
  EXPECT_EQ(s["restarted"]["catalogue"]["runs_recorded"], 1);
  EXPECT_EQ(s["restarted"]["catalogue"]["map"], 1);

  EXPECT_TRUE(OnScreen(s["maps"], "Map Chooser"));
  EXPECT_FALSE(s["maps"]["catalogue"]["playing"]);
  EXPECT_EQ(s["maps"]["catalogue"]["runs_recorded"], 2);

  EXPECT_TRUE(OnScreen(s["main"], "Main Menu"));
  EXPECT_FALSE(OnScreen(s["main"], "Catalogue"));
  EXPECT_EQ(s["main"]["catalogue"]["runs_recorded"], 2) << "leaving the catalogue is not a run";
}

// No platform option is passed here, so the desktop pointer rules apply: locked in play, released
// while the pause menu is open, and locked again after it closes.
TEST(MenuScenario, SpacePicksAndEscapePausesOnTheDesktop) {
  const ScenarioRun r = RunScenario("menu-keys", "menu_keys.json");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  EXPECT_TRUE(OnScreen(s["map"], "Map Chooser"));
  EXPECT_TRUE(s["playing"]["catalogue"]["playing"]);
  EXPECT_TRUE(s["playing"]["pointer_locked"]);
  EXPECT_TRUE(OnScreen(s["paused"], "Pause Menu"));
  EXPECT_FALSE(s["paused"]["pointer_locked"]);
  EXPECT_FALSE(OnScreen(s["continued"], "Pause Menu"));
  EXPECT_TRUE(s["continued"]["pointer_locked"]) << "the pointer locks again on closing";
  EXPECT_TRUE(OnScreen(s["main"], "Main Menu"));
  // This fails only if both flags are still set; either one alone is accepted in the main menu.
  EXPECT_FALSE(s["main"]["catalogue"]["playing"] && s["main"]["catalogue"]["in_gameplay"]);
}

TEST(MenuScenario, ALockedBundleShowsItsPanelAndDoesNotStart) {
  // The premade content with its first bundle locked.
  const fs::path base = fs::path(QORM_TEST_OUT) / "menu-locked";
  // The folder is cleared first because a plain recursive copy reports an error on files that
  // already exist, which would break a second run of the test. The base folder must then exist
  // before the copy can create "content" inside it.
  fs::remove_all(base);
  fs::create_directories(base);
  const fs::path dir = base / "content";
  fs::copy(QORM_CONTENT_DIR, dir, fs::copy_options::recursive);
  const fs::path bundle = dir / "bundles" / "00_village" / "bundle.json";
  json b = json::parse(std::ifstream(bundle));
  b["isDefault"] = false;
  // The temporary stream is flushed and closed at the end of this statement, so the edited bundle
  // is complete on disk before the game is started. The read above closes its stream in the same
  // way before the file is overwritten.
  std::ofstream(bundle) << b.dump(2);

  const ScenarioRun r = RunScenario("menu-locked", "menu_locked.json", "--content " + dir.string() + " --language ENG");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];
  EXPECT_NE(FindWidget(s["bundles"], "Locked Badge"), nullptr);
  EXPECT_FALSE(s["map"]["catalogue"]["unlocked"]);
  EXPECT_NE(FindWidget(s["map"], "Purchase Request"), nullptr) << "the locked-bundle panel";
  EXPECT_EQ(FindWidget(s["map"], "Ad Ready"), nullptr) << "no advert is ready";
  // The start attempt must leave the state as it was: nothing playing and the map chooser still
  // shown.
  EXPECT_FALSE(s["after_start"]["catalogue"]["playing"]);
  EXPECT_TRUE(OnScreen(s["after_start"], "Map Chooser"));
  EXPECT_FALSE(r.report["prefs"].contains("MapBundleVillage")) << "not bought";
}

}  // namespace
}  // namespace qorm::testing
