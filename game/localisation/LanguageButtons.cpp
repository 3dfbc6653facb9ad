/*
 * Builds a row of three language buttons and keeps their highlight in step with the stored
 * language. A click goes to the language manager, whose change event comes back to the row and
 * recolours it, so the click handler itself does no colouring. The subscription lasts from enable
 * to disable.
 */
#include "game/localisation/LanguageButtons.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/localisation/DoNotTranslate.h"
#include "game/localisation/LanguageManager.h"

namespace qorm {

void LanguageButtons::OnEnable() {
  // A listener_ of 0 means not subscribed, which keeps a repeated enable from adding a second
  // listener. Without a manager the row still colours itself once below.
  if (LanguageManager* lm = LanguageManager::Instance)
    if (!listener_) {
      Ref<LanguageButtons> self = this;
      listener_ = lm->onChangeLang.AddListener([self] {
        if (LanguageButtons* b = self.Get()) b->Refresh();
      });
    }
  Refresh();
}

void LanguageButtons::OnDisable() {
  if (LanguageManager* lm = LanguageManager::Instance)
    if (listener_) lm->onChangeLang.RemoveListener(listener_);
  listener_ = 0;
}

void LanguageButtons::Refresh() {
  const std::string lang = LanguageManager::GetLanguage();
  const bool ru = lang == "RU", eng = lang == "ENG";
  if (Image* i = ruBtn.Get()) i->color = ru ? currentColor : normalColor;
  if (Image* i = engBtn.Get()) i->color = eng ? currentColor : normalColor;
  // Codes other than RU and ENG light the Chinese button, matching the fallback used for texts.
  if (Image* i = cnBtn.Get()) i->color = !ru && !eng ? currentColor : normalColor;
}

LanguageButtons* LanguageButtons::Build(GameObject* parent, glm::vec2 buttonSize, float gap) {
  GameObject* row = UI::CreateObject("Language Buttons", parent);
  row->GetComponent<RectTransform>()->sizeDelta = {buttonSize.x * 3 + gap * 2, buttonSize.y};
  struct Entry {
    const char* name;
    const char* caption;  // each language named in itself
    void (LanguageManager::*call)();
  } specs[3] = {{"ChangeLanguageToRU()", "Русский", &LanguageManager::ChangeLanguageToRU},
                {"ChangeLanguageToENG()", "English", &LanguageManager::ChangeLanguageToENG},
                {"ChangeLanguageToCN()", "中文", &LanguageManager::ChangeLanguageToCN}};
  Image* images[3] = {};
  for (int i = 0; i < 3; ++i) {
    Button* b = UI::CreateButton(row, specs[i].name, specs[i].caption);
    auto* rt = b->GetComponent<RectTransform>();
    // With the default 200 by 90 buttons and gap 16 the left edges fall at 0, 216 and 432; the
    // last button ends at 632, the row width set above.
    rt->Place({0, 0.5f}, buttonSize, {(buttonSize.x + gap) * static_cast<float>(i), 0});
    rt->pivot = {0, 0.5f};
    if (auto* l = b->GetComponentInChildren<RichLabel>()) {
      l->fontSize = buttonSize.y * 0.4f;
      l->gameObject()->AddComponent<DoNotTranslate>();
    }
    auto call = specs[i].call;
    b->onClick.AddListener([call] {
      if (LanguageManager* lm = LanguageManager::Instance) (lm->*call)();
    });
    images[i] = b->GetComponent<Image>();
  }
  // OnEnable must not run before the three image references are set, or its first Refresh would
  // colour nothing.
  row->SetActive(false);  // fields first, then wake up
  auto* lb = row->AddComponent<LanguageButtons>();
  lb->ruBtn = images[0];
  lb->engBtn = images[1];
  lb->cnBtn = images[2];
  row->SetActive(true);
  return lb;
}

}  // namespace qorm
