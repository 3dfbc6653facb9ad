#pragma once
// A translatable label's three texts. It writes to the object's rich label, basic label or both.
// Chinese is drawn on a basic label with the manager's legacy font: the first Chinese refresh
// of a rich label replaces it, over two frames, with a centred best-fit basic label (once per
// label; later switches write to that basic label). Labels whose look must not change when
// Chinese is shown should therefore be basic labels from the start.
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/UI.h"

namespace qorm {

class Font;
class TextGraphic;

class TextLanguage : public Component {
  QORM_COMPONENT(TextLanguage)
 public:
  std::string _textRU, _textENG, _textCN;
  std::string curTextLang = "-";  // a code whose refresh is skipped; nothing changes it
  RoutineHandle _CNProcessing;
  bool isInRefreshCN = false;
  bool translated = false;
  static constexpr const char* SplitSimbolToFile = "|";
  static constexpr int kChineseBestFitMax = 50;

  void OnEnable() override;
  void Start() override;

  void RefreshText();
  void ChangeTextTo(const std::string& text);
  void UpdateFont(Font* font);
  void DisplayRU();
  void DisplayENG();
  void DisplayCN();
  // "ru|en|cn": exactly three parts, or the texts stay as they were.
  void SetNewTranslationStringFroALL(const std::string& newStr);
  std::string GetAllLanguagesStringToFile() const;
  std::string GetDefaultText() const;

  // Sets the three texts and shows the current language's.
  void SetTexts(std::string ru, std::string eng, std::string cn);

  Routine DelayedRefreshCN();

 private:
  // The label the Display* calls write to: the rich one if present, else the basic one.
  TextGraphic* DisplayLabel() const;
  // Finishes a replacement that was cut short (the object was switched off between its frames).
  void AddChineseLabel();
  // The look of the rich label being replaced, carried over to the basic one.
  struct Style {
    glm::vec4 color{1};
    TextOutline outline;
    UIShadow shadow;
    bool raycast = false;
    bool bold = false;
  } pendingStyle_;
  bool hasPendingStyle_ = false;
};

}  // namespace qorm
