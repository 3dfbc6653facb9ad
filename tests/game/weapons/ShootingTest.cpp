// Shooting: placement by weapon kind, the muzzle and sky rules, reload, firepower, free uses.
#include <cmath>

#include "game/maps/CampaignManager.h"
#include "game/maps/MapCompaign.h"
#include "game/maps/MapManager.h"
#include "WeaponsFixture.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/weapons/Charge.h"
#include "game/weapons/PlayerShooting.h"
#include "game/weapons/TornadoControl.h"
#include "game/weapons/WeaponHooks.h"
#include "game/weapons/Weaponry.h"

namespace qorm::testing {
namespace {

// Fires through the player's shooting code and checks when a shot is refused and where an accepted
// one ends up. FireWith selects a weapon by name and returns whether a shot was made; the camera
// decides the aim, so Aim has to come first. The refusals covered are a structure too close,
// nothing under the aim, too little firepower and edit mode. Placement is read from the Charge or
// TornadoControl that appears in the scene.
class Shooting : public WeaponsTest {
 protected:
  PlayerShooting* ps() const { return weapons.shooting; }
  bool FireWith(const std::string& name) {
    EXPECT_TRUE(WeaponsScenario::Select(WeaponsScenario::FindWeapon(name)));
    return WeaponsScenario::FireOnce();
  }
  // A bare collider that serves as a surface to aim at. It is not a block, so Arm is not needed.
  GameObject* Wall(glm::vec3 centre, glm::vec3 size) {
    GameObject* go = scene.CreateObject("Wall");
    go->transform().SetPosition(centre);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  void Campaign(int firepower) {
    ASSERT_TRUE(CampaignManager::instance && MapManager::instance);
    CampaignManager::instance->playingCampaign = true;
    MapCompaign* map = MapManager::instance->GetCurrentMapCampaign();
    ASSERT_TRUE(map);
    map->maxFirePower = firepower;  // the allowance of the map being played
    // Comes after the new allowance is set, because the reset is what refills the firepower left
    // from it.
    weapons.weaponry->ResetWeaponsCampaign();
  }
};

TEST_F(Shooting, AMissileFromInsideAStructureIsRefusedAndALockedWeaponStillSpendsItsFreeUse) {
  Block("Cube", "Stone", {0, 0.5f, 3});
  Arm();
  Gun* mortar = GunOf("Mortar shell");
  ASSERT_FALSE(mortar->isUnlocked());
  mortar->freeUses = 3;
  // The block spans z = 2.5 to 3.5. From here its face is 0.3 away and the shot is refused; from z
  // = 1 it is 1.5 away and the shot goes out.
  Aim({0, 0.5f, 2.2f}, {0, 0.5f, 10});  // 0.3 from the block's face
  EXPECT_FALSE(FireWith("Mortar shell"));
  // The free use is taken before the muzzle check, so the refused shot costs one: 3 becomes 2, and
  // the good shot makes it 1.
  EXPECT_EQ(mortar->freeUses, 2);
  EXPECT_EQ(Prefs::GetInt("GunMortar shellFreeUses", 0), 2) << "the spent use is stored";
  Aim({0, 0.5f, 1.0f}, {0, 0.5f, 10});
  EXPECT_TRUE(FireWith("Mortar shell"));
  EXPECT_EQ(mortar->freeUses, 1);
}

TEST_F(Shooting, AimingAtTheSkyFiresNothingAndCostsNoFirepower) {
  Campaign(100);
  // The view points steeply up and meets no surface. A bomb needs one to sit on, so neither
  // firepower nor the shot count changes.
  Aim({0, 5, 0}, {0, 50, 10});
  const int shots = weapons.weaponry->GetShots();
  EXPECT_FALSE(FireWith("Bomb"));
  EXPECT_EQ(weapons.weaponry->GetFirepowerLeft(), 100);
  EXPECT_EQ(weapons.weaponry->GetShots(), shots);
  EXPECT_TRUE(scene.FindObjectsOfType<Charge>().empty());
}

TEST_F(Shooting, FirepowerCoversAShotExactlyAndThenRefuses) {
  Gun* rocket = GunOf("Rocket");
  // The allowance equals the price of one rocket, so the check has to accept an exact match and
  // leave 0.
  Campaign(rocket->firepower);
  Aim({0, 5, 0}, {0, 5, 10});
  EXPECT_TRUE(FireWith("Rocket"));
  EXPECT_EQ(weapons.weaponry->GetFirepowerLeft(), 0);
  EXPECT_FALSE(FireWith("Cannonball"));
  EXPECT_FALSE(FireWith("Rocket"));
  CampaignManager::instance->playingCampaign = false;  // sandbox: no allowance
  // No frame has run since the first rocket, so FireOnce is not held back by the reload.
  EXPECT_TRUE(FireWith("Rocket"));
}

TEST_F(Shooting, ReloadTakesPointEightFiveRealSecondsAndHoldingRefires) {
  Aim({0, 5, 0}, {0, 5, 10});
  ASSERT_TRUE(FireWith("Rocket"));
  EXPECT_FALSE(ps()->canShoot);
  Frames(48);  // 0.8 s
  EXPECT_FALSE(ps()->canShoot);
  // 48 + 4 frames make about 0.87 s, just past the 0.85 s reload.
  Frames(4);
  EXPECT_TRUE(ps()->canShoot);
  // Holding the button fires again each time the reload ends.
  const int before = PlayerShooting::shotsFired;
  ps()->shootPressed = true;
  // One second holds a shot at the press and another after 0.85 s. A third would need 1.7 s.
  Frames(60);
  ps()->shootPressed = false;
  EXPECT_EQ(PlayerShooting::shotsFired - before, 2);
}

TEST_F(Shooting, SurfaceWeaponsSitOnTheAimedSurfaceTurnedToItsNormal) {
  Wall({0, 5, 10.5f}, {10, 10, 1});  // face at z = 10, normal -Z
  Aim({0, 3, 0}, {0, 3, 10});
  ASSERT_TRUE(FireWith("Bomb"));
  auto charges = scene.FindObjectsOfType<Charge>();
  ASSERT_EQ(charges.size(), 1u);
  const Transform& t = charges[0]->transform();
  EXPECT_NEAR(t.position().z, 10, 0.05f);
  EXPECT_NEAR(t.position().y, 3, 0.05f);
  // The charge's own up axis is turned onto the surface normal, so on this wall it points along
  // -Z.
  const glm::vec3 up = t.rotation() * glm::vec3(0, 1, 0);
  EXPECT_NEAR(up.z, -1, 1e-3f);
}

TEST_F(Shooting, ATerrainWeaponGoesOnTheGroundBelowTheAimFacingTheHeading) {
  Wall({10.5f, 10, 0}, {1, 20, 20});  // a wall at x = 10
  Aim({0, 10, 0}, {10, 10, 0});       // heading +X, hitting 10 units up
  GunOf("Tornado")->Purchase();
  ASSERT_TRUE(FireWith("Tornado"));
  auto t = scene.FindObjectsOfType<TornadoControl>();
  ASSERT_EQ(t.size(), 1u);
  const glm::vec3 p = t[0]->transform().position();
  EXPECT_NEAR(p.x, 10, 0.05f);
  // The height comes from the ground and not from the aimed point at y = 10; x and z are kept from
  // the aim.
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, 0, 0.05f);
  const glm::vec3 f = t[0]->transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-3f);
  EXPECT_NEAR(f.y, 0, 1e-3f);
  // Force is stored in tenths and handed to the tornado in whole units.
  EXPECT_EQ(t[0]->windPower, GunOf("Tornado")->force / 10.0f);
}

TEST_F(Shooting, EditModeAndNumberKeysSelectInArmouryOrder) {
  Aim({0, 5, 0}, {0, 5, 10});
  ps()->PlaceModeOnly();
  EXPECT_FALSE(WeaponsScenario::FireOnce());
  ps()->ExplosionMode();
  // Injected keys take effect when a frame processes input, so the system is installed first, and
  // the press and the release each get a frame of their own.
  InputSystem::Install(scene);
  Input::InjectKey(Key::Digit4, true);
  Frames(1);
  Input::InjectKey(Key::Digit4, false);
  Frames(1);
  // Number keys count from 1 and gun ids from 0, so key 4 selects id 3.
  EXPECT_EQ(ps()->curGunID, 3);
  ps()->SetActiveGun(GunOf("Cannonball"));
  EXPECT_EQ(ps()->curGunID, WeaponsScenario::FindWeapon("Cannonball"));
}

}  // namespace
}  // namespace qorm::testing
