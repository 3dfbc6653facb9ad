/*
 * Turns a frame's touches into a joystick direction and a look-drag delta. Both controls claim a
 * finger whose touch begins inside their area and follow its id on later updates until it ends.
 * Recompute sets the joystick's handle, buttons and direction together. Where areas overlap,
 * update the joystick first, so its fingerId() can go into the look surface's ignoreFingers.
 */
#include "engine/input/TouchControls.h"

#include <algorithm>
#include <cmath>

namespace qorm {

namespace {
bool Live(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }
const Touch* FindTouch(const std::vector<Touch>& touches, int id) {
  for (const Touch& t : touches)
    if (t.fingerId == id) return &t;
  return nullptr;
}
}  // namespace

void VirtualJoystick::SetButtonMode(bool buttons) {
  buttonMode_ = buttons;
  Reset();
}

// Feeds the current handle position back in, so a held finger keeps its own button while the
// widget's is added or dropped.
void VirtualJoystick::SetDirectionButton(Dir d, bool pressed) {
  widgetButtons_[static_cast<int>(d)] = pressed;
  Recompute(centre_ + glm::vec2(handleOffset_.x, handleOffset_.y), finger_ >= 0);
}

void VirtualJoystick::Update() { Update(Input::touches()); }

void VirtualJoystick::Update(const std::vector<Touch>& touches) {
  if (finger_ >= 0) {
    const Touch* t = FindTouch(touches, finger_);
    if (!t || !Live(*t)) finger_ = -1;
  }
  if (finger_ < 0) {
    for (const Touch& t : touches)
      if (t.phase == TouchPhase::Began && area.Contains(t.position)) {
        finger_ = t.fingerId;
        // A centre under the finger starts the stick at zero; in button mode the quadrants stay
        // tied to the area's middle.
        centre_ = centreOnTouch && !buttonMode_ ? t.position : area.center();
        break;
      }
  }
  if (finger_ < 0) {
    centre_ = area.center();
    Recompute(centre_, false);
    return;
  }
  Recompute(FindTouch(touches, finger_)->position, true);
}

void VirtualJoystick::Reset() {
  finger_ = -1;
  centre_ = area.center();
  handleOffset_ = glm::vec2(0);
  std::fill(std::begin(touchButtons_), std::end(touchButtons_), false);
  Recompute(centre_, false);
}

void VirtualJoystick::Recompute(glm::vec2 touchPos, bool touching) {
  const float radius = std::max(handleRadius, 1.f);
  glm::vec2 off = touching ? touchPos - centre_ : glm::vec2(0);
  const float len = glm::length(off);
  if (len > radius) off *= radius / len;
  handleOffset_ = off;
  // Screen y grows downwards; directions grow upwards.
  const glm::vec2 v(off.x / radius, -off.y / radius);
  const float mag = glm::length(v);
  std::fill(std::begin(touchButtons_), std::end(touchButtons_), false);
  if (!buttonMode_) {
    // Output grows from 0 at the dead zone's edge: with deadZone 0.1, mag 0.55 gives length 0.45 /
    // 0.9 = 0.5. The <= also keeps a mag of 0 out of the division.
    direction_ = mag <= deadZone ? glm::vec2(0) : v * ((mag - deadZone) / (1 - deadZone) / mag);
    return;
  }
  if (touching && mag > deadZone) {
    // The quadrant's button: whichever axis dominates.
    if (std::abs(v.x) > std::abs(v.y))
      touchButtons_[static_cast<int>(v.x > 0 ? Dir::Right : Dir::Left)] = true;
    else
      touchButtons_[static_cast<int>(v.y > 0 ? Dir::Up : Dir::Down)] = true;
  }
  auto on = [&](Dir d) { return touchButtons_[static_cast<int>(d)] || widgetButtons_[static_cast<int>(d)]; };
  // Opposite buttons cancel; Up with Right gives (1, 1), normalised to about (0.71, 0.71).
  glm::vec2 sum((on(Dir::Right) ? 1.f : 0.f) - (on(Dir::Left) ? 1.f : 0.f),
                (on(Dir::Up) ? 1.f : 0.f) - (on(Dir::Down) ? 1.f : 0.f));
  const float sl = glm::length(sum);
  direction_ = sl > 0 ? sum / sl : glm::vec2(0);
}

void TouchLookSurface::Update() { Update(Input::touches()); }

void TouchLookSurface::Update(const std::vector<Touch>& touches, std::span<const int> ignoreFingers) {
  delta_ = glm::vec2(0);
  auto ignored = [&](int id) { return std::find(ignoreFingers.begin(), ignoreFingers.end(), id) != ignoreFingers.end(); };
  if (finger_ >= 0) {
    const Touch* t = FindTouch(touches, finger_);
    if (!t || ignored(finger_)) {
      finger_ = -1;
    } else {
      delta_ = glm::vec2(t->deltaPosition.x, -t->deltaPosition.y);
      // A lifting touch still reports its last movement; the finger is freed for the next update.
      if (!Live(*t)) finger_ = -1;
      return;
    }
  }
  // position - deltaPosition is where the touch started this frame, so a fast drag that has
  // already left the area still counts.
  for (const Touch& t : touches)
    if (t.phase == TouchPhase::Began && area.Contains(t.position - t.deltaPosition) && !ignored(t.fingerId)) {
      finger_ = t.fingerId;
      delta_ = glm::vec2(t.deltaPosition.x, -t.deltaPosition.y);
      return;
    }
}

void TouchLookSurface::Reset() {
  finger_ = -1;
  delta_ = glm::vec2(0);
}

}  // namespace qorm
