/*
 * Feeds the touch model its screen rectangle each frame, then draws the result. Update passes the
 * rect and handle radius before advancing the model, so the handle offset and direction read
 * afterwards belong to this frame. Disabling resets the model and recentres the handle, so no held
 * direction survives.
 */
#include "game/player/TouchJoystick.h"

#include <algorithm>

#include "engine/prefs/Prefs.h"

namespace qorm {

void TouchJoystick::SetButsControl(bool buttons) {
  model_.SetButtonMode(buttons);
  if (GameObject* g = buttonsGroup.Get()) g->SetActive(buttons);
  if (GameObject* g = stickGroup.Get()) g->SetActive(!buttons);
  if (!storesSetting) return;
  // Button mode is stored as the key being present, stick mode as its absence.
  if (buttons)
    Prefs::SetString("ButsControl", "");
  else if (Prefs::HasKey("ButsControl"))
    Prefs::DeleteKey("ButsControl");
}

void TouchJoystick::Update() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const UIRect r = rt->screenRect();
  model_.area.min = {r.xMin, r.yMin};
  model_.area.size = r.size();
  // A 200 by 300 pixel rect with handleTravel 0.42 gives 84; a collapsed rect still gets 1.
  model_.handleRadius = std::max(1.0f, std::min(r.width(), r.height()) * handleTravel);
  model_.Update();
  if (RectTransform* h = handle.Get()) {
    const float scale = rt->canvasScale() > 0 ? rt->canvasScale() : 1.0f;
    const glm::vec2 off = model_.handleOffset();
    h->anchoredPosition = glm::vec2(off.x, -off.y) / scale;  // screen +y is down, canvas +y is up
  }
  if (model_.buttonMode()) {
    const glm::vec2 d = model_.direction();
    const bool lit[4] = {d.y > 0.3f, d.y < -0.3f, d.x < -0.3f, d.x > 0.3f};
    for (int i = 0; i < 4; ++i)
      if (Image* a = arrows[i].Get()) a->color = lit[i] ? arrowLit : arrowIdle;
  }
}

void TouchJoystick::OnDisable() {
  model_.Reset();
  if (RectTransform* h = handle.Get()) h->anchoredPosition = {0, 0};
}

}  // namespace qorm
