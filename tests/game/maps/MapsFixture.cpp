/*
 * Lists the premade maps named by the content folder's bundle index and gives map tests a seeded
 * game world to load them into. SetUp prepares the scene and options that Build then consumes, and
 * LoadPremade needs the bundles and map manager that Build creates. Time moves as Frames and
 * GameSeconds step the scene by 1/60 s.
 */
#include "MapsFixture.h"

#include <fstream>

#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/flow/GameManager.h"
#include "game/maps/MapManager.h"
#include "game/weapons/WeaponsSetup.h"

namespace qorm::testing {

std::vector<MapCase> AllMapCases() {
  std::vector<MapCase> out;
  const std::string dir = std::string(QORM_CONTENT_DIR) + "/bundles/";
  std::ifstream in(dir + "index.json");
  const nlohmann::json index = nlohmann::json::parse(in, nullptr, false);
  // With exceptions off, a missing or malformed index parses to a discarded value, so the list
  // comes back empty instead of throwing.
  if (!index.is_object() || !index.contains("bundles")) return out;
  int b = 0;
  for (const auto& folder : index["bundles"]) {
    std::ifstream bin(dir + folder.get<std::string>() + "/bundle.json");
    const nlohmann::json bundle = nlohmann::json::parse(bin, nullptr, false);
    int m = 0;
    if (bundle.is_object() && bundle.contains("maps"))
      for (const auto& entry : bundle["maps"]) {
        std::string file = entry.value("file", "map");
        // Cuts at the first dot; without a dot, find returns npos and the whole name stays.
        file = file.substr(0, file.find('.'));
        out.push_back({b, m++, folder.get<std::string>() + "_" + file});
      }
    // Counts unreadable bundles too, so later cases keep their position in the index.
    ++b;
  }
  return out;
}

std::string MapCaseName(const ::testing::TestParamInfo<MapCase>& info) {
  std::string n;
  // GoogleTest accepts only letters, digits and underscores in parameter names.
  for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

void MapsWorld::SetUp() {
  Random::InitState(5);
  Prefs::SetCurrent(prefs.get());
  GameManager::Interpolate = false;
  PhysicsWorld::Install(scene);
  options.hud = false;
  options.effects = false;
  options.player = false;
  options.weapons = false;
  options.startMap.clear();
}

void MapsWorld::TearDown() { Prefs::SetCurrent(nullptr); }

void MapsWorld::Build() {
  std::string error;
  ASSERT_TRUE(world.Build(scene, options, error)) << error;
  ASSERT_NE(world.bundles, nullptr);
}

void MapsWorld::Frames(int n) {
  for (int i = 0; i < n; ++i) scene.Frame(1.0 / 60.0);
}

void MapsWorld::GameSeconds(float seconds) {
  const float end = Time::time() + seconds;
  // The guard ends the loop if game time stands still.
  for (int guard = 0; Time::time() < end && guard < 1000000; ++guard) scene.Frame(1.0 / 60.0);
}

const MapTemplate& MapsWorld::LoadPremade(int bundle, int map) {
  MapPackSO* pack = world.bundles->Pack(bundle);
  EXPECT_NE(pack, nullptr) << "bundle " << bundle;
  const MapTemplate& t = pack->maps.at(static_cast<size_t>(map));
  std::string error;
  EXPECT_TRUE(world.mapManager->LoadMap(t.data, t.file, error)) << error;
  for (int i = 0; i < 10 && !world.mapManager->armed(); ++i) Frames(1);
  EXPECT_TRUE(world.mapManager->armed());
  return t;
}

}  // namespace qorm::testing
