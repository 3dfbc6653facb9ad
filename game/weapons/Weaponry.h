#pragma once
// The armoury: every weapon in weapon-id order, the campaign firepower allowance, the shot
// counter and the free-use offer.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class Gun;
class TextGraphic;
class AnimatedContainer;

class Weaponry : public Component {
  QORM_COMPONENT(Weaponry)
 public:
  static Weaponry* instance;

  Ref<GameObject> weaponItemParent;
  std::vector<Gun*> guns;
  Ref<TextGraphic> firePowerCampaignT;
  int firePowerLeft = 0;
  bool intstantUse = true;
  Ref<AnimatedContainer> _freeGunUseFullOffer;
  Ref<AnimatedContainer> _freeGunUseLabelOffer;
  int pingsToOffer = 2;
  int pingsAmount = 0;
  int totalShots = 0;
  // The guns' storage: data assets outlive the charges that point at them.
  std::shared_ptr<std::vector<std::unique_ptr<Gun>>> storage;

  ~Weaponry() override;
  void Awake() override;

  bool TryShoot(Gun* gun);
  void ResetWeaponsCampaign();
  void UpdatePowerInUse();
  int GetFirepowerLeft() const { return firePowerLeft; }
  bool AllGunsUsed() const;
  void AddShotStat() { ++totalShots; }
  int GetShots() const { return totalShots; }
  void ResetTotalShots() { totalShots = 0; }
  void UnlockGun(int gunID);
  const std::vector<Gun*>& GetGunsArray() const { return guns; }
  static std::string ParamIdToString(int id);

  void PingFreeUseOffer();
  void ShowFreeUseOffer();
  void DelayFreeUseOffer();
  void WatchAdForFreeUse();

  // Weapon id by goodsName, or the first of a type given by name ("Missile", "Blackhole", ...);
  // -1 when none.
  int FindGun(const std::string& nameOrType) const;
};

}  // namespace qorm
