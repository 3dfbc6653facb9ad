#include "game/maps/MapPackSO.h"

#include "engine/prefs/Prefs.h"

namespace qorm {

void MapPackSO::CheckStatus() {
  // An unlock key makes the bundle owned for good: its own marker is written.
  for (const std::string& key : unlockKeys)
    if (HasMarker(key)) SetMarker(MarkerKey());
  isPurchased = HasMarker(MarkerKey());
}

bool MapPackSO::isUnlocked() {
  for (const std::string& key : unlockKeys)
    if (HasMarker(key)) return true;
  return isPurchased || isDefault;
}

void MapPackSO::Purchase() {
  isPurchased = true;
  SetMarker(MarkerKey());
}

std::string MapPackSO::GetBundleName() const { return GetBundleName(Prefs::GetString("Language", "CN")); }

const std::string& MapPackSO::GetBundleName(const std::string& language) const {
  if (language == "RU") return bundleNameRU;
  if (language == "ENG") return bundleName;
  return bundleNameCN;
}

}  // namespace qorm
