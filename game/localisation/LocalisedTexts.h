#pragma once
// The game's own interface texts, from content/texts/*.json (one file per owner: menu.json,
// hud.json, ...). Each file is an object of key -> {"ru": ..., "en": ..., "cn": ...}; a text is
// reached as "<file>.<key>" ("menu.Play"). The format is in docs/texts.md.
//
//   LocalisedTexts::Apply(label, "hud.destroyed");      // a label that follows the language
//   log->LogMessage(Tr("weapons.locked"), 2);             // a text composed at the moment
//   FormatText(Tr("weapons.freeUses"), {std::to_string(n)})  // "{0}" replaced
#include <initializer_list>
#include <string>
#include <string_view>

namespace qorm {

class TextGraphic;
class TextLanguage;

struct LocalisedText {
  std::string ru, eng, cn;
  // By the three-text rule for the current language.
  const std::string& Current() const;
};

class LocalisedTexts {
 public:
  // Reads every *.json in `dir` (sorted by name). On a fault returns false with one message
  // "<file>: <key>: <what>"; the texts loaded before stay. A missing folder is only a warning.
  static bool Load(const std::string& dir, std::string& error);
  static bool LoadFile(const std::string& path, std::string& error);
  static void Clear();
  static size_t size();

  static const LocalisedText* Find(std::string_view key);
  // The current language's text; an unknown key shows as itself (and is logged once).
  static std::string Get(std::string_view key);
  // Gives the label's object a TextLanguage with the key's three texts and shows the current one.
  // Returns null (and leaves the label) when the key is unknown.
  static TextLanguage* Apply(TextGraphic* label, std::string_view key);
};

inline std::string Tr(std::string_view key) { return LocalisedTexts::Get(key); }

// Replaces "{0}", "{1}", ... by the arguments.
std::string FormatText(std::string pattern, std::initializer_list<std::string> args);

}  // namespace qorm
