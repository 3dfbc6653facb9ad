#pragma once
// Internal device state shared by Input, the action maps and InputSystem.
// Every scalar the action maps can bind to is one float in a flat control array.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Input.h"

namespace qorm::input_detail {

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kPadButtonCount = static_cast<int>(GamepadButton::Count);
constexpr int kPadAxisCount = static_cast<int>(GamepadAxis::Count);

// Control indices.
enum : uint16_t {
  kCtlKeyBase = 0,
  kCtlMouseButtonBase = kKeyCount,
  kCtlMouseDeltaX = kCtlMouseButtonBase + kMouseButtonCount,
  kCtlMouseDeltaY,   // +y up (action-map convention)
  kCtlMouseScrollX,
  kCtlMouseScrollY,
  kCtlMousePosX,
  kCtlMousePosY,     // from the bottom edge (action-map convention)
  kCtlPadButtonBase,
  kCtlPadAxisBase = kCtlPadButtonBase + kPadButtonCount,
  kCtlTouchPress = kCtlPadAxisBase + kPadAxisCount,
  kCtlTouchPosX,
  kCtlTouchPosY,     // from the bottom edge
  kCtlTouchDeltaX,
  kCtlTouchDeltaY,   // +y up
  kCtlAnyKey,
  kControlCount
};

// Up to a handful of controls change per event.
struct ChangedControls {
  std::array<uint16_t, 12> ids{};
  int count = 0;
  void Add(uint16_t id) {
    for (int i = 0; i < count; ++i)
      if (ids[i] == id) return;
    if (count < static_cast<int>(ids.size())) ids[count++] = id;
  }
};

struct DeviceEvent {
  enum Type : uint8_t { KeyEv, MouseMove, MouseButtonEv, Scroll, PadAxis, PadButton, Finger };
  Type type = KeyEv;
  bool down = false;
  bool hasDelta = false;
  int32_t code = 0;        // key, button, axis
  TouchPhase phase = TouchPhase::Began;
  int64_t finger = 0;      // device finger id (or injected id)
  bool injectedFinger = false;
  glm::vec2 pos{0};
  glm::vec2 delta{0};
  float value = 0;
};

struct TouchRecord {
  int64_t deviceId = 0;
  bool fromMouse = false;
  bool endPending = false;   // lifted in the frame it went down: report Ended next frame
  TouchPhase pendingPhase = TouchPhase::Ended;
};

struct Devices {
  std::array<float, kControlCount> value{};
  std::array<uint8_t, kControlCount> downFrame{};  // pressed this frame
  std::array<uint8_t, kControlCount> upFrame{};    // released this frame
  std::array<float, kPadAxisCount> rawAxis{};
  glm::vec2 mousePos{0};    // top-left origin
  glm::vec2 mouseDelta{0};  // +y down
  glm::vec2 scroll{0};
  std::vector<Touch> touches;
  std::vector<TouchRecord> touchRecords;  // parallel to touches
  std::vector<DeviceEvent> queue;         // injected events waiting for the next frame
  std::vector<void*> controllers;         // open SDL game controllers
  int keysDown = 0;
  float deadMin = 0.125f, deadMax = 0.925f;
  glm::ivec2 screen{0};
  glm::vec2 pixelsPerPoint{1, 1};  // window points (mouse, SDL) to screen pixels (HiDPI)
  bool keyboardSeen = true;
  bool touchSeen = false;
  bool virtualPad = false;
  bool simulateTouch = false;
  bool pointerLocked = false;
  bool cursorVisible = true;
};

Devices& D();

// Frame start: clears the per-frame flags and deltas, ages touches. Reports changed controls.
void BeginDeviceFrame(ChangedControls& changed);
// Applies one event to the device state.
void ApplyEvent(const DeviceEvent& e, ChangedControls& changed);
inline bool IsButtonControl(uint16_t c) {
  return c < kCtlMouseDeltaX || (c >= kCtlPadButtonBase && c < kCtlPadAxisBase) || c == kCtlTouchPress ||
         c == kCtlAnyKey;
}

}  // namespace qorm::input_detail
