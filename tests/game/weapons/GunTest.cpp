// Weapon values as text, ownership markers, free uses and special deals.
#include "WeaponsFixture.h"
#include "engine/core/Log.h"
#include "game/economy/Goods.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

// Checks weapons from plain values up to a loaded armoury: numbers as text, ownership kept in
// preferences, the content of the real armoury, and start-up with a broken one. Bare Gun and
// SpecialDeal objects are enough for the ownership tests, because what they own is stored under
// keys built from their names. Prefs works through one current store, so a test installs its store
// before the first read and detaches it before the store is destroyed.
TEST(GunText, RadiusAndDurationStrings) {
  struct Case {
    int value;
    const char* radius;
    const char* duration;
  } cases[] = {{5, "0.5", "0.05"}, {20, "2", "0.20"}, {25, "2.5", "0.25"}, {120, "12", "1.20"}, {150, "15", "1.50"},
               {100, "10", "1"}};
  // One number serves both texts, since radius is kept in tenths and duration in hundredths: 25
  // reads "2.5" and "0.25". A whole result drops its fraction, so 100 gives "10" and "1", while a
  // fractional duration keeps both digits, as in "0.20".
  for (const Case& c : cases) {
    Gun g;
    g.radius = c.value;
    g.duration = c.value;
    EXPECT_EQ(g.getRadiusString(), c.radius) << c.value;
    EXPECT_EQ(g.getDurationString(), c.duration) << c.value;
  }
  EXPECT_EQ(Weaponry::ParamIdToString(0), "Force");
  EXPECT_EQ(Weaponry::ParamIdToString(3), "Potential Force");
  EXPECT_EQ(Weaponry::ParamIdToString(-1), "UNKNOWN");
}

// Each test gets an empty store in memory, so markers cannot leak from one test to the next.
// TearDown detaches it while the member is still alive.
class Ownership : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::SetCurrent(store.get()); }
  void TearDown() override { Prefs::SetCurrent(nullptr); }
  std::unique_ptr<PrefsStore> store = PrefsStore::OpenInMemory();
};

TEST_F(Ownership, MarkersOwnWeaponsWhateverTheirValue) {
  Gun a, b, c;
  a.goodsName = "A";
  b.goodsName = "B";
  c.goodsName = "C";
  c.isDefault = true;
  // The key is "Gun" plus goodsName, and its presence alone makes the weapon owned. The third gun
  // has no marker and is owned through isDefault.
  Prefs::SetString("GunA", "anything");
  a.LoadGun();
  b.LoadGun();
  c.LoadGun();
  EXPECT_TRUE(a.isUnlocked());
  EXPECT_FALSE(b.isUnlocked());
  EXPECT_TRUE(c.isUnlocked());
  b.Purchase();
  EXPECT_TRUE(Prefs::HasKey("GunB"));
  // The fallback differs from the stored text, so this tells a stored marker from an absent one.
  EXPECT_EQ(Prefs::GetString("GunB", "x"), "");
}

TEST_F(Ownership, ADealUnlocksEveryWeaponListingItsKey) {
  Gun a, b, other;
  a.goodsName = "A";
  b.goodsName = "B";
  other.goodsName = "O";
  a.unlockKeys = b.unlockKeys = {"DealX"};
  SpecialDeal deal;
  deal.goodsName = "Deal";
  deal.unlockKey = "DealX";
  deal.LoadDeal();
  EXPECT_FALSE(deal.isUnlocked());
  EXPECT_FALSE(a.isUnlocked());
  // The guns are not loaded again after this, so their isUnlocked has to notice the deal's key by
  // itself. The deal also stores its own goodsName, without the "Gun" prefix.
  deal.Purchase();
  EXPECT_TRUE(Prefs::HasKey("Deal"));
  EXPECT_TRUE(a.isUnlocked());
  EXPECT_TRUE(b.isUnlocked());
  EXPECT_FALSE(other.isUnlocked());
  // A later load writes the weapon's own marker.
  Gun a2;
  a2.goodsName = "A";
  a2.unlockKeys = {"DealX"};
  a2.LoadGun();
  EXPECT_TRUE(Prefs::HasKey("GunA"));
  // A deal whose key alone is stored loads as owned.
  SpecialDeal d2;
  d2.goodsName = "Other deal";
  d2.unlockKey = "DealX";
  d2.LoadDeal();
  EXPECT_TRUE(d2.isPurchased);
}

TEST_F(Ownership, FreeUsesAreStoredAndReportedOnLoad) {
  // Has to exist before LoadGun runs, since the message checked at the end is written during the
  // load.
  MemoryLogSink log;
  Gun g;
  g.goodsName = "Zap";
  g.GrantFreeUses(50);
  // 50 - 80 stops at 0 and leaves no debt, so the next grant of 10 gives 10 and not -20.
  g.GrantFreeUses(-80);
  EXPECT_EQ(g.freeUses, 0);
  g.GrantFreeUses(10);
  // A second object with the same name shows that the count comes from the store and not from the
  // first gun.
  Gun again;
  again.goodsName = "Zap";
  again.LoadGun();
  EXPECT_EQ(again.freeUses, 10);
  EXPECT_TRUE(log.Contains("Free uses Zap : 10"));
}

TEST_F(Ownership, DescriptionFollowsTheLanguage) {
  Gun g;
  g.description = "en";
  g.descriptionRU = "ru";
  g.descriptionCN = "cn";
  const std::pair<const char*, const char*> cases[] = {{"RU", "ru"}, {"ENG", "en"}, {"CN", "cn"}, {"XX", "cn"}};
  for (auto [lang, text] : cases) {
    // The language is read on each call, so a change shows without a reload. An unknown code falls
    // back to the CN text, not to English.
    Prefs::SetString("Language", lang);
    EXPECT_EQ(g.GetDiscription(), text);
  }
}

class Armoury : public WeaponsTest {};

TEST_F(Armoury, HoldsEveryKindOfWeaponWithSensibleValues) {
  const auto& guns = weapons.weaponry->guns;
  // Indexed by the value of WeaponType, so it needs a slot for each kind. A new kind means
  // enlarging this array and adding a weapon of that kind to the armoury.
  bool kinds[8] = {};
  int owned = 0, locked = 0;
  for (Gun* g : guns) {
    kinds[static_cast<int>(g->type)] = true;
    (g->isUnlocked() ? owned : locked)++;
    // Either prefab will do: some weapons place a charge, while others, such as the tornado, are
    // instantiated from the explosion prefab.
    EXPECT_TRUE(g->placePrefab || g->explosionPrefab) << g->goodsName;
    EXPECT_FALSE(g->description.empty() || g->descriptionRU.empty() || g->descriptionCN.empty()) << g->goodsName;
    EXPECT_GT(g->firepower, 0);
    // Cannonballs are exempt and may have no blast radius or force.
    if (g->type != Gun::WeaponType::Cannonball) {
      EXPECT_GT(g->radius, 0) << g->goodsName;
      EXPECT_GT(g->force, 0) << g->goodsName;
    }
  }
  for (bool k : kinds) EXPECT_TRUE(k);
  EXPECT_GT(owned, 0);
  EXPECT_GT(locked, 0);
  EXPECT_EQ(WeaponsScenario::FindWeapon("Blackhole"), WeaponsScenario::FindWeapon("Black hole"));
  // A found weapon gives its index in the armoury, where 0 is valid, so callers must compare with
  // -1 and not test for zero.
  EXPECT_EQ(WeaponsScenario::FindWeapon("Missile"), 0);
  EXPECT_EQ(WeaponsScenario::FindWeapon("nothing"), -1);
}

TEST(ArmouryContent, AMalformedFileStopsStartUpNamingTheFileAndTheFault) {
  auto store = PrefsStore::OpenInMemory();
  Prefs::SetCurrent(store.get());
  const std::string dir = std::string(QORM_TEST_OUT) + "/bad_content";
  std::filesystem::create_directories(dir + "/weapons");
  // The world needs its structure content to build, so that part is copied intact and the armoury
  // is the one broken piece. Overwriting lets the test run again in the same output folder.
  std::filesystem::copy(std::string(QORM_CONTENT_DIR) + "/structure", dir + "/structure",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  struct Case {
    const char* text;
    // Text the error must contain besides the file name. The cases are broken JSON, an unknown
    // type, an unknown template and a missing field.
    const char* fault;
  } cases[] = {{"{\"guns\": [", "armoury.json"},
               {"{\"guns\": [{\"goodsName\": \"X\", \"type\": \"Laser\", \"template\": \"rocket\", \"radius\": 1, "
                "\"force\": 1, \"duration\": 1, \"firepower\": 1, \"description\": \"\", \"descriptionRU\": \"\", "
                "\"descriptionCN\": \"\"}]}",
                "Laser"},
               {"{\"guns\": [{\"goodsName\": \"X\", \"type\": \"Missile\", \"template\": \"nope\", \"radius\": 1, "
                "\"force\": 1, \"duration\": 1, \"firepower\": 1, \"description\": \"\", \"descriptionRU\": \"\", "
                "\"descriptionCN\": \"\"}]}",
                "nope"},
               {"{\"guns\": [{\"goodsName\": \"X\", \"type\": \"Missile\", \"template\": \"rocket\"}]}", "radius"}};
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // SetUpWeapons reads it. Opening it also wipes the previous case.
    std::ofstream(dir + "/weapons/armoury.json") << c.text;
    Scene scene;
    PhysicsWorld::Install(scene);
    GameWorld world;
    GameWorldOptions o;
    // Build leaves the weapons out and can succeed, so the failure comes from the explicit
    // SetUpWeapons call and its message can be examined.
    o.weapons = false;
    o.contentDir = dir;
    o.hud = false;
    o.startMap.clear();
    std::string error;
    ASSERT_TRUE(world.Build(scene, o, error)) << error;
    EXPECT_FALSE(SetUpWeapons(scene, world, o, error));
    EXPECT_NE(error.find("armoury.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
  Prefs::SetCurrent(nullptr);
}

}  // namespace
}  // namespace qorm::testing
