/*
 * Chooses between two stored texts by the language preference, read afresh on each call; without
 * current Prefs it assumes "RU".
 */
#include "game/structure/MaterialType.h"

#include "engine/prefs/Prefs.h"

namespace qorm {

const std::string& MaterialType::GetDescription() const {
  const std::string lang = Prefs::Current() ? Prefs::GetString("Language", "RU") : std::string("RU");
  return lang == "RU" ? descriptionRU : description;
}

}  // namespace qorm
