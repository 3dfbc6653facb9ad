// Fired things alive at once are capped: a script firing hundreds of charges onto one spot keeps
// at most the cap in the world (the oldest go unexploded), so memory stays bounded.
#include "WeaponsFixture.h"
#include "game/weapons/Charge.h"
#include "game/weapons/ShotLimit.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

using ShotCap = WeaponsTest;

TEST_F(ShotCap, HundredsOfChargesOnOneSpotKeepAtMostTheCapAlive) {
  Aim({0, 4, -12}, {-2, 2, 14});
  const int id = WeaponsScenario::FindWeapon("Sticky charge");
  ASSERT_GE(id, 0);
  weapons.weaponry->guns[static_cast<size_t>(id)]->Purchase();
  ASSERT_TRUE(WeaponsScenario::Select(id));
  const int removedBefore = ShotLimit::removed();
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(WeaponsScenario::FireOnce()) << i;
    if (i % 10 == 9) Frames(1);
  }
  Frames(2);
  EXPECT_LE(ShotLimit::live(), ShotLimit::kMaxLiveShots);
  EXPECT_LE(static_cast<int>(scene.FindObjectsOfType<Charge>().size()), ShotLimit::kMaxLiveShots);
  EXPECT_GE(ShotLimit::removed() - removedBefore, 300 - ShotLimit::kMaxLiveShots);
}

}  // namespace
}  // namespace qorm::testing
