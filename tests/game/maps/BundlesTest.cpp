// The bundle list as the game reads it at start: content, ownership, names, and bad data.
#include <filesystem>
#include <fstream>

#include "MapsFixture.h"
#include "engine/physics/Physics.h"
#include "game/maps/MapManager.h"

namespace qorm::testing {

namespace fs = std::filesystem;

// Builds the game world and checks the map bundles and terrains it has read. Ownership and naming
// are then tested mostly on hand-made packs, whose answers depend on keys in Prefs. The last tests
// point the build at a temporary content folder: a faulty bundle must make Build fail with a
// one-line error that starts with the file and the place, while a folder with no bundle list must
// still build.
TEST_F(MapsWorld, TheBundlesAndTerrainsAreReadAtStart) {
  Build();
  BundleContent& bc = *world.bundles;
  // The map manager points at the world's own bundle content instead of holding a copy, so both
  // see the same packs.
  EXPECT_EQ(world.mapManager->bundles, &bc);
  ASSERT_GE(bc.BundleCount(), 1);
  for (int b = 0; b < bc.BundleCount(); ++b) {
    MapPackSO& p = *bc.Pack(b);
    SCOPED_TRACE(p.goodsName);
    EXPECT_FALSE(p.bundleName.empty() || p.bundleNameRU.empty() || p.bundleNameCN.empty());
    EXPECT_EQ(p.maps.size(), 8u);
    for (const MapTemplate& t : p.maps) {
      EXPECT_GE(t.blockCount, 30) << t.file;
      EXPECT_LE(t.blockCount, 1100) << t.file;
      // The stored count has to match the block list it was taken from, or the limits above would
      // be checking a wrong number.
      EXPECT_EQ(t.blockCount, static_cast<int>(t.data["blocks"].size())) << t.file;
      const MapCompaign& c = *t.campaign;
      // The four star thresholds must rise strictly; two equal ones fail.
      EXPECT_TRUE(c.star1Precentage < c.star2Precentage && c.star2Precentage < c.star3Precentage &&
                  c.star3Precentage < c.star4Precentage)
          << t.file;
      EXPECT_GT(c.maxFirePower, 0) << t.file;
      EXPECT_EQ(c.starsEarned, 0) << t.file;
    }
    EXPECT_GT(p.previewObject.blockCount, 20);
  }
  EXPECT_TRUE(bc.Pack(0)->isDefault);
  // Valid indexes run from 0 to BundleCount() - 1. One step outside at either end gives null, so
  // callers can test the pointer instead of the index.
  EXPECT_EQ(bc.Pack(bc.BundleCount()), nullptr);
  EXPECT_EQ(bc.Pack(-1), nullptr);
  EXPECT_GE(bc.terrains.size(), 3u);
  for (const TerrainPresetData& t : bc.terrains) {
    EXPECT_FALSE(t.Name.empty() || t.NameRU.empty() || t.NameCN.empty());
    EXPECT_FALSE(t.background.empty()) << t.Name;
  }
}

TEST_F(MapsWorld, ABundleIsOwnedByDefaultPurchaseOrAnUnlockKeyThatItThenKeeps) {
  Build();
  MapPackSO& p = *world.bundles->Pack(0);
  // Built by hand and not part of the bundle list, so its ownership rests only on the keys this
  // test writes.
  MapPackSO locked;
  locked.goodsName = "Test pack";
  locked.unlockKeys = {"DealTest"};
  p.CheckStatus();
  locked.CheckStatus();
  EXPECT_TRUE(p.isUnlocked());  // bundle 0 is owned from the start
  // Being the default bundle unlocks it without marking it as bought.
  EXPECT_FALSE(p.isPurchased);
  EXPECT_FALSE(locked.isUnlocked());

  Prefs::SetString("DealTest", "x");  // any value counts
  EXPECT_TRUE(locked.isUnlocked());
  // isUnlocked already sees the key by itself; CheckStatus goes further and turns it into a
  // purchase, storing a marker named "MapBundle" plus goodsName.
  locked.CheckStatus();
  EXPECT_TRUE(locked.isPurchased);
  // The marker's value is empty and only its presence counts; the fallback "absent" tells the two
  // apart.
  EXPECT_EQ(Prefs::GetString("MapBundleTest pack", "absent"), "");
  Prefs::DeleteKey("DealTest");
  // With the unlock key deleted and the flag cleared, the stored marker is the one thing left from
  // which CheckStatus can restore ownership.
  locked.isPurchased = false;
  locked.CheckStatus();
  EXPECT_TRUE(locked.isUnlocked()) << "the bundle's own marker keeps it owned";

  MapPackSO bought;
  bought.goodsName = "Bought";
  bought.Purchase();
  EXPECT_TRUE(bought.isPurchased);
  EXPECT_TRUE(Prefs::HasKey("MapBundleBought"));
}

TEST_F(MapsWorld, TheBundleNameFollowsTheLanguageChineseForAnyOtherCode) {
  MapPackSO p;
  p.bundleName = "Village";
  p.bundleNameRU = "Деревня";
  p.bundleNameCN = "村庄";
  EXPECT_EQ(p.GetBundleName("RU"), "Деревня");
  EXPECT_EQ(p.GetBundleName("ENG"), "Village");
  EXPECT_EQ(p.GetBundleName("CN"), "村庄");
  EXPECT_EQ(p.GetBundleName("DE"), "村庄");
  // The overload without an argument reads the code from Prefs.
  Prefs::SetString("Language", "ENG");
  EXPECT_EQ(p.GetBundleName(), "Village");
  Prefs::SetString("Language", "RU");
  EXPECT_EQ(p.GetBundleName(), "Деревня");
}

// A content folder with the real structure data and a one-bundle list written per case.
class BadBundlesTest : public MapsWorld {
 protected:
  void SetUp() override {
    MapsWorld::SetUp();
    // One folder per test: ctest runs them side by side.
    dir = std::string(QORM_TEST_OUT) + "/bad-bundles-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left behind, so an old bundle list cannot slip into a test that
    // expects none.
    fs::remove_all(dir);
    fs::create_directories(dir + "/bundles/b");
    // The structure data is the real one, so a failing build can be put down to the bundle files
    // written by the test.
    fs::copy(std::string(QORM_CONTENT_DIR) + "/structure", dir + "/structure", fs::copy_options::recursive);
    options.contentDir = dir;
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir + "/" + rel) << text; }
  std::string dir;
};

TEST_F(BadBundlesTest, AFaultStopsStartUpWithOneMessageNamingTheFileAndThePlace) {
  const std::string goodMap =
      R"({"name": "m", "blocks": [{"block": "Cube", "material": "Stone", "position": [0, 0.5, 0]}]})";
  const std::string names = R"("goodsName": "B", "bundleName": "B", "bundleNameRU": "Б", "bundleNameCN": "乙", )";
  // The file is relative to the test's folder, the place is the spot inside it, and the fault is
  // part of the message. Block and map positions count from zero: the bad block is second in its
  // list, so its place is "blocks[1]". The falling thresholds case sets star2Precentage alone, so
  // it clashes with the values the other thresholds have by default.
  struct Case {
    const char* what;
    std::string bundle, map, file, place, fault;
  } cases[] = {
      {"unknown block type", "{" + names + R"("previewObject": "m.json", "maps": [{"file": "m.json"}]})",
       R"({"blocks": [{"block": "Cube", "material": "Stone", "position": [0, 0.5, 0]},
                      {"block": "Dodecahedron", "material": "Stone", "position": [0, 1.5, 0]}]})",
       "bundles/b/m.json", "blocks[1]", "unknown block 'Dodecahedron'"},
      {"missing bundle name",
       R"({"goodsName": "B", "bundleName": "B", "bundleNameCN": "乙", "previewObject": "m.json",
           "maps": [{"file": "m.json"}]})",
       goodMap, "bundles/b/bundle.json", "bundleNameRU", "is missing"},
      {"empty bundle name", "{" + std::string(R"("goodsName": "B", "bundleName": "", "bundleNameRU": "Б",
           "bundleNameCN": "乙", "previewObject": "m.json", "maps": [{"file": "m.json"}]})"),
       goodMap, "bundles/b/bundle.json", "top level", "'bundleName' is empty"},
      {"no maps", "{" + names + R"("previewObject": "m.json", "maps": []})", goodMap, "bundles/b/bundle.json",
       "maps", "the bundle has no maps"},
      {"a path out of the folder", "{" + names + R"("previewObject": "m.json", "maps": [{"file": "../../x.json"}]})",
       goodMap, "bundles/b/bundle.json", "maps[0]", "inside the bundle's folder"},
      {"falling thresholds",
       "{" + names + R"("previewObject": "m.json", "maps": [{"file": "m.json", "campaign": {"star2Precentage": 10}}]})",
       goodMap, "bundles/b/bundle.json", "maps[0].campaign", "must rise"},
      {"missing map file", "{" + names + R"("previewObject": "m.json", "maps": [{"file": "gone.json"}]})", goodMap,
       "bundles/b/gone.json", "", "cannot open"},
  };
  Write("bundles/index.json", R"({"bundles": ["b"]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are rewritten for each case, so nothing of the previous case's fault remains.
    Write("bundles/b/bundle.json", c.bundle);
    Write("bundles/b/m.json", c.map);
    // A fresh scene and world per case, so whatever a failed build leaves behind cannot affect the
    // next.
    Scene s;
    PhysicsWorld::Install(s);
    GameWorld w;
    std::string error;
    EXPECT_FALSE(w.Build(s, options, error));
    // Position 0 means the message must begin with the path, not merely contain it. The missing
    // map case has an empty place, so there the check ends after the colon and space.
    EXPECT_EQ(error.find(dir + "/" + c.file + ": " + c.place), 0u) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(BadBundlesTest, WithoutABundleListTheGameStillStarts) {
  // No index.json is written in this test, so the build meets a content folder with no list; that
  // counts as zero bundles, not as a fault.
  Build();
  EXPECT_EQ(world.bundles->BundleCount(), 0);
}

}  // namespace qorm::testing
