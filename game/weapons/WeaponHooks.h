#pragma once
// Calls from the weapons into parts of the game not built yet: statistics, slots and inventory,
// the campaign, adverts, the tutorial and analytics. They are all listed and set in one place,
// game/flow/GameWiring.cpp; each is empty until its owner exists, and every caller carries on
// without it. A part that exists is called directly through its static instance instead.
#include <functional>
#include <string>

namespace qorm {

class Gun;

struct WeaponHooks {
  // Statistics: a gun used, a barrel gone off.
  static inline std::function<void(Gun*)> statRecordGunUse;
  static inline std::function<void()> statRecordBarrelGoOff;
  // Slots and inventory: refresh after firepower or free uses change; open the slot editor;
  // whether any weapon is still locked; refresh one gun's inventory entry.
  static inline std::function<void()> refreshSlots;
  static inline std::function<void()> freeSlotsRefresh;
  static inline std::function<void()> editSlots;
  static inline std::function<bool()> hasLockedGun;
  static inline std::function<void(Gun*)> refreshGunVisual;
  // Adverts for a free use: ready? show (false when it cannot)?
  static inline std::function<bool()> freeUseAdReady;
  static inline std::function<bool()> showFreeUseAd;
  static inline std::function<bool()> tutorialRunning;
  // Analytics.
  static inline std::function<void(const std::string&)> analyticsEvent;
};

}  // namespace qorm
