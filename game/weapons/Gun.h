#pragma once
// A weapon definition: what it places and explodes, its radius (tenths of a unit), force and
// duration (hundredths of a second), campaign firepower, descriptions and ownership.
#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "game/economy/Goods.h"

namespace qorm {

class GameObject;

class Gun : public Goods {
 public:
  enum class WeaponType : int32_t {
    Missile = 0,
    Velcro = 1,
    Bomb = 2,
    Lightning = 3,
    OnTerrain = 4,
    Cannonball = 5,
    Blackhole = 6,
    Prop = 7,
  };

  float spriteSizeMult = 1;
  Ref<GameObject> placePrefab;
  Ref<GameObject> explosionPrefab;
  Ref<GameObject> splitExplosionPrefab;
  Ref<GameObject> brokenPrefab;
  Ref<GameObject> slotUIObject;
  int amountCampaign = 0;
  int radius = 20;
  int force = 100;
  int duration = 20;
  std::string description, descriptionRU, descriptionCN;
  // Shown names; goodsName is the English one and the stored key.
  std::string nameRU, nameCN;
  int firepower = 30;
  WeaponType type = WeaponType::Missile;
  bool preoceduralExplosion = false;
  bool affectedByTimer = false;
  Ref<GameObject> gunVisual;
  int freeUses = 0;

  void Purchase() override { UnlockGun(); }
  bool isUnlocked() override;

  void LoadGun();
  void UnlockGun();
  void GrantFreeUses(int amount);
  // One free use spent by a shot, in memory and in the stored count (else it comes back at the
  // next start).
  void SpendFreeUse();
  void ResetCampaign() { amountCampaign = 0; }
  // The stored integers in world units and seconds; the merge arithmetic keeps the integers.
  static float Units(int tenths) { return static_cast<float>(tenths) / 10; }
  static float Seconds(int hundredths) { return static_cast<float>(hundredths) / 100; }
  float radiusUnits() const { return Units(radius); }
  float durationSeconds() const { return Seconds(duration); }
  int getRadius() const { return radius; }
  int getForce() const { return force; }
  int getDuration() const { return duration; }
  std::string getRadiusString() const;
  std::string getForceString() const;
  std::string getDurationString() const;
  std::string GetDiscription() const;
  // The name in the current language (the three-text rule).
  const std::string& GetName() const;

  static const char* TypeName(WeaponType t);
  // False for an unknown name.
  static bool TypeFromName(const std::string& name, WeaponType& out);
};

}  // namespace qorm
