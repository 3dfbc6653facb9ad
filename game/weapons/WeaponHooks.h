#pragma once
// Calls from the weapons into parts of the game built later (slots, inventory, campaign,
// statistics, adverts, tutorial, on-screen log, analytics, the player's controller). Each hook
// is empty until its owner sets it at start-up; every caller checks it and carries on without.
#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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
  // Campaign: the current map's firepower allowance.
  static inline std::function<int()> campaignMaxFirePower;
  // Adverts for a free use: ready? show (false when it cannot)?
  static inline std::function<bool()> freeUseAdReady;
  static inline std::function<bool()> showFreeUseAd;
  static inline std::function<bool()> tutorialRunning;
  // On-screen log line and analytics.
  static inline std::function<void(const std::string&, float)> logMessage;
  static inline std::function<void(const std::string&)> analyticsEvent;
  // Pause menu (the "BackBtn" action).
  static inline std::function<void()> pauseMenu;
  // The player's controller. Without it the main camera is the fire point and aim.
  static inline std::function<bool(glm::vec3&, glm::quat&)> firePose;
  static inline std::function<void(const glm::vec3&, float, float)> startExploding;
  static inline std::function<void(float, float)> rotateCam;
  // Whether a map is being played (barrels only go off then). Without it: a map root exists.
  static inline std::function<bool()> mapIsPlaying;
};

}  // namespace qorm
