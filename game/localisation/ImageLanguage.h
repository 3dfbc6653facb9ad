#pragma once
// A picture with writing on it, in three languages. It refreshes when enabled (not on a switch).
#include <memory>

#include "engine/core/Component.h"

namespace qorm {

struct UITexture;

class ImageLanguage : public Component {
  QORM_COMPONENT(ImageLanguage)
 public:
  std::shared_ptr<UITexture> _RU_Sprite, _ENG_Sprite, _CN_Sprite;

  void OnEnable() override;
  void RefreshImage();
  void ChangeTextTo(std::shared_ptr<UITexture> sprite);
};

}  // namespace qorm
