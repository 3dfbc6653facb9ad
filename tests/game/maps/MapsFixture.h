#pragma once
// The assembled game, headless, with the premade bundles read as at start.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "game/flow/GameWorld.h"
#include "game/maps/BundleContent.h"

namespace qorm::testing {

// One premade map: its bundle folder and index, for parameterised tests.
struct MapCase {
  int bundle = 0;
  int map = 0;
  std::string name;  // printable: bundle folder and map file
};
// Every map the bundle index lists, read straight from the files (the tests then load them through
// the game and fail if the game disagrees).
inline void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
std::vector<MapCase> AllMapCases();
std::string MapCaseName(const ::testing::TestParamInfo<MapCase>& info);

class MapsWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Build();
  void Frames(int n);
  void GameSeconds(float seconds);
  // Builds template `map` of bundle `bundle` as the catalogue does and waits until it is armed.
  const MapTemplate& LoadPremade(int bundle, int map);

  std::unique_ptr<PrefsStore> prefs = PrefsStore::OpenInMemory();
  Scene scene;
  GameWorld world;
  GameWorldOptions options;
};

}  // namespace qorm::testing
