/*
 * Keeps a deal's ownership as Prefs markers and caches it in isPurchased, which LoadDeal fills and
 * Purchase sets.
 */
#include "game/economy/Goods.h"

#include "engine/prefs/Prefs.h"

namespace qorm {

// An empty key counts as unowned, so an unset unlockKey unlocks nothing.
bool Goods::HasMarker(const std::string& key) { return !key.empty() && Prefs::HasKey(key); }

void Goods::SetMarker(const std::string& key) {
  if (!key.empty()) Prefs::SetString(key, "");
}

void SpecialDeal::LoadDeal() { isPurchased = HasMarker(unlockKey) || HasMarker(goodsName); }

void SpecialDeal::Purchase() {
  SetMarker(goodsName);
  SetMarker(unlockKey);
  isPurchased = true;
}

bool SpecialDeal::isUnlocked() {
  if (isPurchased) return true;
  if (isDefault) return true;
  return HasMarker(unlockKey);
}

}  // namespace qorm
