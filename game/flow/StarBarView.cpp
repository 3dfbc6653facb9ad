#include "game/flow/StarBarView.h"

#include "engine/ui/UI.h"

namespace qorm {

void StarBarView::LateUpdate() {
  Image* img = bar.Get();
  if (!img) return;
  // The bar is drawn by the glyphs only: a colour set on it is taken and the bar hidden again.
  const bool recoloured = img->color.a > 0;
  const glm::vec4 colour = recoloured ? img->color : shown_;
  img->color.a = 0;
  const bool red = colour.g < 0.5f;
  if (!recoloured && img->fillAmount == shownFill_ && red == shownRed_) return;
  shown_ = colour;
  shownFill_ = img->fillAmount;
  shownRed_ = red;
  for (int i = 0; i < 3; ++i) {
    BasicLabel* s = stars[i].Get();
    if (!s) continue;
    const bool lit = img->fillAmount >= 0.2f * static_cast<float>(i + 1) - 0.01f;
    glm::vec4 c = colour;
    c.a = 1;
    s->color = lit ? c : glm::vec4(1, 1, 1, 0.18f);
  }
}

}  // namespace qorm
