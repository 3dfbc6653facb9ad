/*
 * Turns drags into camera rotation, taking the first tagged main camera that has a
 * PlayerController unless one was assigned beforehand.
 */
#include "game/player/UIRotator.h"

#include "engine/core/Scene.h"
#include "game/player/PlayerController.h"

namespace qorm {

void UIRotator::Awake() {
  if (pc) return;
  Scene* scene = gameObject()->scene();
  for (const auto& obj : scene->objects())
    if (obj->CompareTag("MainCamera"))
      if (auto* c = obj->GetComponent<PlayerController>()) {
        pc = c;
        return;
      }
}

void UIRotator::OnDrag(const UIPointerEvent& e) {
  const RectTransform* rt = rectTransform();
  const float scale = rt && rt->canvasScale() > 0 ? rt->canvasScale() : 1.0f;
  Rotate(e.delta * scale);  // events carry canvas units
}

void UIRotator::Rotate(glm::vec2 deltaPixels) {
  // Fifty pixels make one unit and the vertical sign flips: 100 right and 50 up becomes
  // RotateCam(2, -1).
  if (PlayerController* p = pc.Get()) p->RotateCam(deltaPixels.x / 50.0f, deltaPixels.y / -50.0f);
}

}  // namespace qorm
