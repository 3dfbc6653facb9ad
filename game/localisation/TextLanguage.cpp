/*
 * Shows one of three stored texts on the object's label according to the language in the store.
 * Russian and English are written at once, while Chinese on a live rich label starts a routine
 * that swaps the label over two frames. A refresh may arrive in the middle of that swap, so
 * isInRefreshCN and the saved style record how far it got and let the refresh complete it. The
 * texts can also be packed into one line and read back.
 */
#include "game/localisation/TextLanguage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/localisation/LanguageManager.h"

namespace qorm {

namespace {

// Strips line breaks from both ends and leaves inner ones and spaces alone: "\nPlay\r\n" gives
// "Play".
std::string TrimLineFeeds(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == '\n' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// A rich label still counts until its deferred destruction has run.
RichLabel* LiveRich(const GameObject* go) {
  RichLabel* r = go ? go->GetComponent<RichLabel>() : nullptr;
  return r && !r->pendingDestroy() ? r : nullptr;
}

}  // namespace

void TextLanguage::OnEnable() {
  // Before a manager exists the refresh is left to Start, which runs it regardless.
  if (LanguageManager::Instance) RefreshText();
}

void TextLanguage::Start() { RefreshText(); }

void TextLanguage::RefreshText() {
  const std::string lang = LanguageManager::GetLanguage();
  if (lang == curTextLang) return;
  LanguageManager* lm = LanguageManager::Instance;
  if (lang == "RU" || lang == "ENG") {
    // A Chinese switch still waiting for its frames must not overwrite this one.
    StopRoutine(_CNProcessing);
    // The stopped routine may already have destroyed the rich label without adding its successor.
    // The object would then have no label to write to, so the basic one is added now and its
    // Chinese text is overwritten below.
    if (isInRefreshCN && !LiveRich(gameObject()) && !gameObject()->GetComponent<BasicLabel>()) AddChineseLabel();
  }
  if (lang == "RU") {
    if (LiveRich(gameObject())) UpdateFont(lm ? lm->_RU_Font : nullptr);
    ChangeTextTo(_textRU);
  } else if (lang == "ENG") {
    if (LiveRich(gameObject())) UpdateFont(lm ? lm->_ENG_Font : nullptr);
    ChangeTextTo(_textENG);
  } else if (LiveRich(gameObject())) {
    // Restarting drops an earlier wait, so two swaps do not run side by side on one label.
    StopRoutine(_CNProcessing);
    _CNProcessing = StartRoutine(DelayedRefreshCN());
  } else {
    if (isInRefreshCN && !gameObject()->GetComponent<BasicLabel>()) AddChineseLabel();
    ChangeTextTo(_textCN);
  }
}

void TextLanguage::ChangeTextTo(const std::string& text) {
  if (RichLabel* r = LiveRich(gameObject())) r->SetText(text);
  if (BasicLabel* b = gameObject()->GetComponent<BasicLabel>()) b->SetText(text);
}

void TextLanguage::UpdateFont(Font* font) {
  RichLabel* r = LiveRich(gameObject());
  if (!r) return;
  Font* f = font ? font : Font::Default();
  // A bold caption stays bold in every language.
  if (r->font && r->font->bold()) f = f->boldVariant();
  r->SetFont(f);
}

TextGraphic* TextLanguage::DisplayLabel() const {
  if (RichLabel* r = LiveRich(gameObject())) return r;
  return gameObject()->GetComponent<BasicLabel>();
}

void TextLanguage::DisplayRU() {
  if (TextGraphic* l = DisplayLabel()) l->SetText(_textRU);
}
void TextLanguage::DisplayENG() {
  if (TextGraphic* l = DisplayLabel()) l->SetText(_textENG);
}
void TextLanguage::DisplayCN() {
  if (TextGraphic* l = DisplayLabel()) l->SetText(_textCN);
}

void TextLanguage::SetTexts(std::string ru, std::string eng, std::string cn) {
  _textRU = std::move(ru);
  _textENG = std::move(eng);
  _textCN = std::move(cn);
  RefreshText();
}

// The swap runs once per component. It waits a frame, saves the look and destroys the rich label,
// waits another frame, then adds the basic label. A switch to Russian or English in the first wait
// stops it with nothing changed yet.
Routine TextLanguage::DelayedRefreshCN() {
  if (isInRefreshCN) co_return;
  co_await NextFrame();
  // Set before the label is destroyed, so that a refresh finding no label knows a swap was cut
  // short.
  isInRefreshCN = true;
  GameObject* go = gameObject();
  if (RichLabel* r = LiveRich(go)) {
    // The basic label that replaces it keeps its colours and outline.
    pendingStyle_ = {r->color, r->outline, r->textShadow, r->raycastTarget, r->font && r->font->bold()};
    hasPendingStyle_ = true;
    go->scene()->Destroy(r);
  }
  co_await NextFrame();  // the old label must be gone before the new one is added
  AddChineseLabel();
  _CNProcessing = {};
}

// Reuses a basic label if there is one. It writes the Chinese text, so a caller that wants another
// language must set its text afterwards.
void TextLanguage::AddChineseLabel() {
  GameObject* go = gameObject();
  BasicLabel* b = go->GetComponent<BasicLabel>();
  if (!b) b = go->AddComponent<BasicLabel>();
  b->alignment = HAlign::Center;
  b->verticalAlignment = VAlign::Middle;
  b->bestFit = true;
  b->bestFitMaxSize = kChineseBestFitMax;
  bool bold = false;
  // The saved look is used once; a later call leaves the label's colours as they are.
  if (hasPendingStyle_) {
    b->color = pendingStyle_.color;
    b->outline = pendingStyle_.outline;
    b->textShadow = pendingStyle_.shadow;
    b->raycastTarget = pendingStyle_.raycast;
    bold = pendingStyle_.bold;
    hasPendingStyle_ = false;
  }
  LanguageManager* lm = LanguageManager::Instance;
  Font* f = lm && lm->_CN_Legacy_Font ? lm->_CN_Legacy_Font : Font::Default();
  b->SetFont(bold ? f->boldVariant() : f);
  b->SetText(_textCN);
}

// "A|B|C" sets the three texts and "A||C" sets an empty English one, while "A|B" gives two parts
// and is refused with a warning. The label itself is not refreshed here.
void TextLanguage::SetNewTranslationStringFroALL(const std::string& newStr) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    const size_t bar = newStr.find(SplitSimbolToFile, from);
    // With no further bar the rest of the string is the last part, possibly empty.
    parts.push_back(newStr.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  if (parts.size() != 3) {
    Log::Warning(gameObject() ? gameObject()->name : std::string("?"), ": translationsData.Length!=3");
    return;
  }
  _textRU = parts[0];
  _textENG = parts[1];
  _textCN = parts[2];
}

std::string TextLanguage::GetAllLanguagesStringToFile() const {
  return TrimLineFeeds(_textRU) + SplitSimbolToFile + TrimLineFeeds(_textENG) + SplitSimbolToFile +
         TrimLineFeeds(_textCN);
}

std::string TextLanguage::GetDefaultText() const {
  const TextGraphic* l = LiveRich(gameObject());
  if (!l) l = gameObject()->GetComponent<BasicLabel>();
  if (!l) return "";
  // An empty label falls back to the first stored text that is not empty, in the order English,
  // Chinese, Russian.
  if (l->text().empty()) {
    for (const std::string* t : {&_textENG, &_textCN, &_textRU})
      if (!t->empty()) return *t;
  }
  return TrimLineFeeds(l->text());
}

}  // namespace qorm
