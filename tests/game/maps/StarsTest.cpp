// Four stars are within reach on every premade map: a player who spends the map's firepower
// allowance on bombs laid where the most standing blocks are, then on rockets, passes the fourth
// threshold. QORM_MAP_TUNING=1 instead lays bombs until every block is covered and prints what
// it took (the generator's tuning table comes from these runs).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MapsFixture.h"
#include "engine/core/GameObject.h"
#include "game/maps/MapManager.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"
#include "game/weapons/Gun.h"
#include "game/weapons/Weaponry.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm::testing {

class StarsTest : public MapsWorld, public ::testing::WithParamInterface<MapCase> {
 protected:
  void SetUp() override {
    MapsWorld::SetUp();
    Build();
    std::string error;
    ASSERT_TRUE(SetUpWeapons(scene, world, options, error, &weapons)) << error;
  }
  std::vector<glm::vec3> Standing() const {
    std::vector<glm::vec3> out;
    for (auto& d : world.debriManager->destructableList)
      if (d) out.push_back(d->transform().position());
    return out;
  }
  // The standing block with the most standing blocks within `r` that no earlier pick covers.
  static bool BestTarget(const std::vector<glm::vec3>& blocks, std::vector<char>& covered, float r, glm::vec3& out) {
    int best = 0;
    size_t at = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (covered[i]) continue;
      int n = 0;
      for (size_t k = 0; k < blocks.size(); ++k)
        if (!covered[k] && glm::distance(blocks[i], blocks[k]) <= r) ++n;
      if (n > best) best = n, at = i;
    }
    if (best == 0) return false;
    out = blocks[at];
    for (size_t k = 0; k < blocks.size(); ++k)
      if (glm::distance(blocks[at], blocks[k]) <= r) covered[k] = 1;
    return true;
  }
  bool FireAt(const std::string& weapon, const glm::vec3& target) {
    Transform& cam = world.camera->transform();
    cam.SetPosition(target + glm::vec3(-2.5f, 9, -6));
    cam.LookAt(target);
    if (!WeaponsScenario::Select(WeaponsScenario::FindWeapon(weapon))) return false;
    const bool fired = WeaponsScenario::FireOnce();
    GameSeconds(0.9f);  // the reload
    return fired;
  }
  // Game time passes until `seconds` are up or the share reaches `percent`; true when it did.
  bool WaitForShare(float seconds, float percent) {
    const float end = Time::time() + seconds;
    while (Time::time() < end) {
      if (world.debriManager->mapProgress() * 100 >= percent) return true;
      Frames(1);
    }
    return world.debriManager->mapProgress() * 100 >= percent;
  }
  WeaponsWorld weapons;
};

TEST_P(StarsTest, TheAllowanceReachesTheFourthStar) {
  const MapTemplate& t = LoadPremade(GetParam().bundle, GetParam().map);
  GameSeconds(2);
  DebriManager* dm = world.debriManager;
  Gun* bomb = Weaponry::instance->guns[static_cast<size_t>(WeaponsScenario::FindWeapon("Bomb"))];
  Gun* rocket = Weaponry::instance->guns[static_cast<size_t>(WeaponsScenario::FindWeapon("Rocket"))];
  const bool tuning = std::getenv("QORM_MAP_TUNING") != nullptr;
  int budget = tuning ? 1 << 30 : t.campaign->maxFirePower;
  int bombs = 0, rockets = 0, rounds = 0;
  const float goal = tuning ? 101.f : static_cast<float>(t.campaign->star4Precentage);
  bool reached = false;
  // Rounds: lay bombs over what still stands, set them off together, let it fall.
  while (!reached && budget >= bomb->firepower && rounds < 6) {
    std::vector<glm::vec3> blocks = Standing();
    std::vector<char> covered(blocks.size(), 0);
    glm::vec3 target;
    int laid = 0;
    while (budget >= bomb->firepower && BestTarget(blocks, covered, 4.0f, target)) {
      if (FireAt("Bomb", target)) {
        budget -= bomb->firepower;
        ++laid;
      }
    }
    if (laid == 0) break;
    bombs += laid;
    WeaponsScenario::TimerStart();
    reached = WaitForShare(4, goal);
    ++rounds;
    if (tuning) break;
  }
  while (!tuning && !reached && budget >= rocket->firepower) {
    std::vector<glm::vec3> blocks = Standing();
    std::vector<char> covered(blocks.size(), 0);
    glm::vec3 target;
    if (!BestTarget(blocks, covered, 2.5f, target)) break;
    if (FireAt("Rocket", target)) ++rockets;
    budget -= rocket->firepower;  // a refused shot costs nothing in play; here it ends the spending
    reached = WaitForShare(1, goal);
  }
  if (!reached) WaitForShare(4, goal);
  const float share = dm->mapProgress() * 100;
  if (tuning) {
    std::filesystem::create_directories(std::string(QORM_TEST_OUT) + "/maps");
    std::ofstream(std::string(QORM_TEST_OUT) + "/maps/tuning-" + GetParam().name + ".json")
        << nlohmann::json{{"map", t.name}, {"blocks", t.blockCount}, {"bombs", bombs}, {"share", share}}.dump() << "\n";
    return;
  }
  RecordProperty("share", std::to_string(share));
  std::printf("[stars] %s: %d blocks, %d bombs + %d rockets of %d firepower: %.1f%% (fourth star at %d%%)\n",
              t.name.c_str(), t.blockCount, bombs, rockets, t.campaign->maxFirePower, share,
              t.campaign->star4Precentage);
  EXPECT_GE(share, static_cast<float>(t.campaign->star4Precentage)) << bombs << " bombs, " << rockets << " rockets";
}

// A small map of each bundle and the largest map (the debris of a thousand blocks is what costs).
std::vector<MapCase> SampleMapCases() {
  std::vector<MapCase> out;
  for (const MapCase& c : AllMapCases())
    for (const char* n : {"00_village_02_stone_cottage", "01_fortress_01_gatehouse", "02_metropolis_01_glass_pavilion",
                          "03_wonders_01_stone_circle", "02_metropolis_08_downtown"})
      if (c.name == n) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Sample, StarsTest, ::testing::ValuesIn(SampleMapCases()), MapCaseName);
// QORM_MAP_STARS=all: every map (run the executable itself; ctest lists only the sample).
std::vector<MapCase> EveryMapCaseOnRequest() {
  const char* v = std::getenv("QORM_MAP_STARS");
  return v && std::string(v) == "all" ? AllMapCases() : std::vector<MapCase>{};
}
INSTANTIATE_TEST_SUITE_P(Every, StarsTest, ::testing::ValuesIn(EveryMapCaseOnRequest()), MapCaseName);

}  // namespace qorm::testing
