/*
 * Keeps a weapon's ownership and free uses in the preferences and formats its numbers for display.
 * Owning a gun means that the key "Gun" plus goodsName exists; the free uses sit under that key
 * with "FreeUses" added. LoadGun reads both, and unlocking, granting and spending write them back.
 */
#include "game/weapons/Gun.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/localisation/LanguageManager.h"
#include "game/weapons/WeaponHooks.h"

namespace qorm {

namespace {
// Indexed by the WeaponType value, so the order must follow the enum, and the 8 in both lookups
// must follow the length.
const char* kTypeNames[] = {"Missile", "Velcro", "Bomb", "Lightning", "OnTerrain", "Cannonball", "Blackhole", "Prop"};
}

const char* Gun::TypeName(WeaponType t) {
  const int i = static_cast<int>(t);
  return i >= 0 && i < 8 ? kTypeNames[i] : "UNKNOWN";
}

bool Gun::TypeFromName(const std::string& name, WeaponType& out) {
  for (int i = 0; i < 8; ++i)
    if (name == kTypeNames[i]) {
      out = static_cast<WeaponType>(i);
      return true;
    }
  return false;
}

void Gun::LoadGun() {
  freeUses = Prefs::GetInt("Gun" + goodsName + "FreeUses", 0);
  if (freeUses > 0) Log::Info("Free uses ", goodsName, " : ", freeUses);
  // Runs before the HasKey test, so a marker found here already counts as ownership in this call.
  for (const std::string& k : unlockKeys)
    if (HasMarker(k)) Prefs::SetString("Gun" + goodsName, "");
  if (Prefs::HasKey("Gun" + goodsName) || isDefault) isPurchased = true;
}

bool Gun::isUnlocked() {
  if (isPurchased) return true;
  // A marker hit is remembered in memory only; LoadGun is what stores it.
  for (const std::string& k : unlockKeys)
    if (HasMarker(k)) isPurchased = true;
  if (isPurchased) return true;
  return isDefault;
}

void Gun::UnlockGun() {
  isPurchased = true;
  if (gunVisual && WeaponHooks::refreshGunVisual) WeaponHooks::refreshGunVisual(this);
  Prefs::SetString("Gun" + goodsName, "");
}

void Gun::GrantFreeUses(int amount) {
  // Adds to the stored count, not the one in memory: stored 2 with amount -5 ends at 0.
  const int stored = Prefs::GetInt("Gun" + goodsName + "FreeUses", 0);
  freeUses = std::max(0, stored + amount);
  Prefs::SetInt("Gun" + goodsName + "FreeUses", freeUses);
}

void Gun::SpendFreeUse() {
  if (freeUses <= 0) return;
  --freeUses;
  Prefs::SetInt("Gun" + goodsName + "FreeUses", freeUses);
}

std::string Gun::getRadiusString() const {
  std::string s = std::to_string(radius / 10);
  if (radius % 10 != 0) s += "." + std::to_string(std::abs(radius % 10));
  return s;
}

std::string Gun::getForceString() const { return std::to_string(force); }

std::string Gun::getDurationString() const {
  std::string s = std::to_string(duration / 100);
  if (duration % 100 != 0) {
    const int r = std::abs(duration % 100);
    s += ".";
    // Without the padding zero a duration of 105 would read 1.5 instead of 1.05.
    if (r < 10) s += "0";
    s += std::to_string(r);
  }
  return s;
}

std::string Gun::GetDiscription() const { return LanguageManager::Pick(descriptionRU, description, descriptionCN); }

const std::string& Gun::GetName() const { return LanguageManager::Pick(nameRU, goodsName, nameCN); }

}  // namespace qorm
