/*
 * Adds the "hud." prefix to play-screen keys, then translates them once or binds a label to them.
 */
#include "game/flow/HudTexts.h"

#include "game/localisation/LocalisedTexts.h"

namespace qorm {

std::string HudKey(std::string_view key) { return "hud." + std::string(key); }

std::string HudText(std::string_view key) { return Tr(HudKey(key)); }

void SetHudText(TextGraphic* label, std::string_view key) {
  if (label) LocalisedTexts::Apply(label, HudKey(key));
}

}  // namespace qorm
