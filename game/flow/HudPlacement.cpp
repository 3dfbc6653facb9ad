/*
 * Picks one of two stored spots by comparing the window's height with its width, and moves the
 * element only when the answer changes.
 */
#include "game/flow/HudPlacement.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace qorm {

bool HudPlacement::Portrait() {
  UISystem* ui = UISystem::Current();
  if (!ui) return false;
  const glm::ivec2 s = ui->screenSize();
  return s.y > s.x;
}

void HudPlacement::Apply(bool force) {
  const int want = Portrait() ? 1 : 0;
  // applied_ starts at -1, so the first call gets past this check; PlaceHud forces because its
  // spots may have changed.
  if (want == applied_ && !force) return;
  applied_ = want;
  if (auto* rt = GetComponent<RectTransform>()) {
    const Spot& s = want ? portrait : landscape;
    rt->Place(s.anchor, s.size, s.position);
  }
}

HudPlacement* PlaceHud(GameObject* go, HudPlacement::Spot landscape, HudPlacement::Spot portrait) {
  if (!go) return nullptr;
  auto* p = go->GetComponent<HudPlacement>();
  if (!p) p = go->AddComponent<HudPlacement>();
  p->landscape = landscape;
  p->portrait = portrait;
  p->Apply(true);
  return p;
}

}  // namespace qorm
