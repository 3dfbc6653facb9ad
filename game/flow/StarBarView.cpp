#include "game/flow/StarBarView.h"

#include "engine/ui/UI.h"

namespace qorm {

void StarBarView::LateUpdate() {
  const Image* img = bar.Get();
  if (!img) return;
  const bool red = img->color.g < 0.5f;
  if (img->fillAmount == shownFill_ && red == shownRed_) return;
  shownFill_ = img->fillAmount;
  shownRed_ = red;
  for (int i = 0; i < 3; ++i) {
    BasicLabel* s = stars[i].Get();
    if (!s) continue;
    const bool lit = img->fillAmount >= 0.2f * static_cast<float>(i + 1) - 0.01f;
    glm::vec4 c = img->color;
    c.a = 1;
    s->color = lit ? c : glm::vec4(1, 1, 1, 0.18f);
  }
}

}  // namespace qorm
