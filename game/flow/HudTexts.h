#pragma once
// The play screen's texts, from content/texts/hud.json ("hud.<key>"), in the current language.
#include <string>
#include <string_view>

namespace qorm {

class TextGraphic;

// "hud.<key>": what HudStyle::Label takes to show a text that follows the language.
std::string HudKey(std::string_view key);
std::string HudText(std::string_view key);
// Sets the label to the text and keeps it following the language.
void SetHudText(TextGraphic* label, std::string_view key);

}  // namespace qorm
