// The test map: loads, arms and stands still.
#include "StructureFixture.h"

namespace qorm::testing {

class MapTest : public StructureTest {
 protected:
  void Load() {
    std::string error;
    ASSERT_TRUE(world.mapManager->LoadMapFile(options.contentDir + "/maps/test.json", error)) << error;
    // Arming is not finished when LoadMapFile returns. The frames let it complete, and only then
    // is the total read as the reference for later checks.
    Frames(6);
    ASSERT_TRUE(world.mapManager->armed());
    total = dm()->totalDestructables;
    ASSERT_GT(total, 200);
  }
  // A standing map has lost no block, made no debris and moved no block by 0.02 or more. start[i]
  // is compared with destructableList[i], so the list must keep its order from the moment start is
  // filled.
  void ExpectStanding(const char* phase) {
    EXPECT_EQ(static_cast<int>(dm()->destructableList.size()), total) << phase;
    EXPECT_EQ(dm()->debrisList.size(), 0u) << phase;
    float drift = 0;
    std::string worst;
    for (size_t i = 0; i < start.size(); ++i)
      if (auto* d = dm()->destructableList[i].Get()) {
        const float m = glm::distance(start[i], d->transform().position());
        // Only the largest drift is kept, with the name, material and first position of its block,
        // so that a failure says which block moved.
        if (m > drift) {
          drift = m;
          const glm::vec3 p = start[i];
          worst = d->gameObject()->name + " " + d->materialType->name + " from " + std::to_string(p.x) + "," +
                  std::to_string(p.y) + "," + std::to_string(p.z);
        }
      }
    EXPECT_LT(drift, 0.02f) << phase << ": " << worst;
  }
  int total = 0;
  std::vector<glm::vec3> start;
};

TEST_F(MapTest, StandsStillAtEverySpeedAndThroughFreezes) {
  Load();
  // Set-up ends once the jointed stacks have taken their weight and fallen asleep.
  GameSeconds(4);
  // Positions are recorded after the settling time, so the sag of the stacks under their own
  // weight does not count as drift.
  for (auto& r : dm()->destructableList) start.push_back(r->transform().position());
  GameSeconds(60);
  ExpectStanding("60 s at the start speed");
  for (int level = 1; level <= 5; ++level) {
    // The level, its speed and the update are set by hand, which reaches each of the five levels
    // directly instead of stepping there through ChangeSpeedLevel.
    gm()->curSpeedState = static_cast<uint8_t>(level);
    gm()->curTimeSpeed = GameManager::SpeedOfLevel(level);
    gm()->UpdateTimeSpeed();
    GameSeconds(6);
    ExpectStanding(("level " + std::to_string(level)).c_str());
  }
  gm()->SwitchFreezeTime();
  // The wait is counted in frames because the time scale is 0 during a freeze, and GameSeconds
  // waits for game time to advance.
  Frames(120);
  gm()->SwitchFreezeTime();
  GameSeconds(6);
  ExpectStanding("after a freeze");
}

TEST_F(MapTest, MalformedMapsAreRefusedWithTheFileAndTheFault) {
  // Each message is searched for as a part of the full error, so a case may leave out the file
  // name. The two huge coordinates fail for different reasons: 1e30 still fits a 32-bit float and
  // is refused by the world bounds, while 1e39 is above the float maximum of about 3.4e38 and is
  // refused as a number.
  struct Case { const char* json; const char* message; } cases[] = {
      {R"({"blocks": [{"block": "Cube", "material": "Cheese", "position": [0,0,0]}]})",
       "bad.json: blocks[0].material: unknown material 'Cheese'"},
      {R"({"blocks": [{"block": "Sphere", "material": "Stone", "position": [0,0,0]}]})", "unknown block 'Sphere'"},
      {R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0,0]}]})",
       "blocks[0].position: must be an array of 3"},
      {R"({"blocks": 3})", "bad.json: blocks: must be an array"},
      // A name that is not text used to abort the game.
      {R"({"name": 7, "blocks": []})", "bad.json: name: must be a string, not a number"},
      // One block far away used to stop every shot and break on the map, silently.
      {R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0,0.5,0]},
                      {"block": "Cube", "material": "Stone", "position": [1e30,0.5,0]}]})",
       "bad.json: blocks[1].position[0]: x = 1e+30 is outside the world"},
      {R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0,1e39,0]}]})",
       "blocks[0].position[1]: 1e+39 does not fit a 32-bit float"},
      {R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0,0,0], "rotation": [0,"a",0]}]})",
       "blocks[0].rotation[1]: must be a number"},
      {R"({"connectionForce": -5, "blocks": []})", "connectionForce: -5 is out of range: must be above 0"},
      {R"({"objectHealth": 0, "blocks": []})", "objectHealth: 0 is out of range"},
      {R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0,0,0], "forceSetConection": 1}]})",
       "blocks[0].forceSetConection: unknown field"},
  };
  for (auto& c : cases) {
    std::string error;
    // The text is parsed before the call, so each case is valid JSON and only its content is at
    // fault. "bad.json" is no real file here, just the label that the errors must carry.
    EXPECT_FALSE(world.mapManager->LoadMap(nlohmann::json::parse(c.json), "bad.json", error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_EQ(world.mapManager->currentMap.Get(), nullptr);  // nothing half-built
}

// Loading is tried in three stages: no file, a file with broken syntax, and valid JSON that lacks
// a required field. It uses its own scene and physics world instead of the fixture, whose SetUp
// needs content that loads.
TEST(ContentTest, MissingOrBrokenContentNamesTheFile) {
  Scene scene;
  PhysicsWorld::Install(scene);
  const std::string dir = std::string(QORM_TEST_OUT) + "/bad-content";
  std::filesystem::create_directories(dir);
  StructureContent content;
  std::string error;
  EXPECT_FALSE(content.Load(scene, dir + "/nowhere", error));
  EXPECT_NE(error.find("materials.json: top level: cannot open the file"), std::string::npos) << error;
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it. The text stops after 29 characters, which puts the error at column 30.
  std::ofstream(dir + "/materials.json") << "{\"materials\": [ {\"name\": \"X\" ";
  EXPECT_FALSE(content.Load(scene, dir, error));
  EXPECT_NE(error.find("materials.json: line 1, column 30: not valid JSON"), std::string::npos) << error;
  // Opening the stream again empties the old file, so nothing of the broken text is left.
  std::ofstream(dir + "/materials.json") << R"({"materials": [{"name": "X", "look": {}}]})";
  EXPECT_FALSE(content.Load(scene, dir, error));
  EXPECT_NE(error.find("materials.json: materials[0].health: is missing"), std::string::npos) << error;
}

}  // namespace qorm::testing
