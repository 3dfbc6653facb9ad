// Every premade map stands at rest: built as the catalogue builds it, 10 s of game time without a
// shot break nothing and move nothing more than settling does.
#include "MapsFixture.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Destructable.h"

namespace qorm::testing {

class StandTest : public MapsWorld, public ::testing::WithParamInterface<MapCase> {};

TEST_P(StandTest, StandsForTenSecondsWithoutAShot) {
  Build();
  const MapTemplate& t = LoadPremade(GetParam().bundle, GetParam().map);
  DebriManager* dm = world.debriManager;
  ASSERT_EQ(dm->totalDestructables, t.blockCount);
  std::vector<glm::vec3> start;
  for (auto& d : dm->destructableList) start.push_back(d->transform().position());
  GameSeconds(10);
  EXPECT_LT(dm->mapProgress(), 0.005f) << DebriManager::FloatToPrecent(dm->mapProgress()) << " destroyed at rest";
  float drift = 0;
  std::string worst;
  for (size_t i = 0; i < start.size() && i < dm->destructableList.size(); ++i)
    if (auto* d = dm->destructableList[i].Get()) {
      const float m = glm::distance(start[i], d->transform().position());
      if (m > drift) {
        drift = m;
        worst = d->gameObject()->name + " from " + std::to_string(start[i].x) + "," + std::to_string(start[i].y) +
                "," + std::to_string(start[i].z);
      }
    }
  EXPECT_LT(drift, 0.2f) << worst;
}

INSTANTIATE_TEST_SUITE_P(Premade, StandTest, ::testing::ValuesIn(AllMapCases()), MapCaseName);

}  // namespace qorm::testing
