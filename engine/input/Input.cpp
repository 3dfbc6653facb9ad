/*
 * Keeps the state of keyboard, mouse, gamepad and touch in one shared Devices object and answers
 * the static Input queries from it. The Inject calls push device events onto its queue, and
 * ApplyEvent turns one event into new control values and adds the controls it changed to the
 * caller's ChangedControls. BeginDeviceFrame has to run before a frame's events are applied,
 * because it clears the press and release flags, the summed deltas and the finished touches. Raw
 * pointer and touch positions are stored as delivered, while the matching position and delta
 * controls have their y axis flipped.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/detail/Devices.h"

namespace qorm {
namespace input_detail {

// A function-local static is built on first use, so code running during static initialization also
// gets a constructed object.
Devices& D() {
  static Devices d;
  return d;
}

namespace {

uint16_t KeyCtl(Key k) { return static_cast<uint16_t>(kCtlKeyBase + static_cast<int>(k)); }
uint16_t PadButtonCtl(int b) { return static_cast<uint16_t>(kCtlPadButtonBase + b); }
uint16_t PadAxisCtl(int a) { return static_cast<uint16_t>(kCtlPadAxisBase + a); }

// Flags an edge only on a real change of state. A press and release within one frame leave both
// the down and the up flag set while the value ends at 0, so a quick tap can still be noticed.
void SetButton(uint16_t ctl, bool down, ChangedControls& changed) {
  Devices& d = D();
  const bool was = d.value[ctl] > 0.5f;
  if (was == down) return;
  d.value[ctl] = down ? 1.f : 0.f;
  if (down)
    d.downFrame[ctl] = 1;
  else
    d.upFrame[ctl] = 1;
  changed.Add(ctl);
}

void SetValue(uint16_t ctl, float v, ChangedControls& changed) {
  Devices& d = D();
  if (d.value[ctl] == v) return;
  d.value[ctl] = v;
  changed.Add(ctl);
}

// Works on the stick's length rather than on each axis, which keeps its direction. With a zone of
// 0.2 to 0.9, (0.55, 0) gives (0.55 - 0.2) / 0.7 = 0.5, so (0.5, 0); a corner reading of (1, 1) is
// cut to length 1, about (0.71, 0.71).
glm::vec2 RadialDeadZone(glm::vec2 v) {
  const Devices& d = D();
  const float len = glm::length(v);
  // The second test avoids dividing by a zero length when deadMin is 0.
  if (len <= d.deadMin || len <= 0) return glm::vec2(0);
  const float span = std::max(d.deadMax - d.deadMin, 1e-4f);
  const float scaled = std::min((len - d.deadMin) / span, 1.f);
  return v * (scaled / len);
}

// Recomputes both sticks from the raw axes, because one axis changes what its partner reports.
// With the zone 0.2 to 0.9, x = 0.15 alone reads 0, but once y reaches 0.5 the same x reads about
// 0.13. Triggers skip the dead zone and are only clamped to 0..1.
void RefreshPadAxes(ChangedControls& changed) {
  Devices& d = D();
  const int lx = static_cast<int>(GamepadAxis::LeftX), ly = static_cast<int>(GamepadAxis::LeftY);
  const int rx = static_cast<int>(GamepadAxis::RightX), ry = static_cast<int>(GamepadAxis::RightY);
  const glm::vec2 l = RadialDeadZone({d.rawAxis[lx], d.rawAxis[ly]});
  const glm::vec2 r = RadialDeadZone({d.rawAxis[rx], d.rawAxis[ry]});
  SetValue(PadAxisCtl(lx), l.x, changed);
  SetValue(PadAxisCtl(ly), l.y, changed);
  SetValue(PadAxisCtl(rx), r.x, changed);
  SetValue(PadAxisCtl(ry), r.y, changed);
  for (int t : {static_cast<int>(GamepadAxis::LeftTrigger), static_cast<int>(GamepadAxis::RightTrigger)})
    SetValue(PadAxisCtl(t), std::clamp(d.rawAxis[t], 0.f, 1.f), changed);
}

// The first touch in the list supplies position and delta, even in the frame it ends; press is 1
// while any touch is still held. Without touches the position controls keep their last values.
void RefreshPrimaryTouch(ChangedControls& changed) {
  Devices& d = D();
  const Touch* primary = nullptr;
  bool pressed = false;
  for (size_t i = 0; i < d.touches.size(); ++i) {
    const Touch& t = d.touches[i];
    const bool live = d.touchRecords[i].endPending ||
                      (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled);
    if (!primary) primary = &t;
    // A touch waiting to report its end already counts as released here, although its phase still
    // reads Began.
    if (live && !d.touchRecords[i].endPending) pressed = true;
  }
  SetValue(kCtlTouchPress, pressed ? 1.f : 0.f, changed);
  if (primary) {
    SetValue(kCtlTouchPosX, primary->position.x, changed);
    // Flips y against the screen height: at height 1080 a touch at y = 100 gives 980. The delta
    // below only needs its sign changed.
    SetValue(kCtlTouchPosY, static_cast<float>(d.screen.y) - primary->position.y, changed);
    SetValue(kCtlTouchDeltaX, primary->deltaPosition.x, changed);
    SetValue(kCtlTouchDeltaY, -primary->deltaPosition.y, changed);
  }
}

// Ended touches hold their id until the next BeginDeviceFrame removes them, so two listed touches
// never share one. When the preferred id is negative or taken, the lowest free id is used.
int FreeFingerId(int preferred) {
  const Devices& d = D();
  if (preferred >= 0) {
    bool used = false;
    for (const Touch& t : d.touches) used |= t.fingerId == preferred;
    if (!used) return preferred;
  }
  for (int id = 0;; ++id) {
    bool used = false;
    for (const Touch& t : d.touches) used |= t.fingerId == id;
    if (!used) return id;
  }
}

// The touch still held by this device finger, or -1.
int FindLiveTouch(int64_t deviceId, bool fromMouse) {
  const Devices& d = D();
  for (size_t i = 0; i < d.touches.size(); ++i) {
    const TouchRecord& r = d.touchRecords[i];
    // Skipping a touch whose end is pending lets the same finger come down again within the frame
    // as a second touch.
    if (r.deviceId != deviceId || r.fromMouse != fromMouse || r.endPending) continue;
    const TouchPhase p = d.touches[i].phase;
    if (p != TouchPhase::Ended && p != TouchPhase::Canceled) return static_cast<int>(i);
  }
  return -1;
}

// Begins, moves or ends the touch of one device finger. A second Began for a finger already held
// is treated as a movement.
void ApplyTouch(int64_t deviceId, bool fromMouse, TouchPhase phase, glm::vec2 pos, ChangedControls& changed,
                int preferredId = -1) {
  Devices& d = D();
  int i = FindLiveTouch(deviceId, fromMouse);
  if (phase == TouchPhase::Began && i < 0) {
    Touch t;
    t.fingerId = FreeFingerId(preferredId);
    t.position = pos;
    t.phase = TouchPhase::Began;
    // touches and touchRecords are parallel lists: entry i of one belongs to entry i of the other,
    // so they must grow and shrink together.
    d.touches.push_back(t);
    TouchRecord r;
    r.deviceId = deviceId;
    r.fromMouse = fromMouse;
    d.touchRecords.push_back(r);
    RefreshPrimaryTouch(changed);
    return;
  }
  // A move or end without a held touch is dropped.
  if (i < 0) return;
  Touch& t = d.touches[i];
  // Adds up over all events of the frame, and must run before the old position is overwritten.
  t.deltaPosition += pos - t.position;
  t.position = pos;
  if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
    // A touch that began this frame keeps Began until the frame is over, so code that polls once a
    // frame sees the start; the end is stored and shown by the next BeginDeviceFrame.
    if (t.phase == TouchPhase::Began) {
      d.touchRecords[i].endPending = true;
      d.touchRecords[i].pendingPhase = phase;
    } else {
      t.phase = phase;
    }
  } else if (t.phase != TouchPhase::Began) {
    t.phase = TouchPhase::Moved;
  }
  RefreshPrimaryTouch(changed);
}

}  // namespace

void BeginDeviceFrame(ChangedControls& changed) {
  Devices& d = D();
  d.downFrame.fill(0);
  d.upFrame.fill(0);
  d.mouseDelta = glm::vec2(0);
  d.scroll = glm::vec2(0);
  SetValue(kCtlMouseDeltaX, 0, changed);
  SetValue(kCtlMouseDeltaY, 0, changed);
  SetValue(kCtlMouseScrollX, 0, changed);
  SetValue(kCtlMouseScrollY, 0, changed);
  // Ended touches leave; a touch lifted in the frame it began now reports its end.
  size_t w = 0;
  // Compacts both lists in place; w never passes i, so no unread entry is overwritten. Order is
  // kept, so the primary touch stays first. A tap within one frame reads Began in that frame,
  // Ended in the next, and is gone in the one after.
  for (size_t i = 0; i < d.touches.size(); ++i) {
    Touch t = d.touches[i];
    TouchRecord r = d.touchRecords[i];
    if (!r.endPending && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)) continue;
    if (r.endPending) {
      t.phase = r.pendingPhase;
      r.endPending = false;
    } else {
      // A held touch counts as resting until an event of this frame turns it into Moved.
      t.phase = TouchPhase::Stationary;
    }
    t.deltaPosition = glm::vec2(0);
    d.touches[w] = t;
    d.touchRecords[w] = r;
    ++w;
  }
  d.touches.resize(w);
  d.touchRecords.resize(w);
  RefreshPrimaryTouch(changed);
  // RefreshPrimaryTouch leaves the deltas alone when the list is empty, so the last movement would
  // otherwise linger.
  if (d.touches.empty()) {
    SetValue(kCtlTouchDeltaX, 0, changed);
    SetValue(kCtlTouchDeltaY, 0, changed);
  }
}

void ApplyEvent(const DeviceEvent& e, ChangedControls& changed) {
  Devices& d = D();
  switch (e.type) {
    case DeviceEvent::KeyEv: {
      if (e.code <= 0 || e.code >= kKeyCount) return;
      const uint16_t ctl = KeyCtl(static_cast<Key>(e.code));
      const bool was = d.value[ctl] > 0.5f;
      // Repeated downs must not reach keysDown, or the count would never return to 0 and the
      // any-key control would stay pressed.
      if (was == e.down) return;
      d.keysDown += e.down ? 1 : -1;
      SetButton(ctl, e.down, changed);
      // Only the step between no keys and one key makes an edge: pressing B while A is held raises
      // the count to 2 and sets no new any-key press.
      SetButton(kCtlAnyKey, d.keysDown > 0, changed);
      return;
    }
    case DeviceEvent::MouseMove: {
      // Without a delta of its own, the event's movement is taken from the previous position, so
      // this must come before mousePos is updated.
      const glm::vec2 delta = e.hasDelta ? e.delta : e.pos - d.mousePos;
      d.mousePos = e.pos;
      // Several moves in one frame are summed, and the controls carry the running total rather
      // than the last step.
      d.mouseDelta += delta;
      SetValue(kCtlMouseDeltaX, d.mouseDelta.x, changed);
      SetValue(kCtlMouseDeltaY, -d.mouseDelta.y, changed);
      SetValue(kCtlMousePosX, d.mousePos.x, changed);
      SetValue(kCtlMousePosY, static_cast<float>(d.screen.y) - d.mousePos.y, changed);
      if (d.simulateTouch && d.value[kCtlMouseButtonBase + static_cast<int>(kMouseLeft)] > 0.5f)
        ApplyTouch(-1, true, TouchPhase::Moved, d.mousePos, changed);
      return;
    }
    case DeviceEvent::MouseButtonEv: {
      if (e.code < 0 || e.code >= kMouseButtonCount) return;
      SetButton(static_cast<uint16_t>(kCtlMouseButtonBase + e.code), e.down, changed);
      // The simulated touch starts and ends at the last known mouse position; the event's own
      // position is not read.
      if (d.simulateTouch && e.code == kMouseLeft)
        ApplyTouch(-1, true, e.down ? TouchPhase::Began : TouchPhase::Ended, d.mousePos, changed);
      return;
    }
    case DeviceEvent::Scroll:
      d.scroll += e.delta;
      SetValue(kCtlMouseScrollX, d.scroll.x, changed);
      SetValue(kCtlMouseScrollY, d.scroll.y, changed);
      return;
    case DeviceEvent::PadAxis:
      if (e.code < 0 || e.code >= kPadAxisCount) return;
      // The raw value is stored so that the dead zone can be worked out again from both axes of a
      // stick.
      d.rawAxis[e.code] = std::clamp(e.value, -1.f, 1.f);
      RefreshPadAxes(changed);
      return;
    case DeviceEvent::PadButton:
      if (e.code < 0 || e.code >= kPadButtonCount) return;
      SetButton(PadButtonCtl(e.code), e.down, changed);
      return;
    case DeviceEvent::Finger:
      d.touchSeen = true;
      // Only injected fingers ask for a particular finger id; device fingers take the lowest free
      // one.
      ApplyTouch(e.finger, false, e.phase, e.pos, changed, e.injectedFinger ? e.code : -1);
      return;
  }
}

}  // namespace input_detail

using namespace input_detail;

namespace {
bool Flag(const std::array<uint8_t, kControlCount>& a, int ctl) { return a[ctl] != 0; }
bool ValidKey(Key k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCount; }
bool ValidMouse(int b) { return b >= 0 && b < kMouseButtonCount; }
bool ValidPad(GamepadButton b) { return static_cast<int>(b) >= 0 && static_cast<int>(b) < kPadButtonCount; }
void Queue(const DeviceEvent& e) { D().queue.push_back(e); }
}  // namespace

bool Input::GetKey(Key key) { return ValidKey(key) && D().value[kCtlKeyBase + static_cast<int>(key)] > 0.5f; }
// Reads the frame's edge flag, not the current value, so it can be true while GetKey is already
// false after a quick tap.
bool Input::GetKeyDown(Key key) { return ValidKey(key) && Flag(D().downFrame, kCtlKeyBase + static_cast<int>(key)); }
bool Input::GetKeyUp(Key key) { return ValidKey(key) && Flag(D().upFrame, kCtlKeyBase + static_cast<int>(key)); }
// Counts keyboard keys only; mouse and gamepad buttons do not raise it.
bool Input::anyKey() { return D().keysDown > 0; }
bool Input::anyKeyDown() { return Flag(D().downFrame, kCtlAnyKey); }
bool Input::keyboardPresent() { return D().keyboardSeen; }

// Returns the position as delivered, without the y flip applied to the mouse position control.
glm::vec2 Input::mousePosition() { return D().mousePos; }
glm::vec2 Input::mouseDelta() { return D().mouseDelta; }
glm::vec2 Input::mouseScrollDelta() { return D().scroll; }
bool Input::GetMouseButton(int b) { return ValidMouse(b) && D().value[kCtlMouseButtonBase + b] > 0.5f; }
bool Input::GetMouseButtonDown(int b) { return ValidMouse(b) && Flag(D().downFrame, kCtlMouseButtonBase + b); }
bool Input::GetMouseButtonUp(int b) { return ValidMouse(b) && Flag(D().upFrame, kCtlMouseButtonBase + b); }

bool Input::gamepadConnected() { return !D().controllers.empty() || D().virtualPad; }
bool Input::GetGamepadButton(GamepadButton b) {
  return ValidPad(b) && D().value[kCtlPadButtonBase + static_cast<int>(b)] > 0.5f;
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
  return ValidPad(b) && Flag(D().downFrame, kCtlPadButtonBase + static_cast<int>(b));
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
  return ValidPad(b) && Flag(D().upFrame, kCtlPadButtonBase + static_cast<int>(b));
}
// Gives the value after dead zone and clamping, and 0 for an axis out of range.
float Input::GetGamepadAxis(GamepadAxis a) {
  const int i = static_cast<int>(a);
  return i >= 0 && i < kPadAxisCount ? D().value[kCtlPadAxisBase + i] : 0.f;
}
glm::vec2 Input::leftStick() { return {GetGamepadAxis(GamepadAxis::LeftX), GetGamepadAxis(GamepadAxis::LeftY)}; }
glm::vec2 Input::rightStick() { return {GetGamepadAxis(GamepadAxis::RightX), GetGamepadAxis(GamepadAxis::RightY)}; }
// Keeps the maximum at least 0.01 above the minimum; the 0.99 cap leaves room for that below 1.
// Stick values follow the new zone from the next axis event on.
void Input::SetGamepadDeadZone(float minimum, float maximum) {
  D().deadMin = std::clamp(minimum, 0.f, 0.99f);
  D().deadMax = std::clamp(maximum, D().deadMin + 0.01f, 1.f);
}
float Input::gamepadDeadZone() { return D().deadMin; }

// Refers to the live list, which the next events and device frame change; copy it to keep a
// snapshot.
const std::vector<Touch>& Input::touches() { return D().touches; }
int Input::touchCount() { return static_cast<int>(D().touches.size()); }
bool Input::touchSupported() { return D().touchSeen || D().simulateTouch; }
void Input::SetSimulateTouchWithMouse(bool on) { D().simulateTouch = on; }
bool Input::simulateTouchWithMouse() { return D().simulateTouch; }

void Input::SetPointerLocked(bool locked) {
  // Headless runs have no window to lock the pointer to; the flag is kept all the same.
  D().pointerLocked = locked;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}
bool Input::pointerLocked() { return D().pointerLocked; }
void Input::SetCursorVisible(bool visible) {
  D().cursorVisible = visible;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
bool Input::cursorVisible() { return D().cursorVisible; }

// Pixels per point is the ratio of the two sizes, such as 2880 / 1440 = 2, and falls back to 1
// when either size is not positive.
void Input::SetScreenSize(int width, int height, int pointWidth, int pointHeight) {
  Devices& d = D();
  d.screen = {std::max(width, 0), std::max(height, 0)};
  d.pixelsPerPoint = {pointWidth > 0 && width > 0 ? static_cast<float>(width) / static_cast<float>(pointWidth) : 1.f,
                      pointHeight > 0 && height > 0 ? static_cast<float>(height) / static_cast<float>(pointHeight) : 1.f};
}
glm::ivec2 Input::screenSize() { return D().screen; }
glm::vec2 Input::pixelsPerPoint() { return D().pixelsPerPoint; }

// Like the other Inject calls, this only queues the event; key queries change once it has been
// applied.
void Input::InjectKey(Key key, bool down) {
  DeviceEvent e;
  e.type = DeviceEvent::KeyEv;
  e.code = static_cast<int32_t>(key);
  e.down = down;
  Queue(e);
}
// Leaves hasDelta unset, so the movement is worked out from the previous position when the event
// is applied.
void Input::InjectMouseMove(glm::vec2 position) {
  DeviceEvent e;
  e.type = DeviceEvent::MouseMove;
  e.pos = position;
  Queue(e);
}
void Input::InjectMouseMove(glm::vec2 position, glm::vec2 delta) {
  DeviceEvent e;
  e.type = DeviceEvent::MouseMove;
  e.pos = position;
  e.delta = delta;
  e.hasDelta = true;
  Queue(e);
}
void Input::InjectMouseButton(int button, bool down) {
  DeviceEvent e;
  e.type = DeviceEvent::MouseButtonEv;
  e.code = button;
  e.down = down;
  Queue(e);
}
void Input::InjectMouseScroll(glm::vec2 delta) {
  DeviceEvent e;
  e.type = DeviceEvent::Scroll;
  e.delta = delta;
  Queue(e);
}
void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
  // Set at once rather than with the queued event, so gamepadConnected is true right after the
  // call.
  D().virtualPad = true;
  DeviceEvent e;
  e.type = DeviceEvent::PadAxis;
  e.code = static_cast<int32_t>(axis);
  e.value = value;
  Queue(e);
}
void Input::InjectGamepadButton(GamepadButton button, bool down) {
  D().virtualPad = true;
  DeviceEvent e;
  e.type = DeviceEvent::PadButton;
  e.code = static_cast<int32_t>(button);
  e.down = down;
  Queue(e);
}
void Input::InjectTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
  // Stationary is derived at the start of each frame; passed on as an event it would mark a held
  // touch as Moved.
  if (phase == TouchPhase::Stationary) return;
  DeviceEvent e;
  e.type = DeviceEvent::Finger;
  // Injected fingers live in their own id range so they never meet device fingers.
  e.finger = (int64_t{1} << 62) + fingerId;
  // Also passed as the preferred id, so the touch reports the caller's fingerId unless a listed
  // touch already has it.
  e.code = fingerId;
  e.injectedFinger = true;
  e.phase = phase;
  e.pos = position;
  Queue(e);
}

// Returns everything to its defaults, including queued events, held controls and the dead zone,
// except the open controllers and the screen measures.
void Input::ResetState() {
  Devices& d = D();
  // Moved out first because the assignment below replaces the whole object and would lose the
  // handles.
  std::vector<void*> controllers = std::move(d.controllers);
  const glm::ivec2 screen = d.screen;
  const glm::vec2 ppp = d.pixelsPerPoint;
  d = Devices{};
  d.pixelsPerPoint = ppp;
  d.controllers = std::move(controllers);  // still open; InputSystem owns them
  d.screen = screen;
}

}  // namespace qorm
