#pragma once
// Touch-control models, free of any UI toolkit: rectangles in window pixels (top-left origin)
// in, directions and deltas out. Outputs use +y up (a joystick pushed up reads (0, 1); a drag
// upwards gives a positive y delta). A widget draws them from handleOffset() etc.
// Units: window pixels. Threading: main thread only.
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Input.h"

namespace qorm {

struct PixelRect {
  glm::vec2 min{0};
  glm::vec2 size{0};
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
  }
  glm::vec2 center() const { return min + size * 0.5f; }
};

// On-screen joystick: a touch that begins inside `area` grabs it until it lifts.
// Stick mode: the direction is the finger's offset from the centre over `handleRadius`
// (clamped to length 1, zero inside the dead zone, rescaled beyond it).
// Button mode: the area is a cluster of direction buttons; the finger presses the button of its
// quadrant, and widgets may press buttons directly; the direction is the normalised sum.
class VirtualJoystick {
 public:
  enum class Dir : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

  PixelRect area;
  float handleRadius = 75;   // pixels for full deflection
  float deadZone = 0.1f;     // fraction of handleRadius
  bool centreOnTouch = false;  // stick centre at the first touch point instead of the area centre

  void SetButtonMode(bool buttons);
  bool buttonMode() const { return buttonMode_; }
  void SetDirectionButton(Dir d, bool pressed);  // for button widgets

  void Update();  // from Input::touches()
  void Update(const std::vector<Touch>& touches);
  void Reset();

  glm::vec2 direction() const { return direction_; }
  bool held() const { return finger_ >= 0; }
  int fingerId() const { return finger_; }
  glm::vec2 stickCentre() const { return centre_; }
  // Where to draw the handle relative to the centre, pixels (+y down, like the screen).
  glm::vec2 handleOffset() const { return handleOffset_; }

 private:
  void Recompute(glm::vec2 touchPos, bool touching);
  bool buttonMode_ = false;
  bool widgetButtons_[4] = {};
  bool touchButtons_[4] = {};
  int finger_ = -1;
  glm::vec2 centre_{0};
  glm::vec2 handleOffset_{0};
  glm::vec2 direction_{0};
};

// Drag-to-look surface: tracks one touch that began inside `area` and reports how far it moved
// this frame, wherever it goes afterwards.
class TouchLookSurface {
 public:
  PixelRect area;

  void Update();  // from Input::touches()
  // `ignoreFingers`: touches owned by other controls (a joystick over the same area).
  void Update(const std::vector<Touch>& touches, std::span<const int> ignoreFingers = {});
  void Reset();

  glm::vec2 delta() const { return delta_; }  // pixels this frame, +y up
  bool dragging() const { return finger_ >= 0; }
  int fingerId() const { return finger_; }

 private:
  int finger_ = -1;
  glm::vec2 delta_{0};
};

}  // namespace qorm
