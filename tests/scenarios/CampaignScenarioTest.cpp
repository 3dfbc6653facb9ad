// The road of one campaign level from the main menu, through the real pointer.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scenarios/ScenarioRun.h"

namespace qorm::testing {
namespace {

using nlohmann::json;

TEST(CampaignScenario, ACampaignLevelPaysStoresItsTryAndEnds) {
  // A first game: no stored money, stars or tries.
  std::filesystem::remove_all(std::string(QORM_TEST_OUT) + "/scenario-campaign-road-profile");
  // Phones keep a free pointer, so every button takes a plain click.
  ScenarioRun r = RunScenario("campaign-road", "campaign_road.json", "--platform android --size 2400x1080");
  ASSERT_EQ(r.status, 0) << r.output;
  const json& s = r.report["snapshots"];

  EXPECT_EQ(s["picked"]["campaign"]["mode"], "campaign");
  const json& playing = s["playing"];
  EXPECT_TRUE(playing["campaign"]["playing"]);
  EXPECT_EQ(playing["speed_level"], 3) << "a campaign level runs at speed level 3";
  EXPECT_NEAR(playing["gravity"].get<double>(), 9.81, 1e-3);

  const json& spent = s["spent"];
  ASSERT_NE(FindWidget(spent, "FinishLevel()"), nullptr) << "the finish button after ten quiet seconds";
  const double share = spent["progress"].get<double>();
  EXPECT_GT(share, 0.2) << "four rockets knock down a good part of the woodshed";

  // The end: money paid once, the try and the best share stored, the end screen up.
  const json& end = s["end"];
  EXPECT_FALSE(end["campaign"]["playing"]);
  ASSERT_NE(FindWidget(end, "RetryLevel()"), nullptr) << "the end-of-level screen";
  EXPECT_GT(end["money"].get<int>(), 0);
  EXPECT_EQ(end["prefs"]["MoneyBalance"], end["money"]);
  EXPECT_EQ(end["prefs"]["Pack0Level0Tries"], 1);
  EXPECT_NEAR(end["prefs"]["Pack0Level0Try1"].get<double>(), share, 0.02);
  EXPECT_GE(end["prefs"]["0Level0Progress"].get<double>(), end["prefs"]["Pack0Level0Try1"].get<double>() - 1e-4);
  const int stars = end["prefs"].value("0Level0Stars", 0);
  EXPECT_GE(stars, 1);
  EXPECT_EQ(end["prefs"]["TotalStars"], stars) << "each star paid once";
  EXPECT_EQ(end["stars"], stars);

  // Retry builds the map again and plays it in the same mode; the money stays paid.
  const json& retry = s["retry"];
  EXPECT_TRUE(retry["campaign"]["playing"]);
  EXPECT_LT(retry["progress"].get<double>(), 0.01);
  EXPECT_EQ(retry["money"], end["money"]);

  // A new start of the game on the same profile: the stars already paid are not paid again.
  ScenarioRun again = RunScenario("campaign-road", "campaign_road.json", "--platform android --size 2400x1080");
  ASSERT_EQ(again.status, 0) << again.output;
  const json& end2 = again.report["snapshots"]["end"];
  EXPECT_EQ(end2["prefs"]["Pack0Level0Tries"], 2);
  EXPECT_EQ(end2["prefs"]["TotalStars"], stars);
  EXPECT_EQ(end2["stars"], stars);
  EXPECT_GT(end2["money"].get<int>(), end["money"].get<int>()) << "a finished level pays every time";
}

}  // namespace
}  // namespace qorm::testing
