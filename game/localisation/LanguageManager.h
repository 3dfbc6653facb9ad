#pragma once
// The display language: a code stored under "Language" ("RU", "ENG" or "CN"). The manager sets
// Chinese every time it is created; the language buttons switch it until the next start.
// Every reader asks the store, so there is no cached language to go stale.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UI.h"

namespace qorm {

class Font;

class LanguageManager : public Component {
  QORM_COMPONENT(LanguageManager)
 public:
  static constexpr const char* DEFAULT_LANG = "CN";
  static constexpr const char* kLanguageKey = "Language";
  static LanguageManager* Instance;

  // Raised after every switch, once every active TextLanguage has refreshed. Screens that
  // compose texts in code (counters, weapon names) subscribe to rewrite theirs.
  UIEvent<> onChangeLang;
  // Rich-label fonts for Russian and English; the Chinese rich font is unused by the refresh.
  // Null stands for the engine's default chain (Latin, Cyrillic and CJK through fontconfig).
  Font* _RU_Font = nullptr;
  Font* _ENG_Font = nullptr;
  Font* _CN_Font = nullptr;
  // Font of the basic labels that show Chinese.
  Font* _CN_Legacy_Font = nullptr;

  ~LanguageManager() override;
  void Awake() override;
  void OnDestroy() override;

  static std::string GetLanguage();
  static bool IsRussian();
  static bool IsEnglish();
  static bool IsChinese();

  void ChangeLanguageToRU();
  void ChangeLanguageToENG();
  void ChangeLanguageToCN();

  // The three-text rule: Russian for "RU", English for "ENG", Chinese for any other code.
  static const std::string& Pick(const std::string& code, const std::string& ru, const std::string& eng,
                                 const std::string& cn);
  // The same for the current language.
  static const std::string& Pick(const std::string& ru, const std::string& eng, const std::string& cn);

 private:
  void Switch(const char* code);
};

}  // namespace qorm
