/*
 * Keeps the language code in Prefs and spreads a change to the scene. The static readers go
 * straight to the store and work without a manager, while a switch writes the code, refreshes the
 * active labels and then raises the event.
 */
#include "game/localisation/LanguageManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "game/localisation/TextLanguage.h"

namespace qorm {

LanguageManager* LanguageManager::Instance = nullptr;

LanguageManager::~LanguageManager() {
  if (Instance == this) Instance = nullptr;
}

void LanguageManager::Awake() {
  if (!Instance) Instance = this;  // a later duplicate does not take over
  // A font assigned beforehand is kept; otherwise managers share one static font, built on first
  // need.
  if (!_CN_Legacy_Font) {
    // Chinese punctuation and digits look right from the CJK face, so it leads this chain.
    static Font* legacy = Font::FromFamilies({"WenQuanYi Micro Hei", "DejaVu Sans"});
    _CN_Legacy_Font = legacy;
  }
  ChangeLanguageToCN();
}

void LanguageManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

std::string LanguageManager::GetLanguage() { return Prefs::GetString(kLanguageKey, DEFAULT_LANG); }
bool LanguageManager::IsRussian() { return GetLanguage() == "RU"; }
bool LanguageManager::IsEnglish() { return GetLanguage() == "ENG"; }
bool LanguageManager::IsChinese() { return GetLanguage() == "CN"; }

void LanguageManager::ChangeLanguageToRU() { Switch("RU"); }
void LanguageManager::ChangeLanguageToENG() { Switch("ENG"); }
void LanguageManager::ChangeLanguageToCN() { Switch("CN"); }

void LanguageManager::Switch(const char* code) {
  // Store first: the labels refreshed below read the code back from Prefs.
  Prefs::SetString(kLanguageKey, code);
  if (GameObject* go = gameObject())
    if (Scene* scene = go->scene())
      for (TextLanguage* t : scene->FindObjectsOfType<TextLanguage>())
        if (t->isActiveAndEnabled()) t->RefreshText();
  // Pictures are left alone here: they refresh when they are enabled.
  if (onChangeLang.listenerCount() > 0) onChangeLang.Invoke();
}

// Returns a reference to one of the arguments, so the caller's strings must outlive its use. An
// unknown or empty code gives cn.
const std::string& LanguageManager::Pick(const std::string& code, const std::string& ru, const std::string& eng,
                                         const std::string& cn) {
  if (code == "RU") return ru;
  if (code == "ENG") return eng;
  return cn;
}

const std::string& LanguageManager::Pick(const std::string& ru, const std::string& eng, const std::string& cn) {
  return Pick(GetLanguage(), ru, eng, cn);
}

}  // namespace qorm
