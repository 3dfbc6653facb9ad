/*
 * Picks one of three sprites by the stored language code, with Chinese as the fallback for codes
 * other than RU and ENG, and hands it to the object's Image if it has one.
 */
#include "game/localisation/ImageLanguage.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/localisation/LanguageManager.h"

namespace qorm {

void ImageLanguage::OnEnable() { RefreshImage(); }

void ImageLanguage::RefreshImage() {
  const std::string lang = LanguageManager::GetLanguage();
  if (lang == "RU") ChangeTextTo(_RU_Sprite);
  else if (lang == "ENG") ChangeTextTo(_ENG_Sprite);
  else ChangeTextTo(_CN_Sprite);
}

void ImageLanguage::ChangeTextTo(std::shared_ptr<UITexture> sprite) {
  if (Image* img = gameObject()->GetComponent<Image>()) img->SetSprite(std::move(sprite));
}

}  // namespace qorm
