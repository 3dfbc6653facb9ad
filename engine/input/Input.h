#pragma once
// Direct device state: keyboard, mouse, gamepad and touches, refreshed once per frame by
// InputSystem::BeginFrame (engine/input/InputSystem.h). No SDL types here.
//
// "Down"/"Up" queries are true in exactly the one frame in which the press/release was
// processed. A press and a release inside one frame report both Down and Up that frame.
// Mouse positions are pixels with the origin at the top-left of the window.
// Touches come from finger events only; the mouse never shows up as a touch unless
// SetSimulateTouchWithMouse(true), and fingers never move the mouse.
//
// Inject* calls queue synthetic events; they are processed at the next BeginFrame in the same
// way as device events (tests, scenario scripts).
// Threading: main thread only (SDL's event thread).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {

enum class Key : int32_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Space, Escape, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadEnter, NumpadPlus, NumpadMinus, NumpadMultiply, NumpadDivide, NumpadPeriod,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash,
  Backquote,
  Count
};

// Mouse buttons for GetMouseButton(i).
enum MouseButton : int { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2, kMouseBack = 3, kMouseForward = 4 };
inline constexpr int kMouseButtonCount = 5;

enum class GamepadButton : int32_t {
  South = 0, East, West, North,
  LeftShoulder, RightShoulder, Select, Start, Guide, LeftStickPress, RightStickPress,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Count
};

// Sticks read -1..1 with +Y up and +X right; triggers read 0..1.
enum class GamepadAxis : int32_t { LeftX = 0, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;          // small, stable while the finger is down; reused afterwards
  glm::vec2 position{0};     // pixels, origin top-left
  glm::vec2 deltaPosition{0};  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Keyboard.
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);  // pressed this frame
  static bool GetKeyUp(Key key);    // released this frame
  static bool anyKey();
  static bool anyKeyDown();
  static bool keyboardPresent();    // a keyboard event was ever seen (desktop: assumed true)

  // Mouse.
  static glm::vec2 mousePosition();
  static glm::vec2 mouseDelta();        // movement this frame (pixels; relative motion when locked)
  static glm::vec2 mouseScrollDelta();  // wheel notches this frame, +y away from the user
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // Gamepad (every connected controller feeds the one gamepad state).
  static bool gamepadConnected();
  static bool GetGamepadButton(GamepadButton b);
  static bool GetGamepadButtonDown(GamepadButton b);
  static bool GetGamepadButtonUp(GamepadButton b);
  static float GetGamepadAxis(GamepadAxis a);  // dead zone applied
  static glm::vec2 leftStick();
  static glm::vec2 rightStick();
  // Radial stick dead zone: lengths below `minimum` read 0, above `maximum` read 1, rescaled between.
  static void SetGamepadDeadZone(float minimum, float maximum = 0.925f);
  static float gamepadDeadZone();

  // Touches, in the order the fingers went down.
  static const std::vector<Touch>& touches();
  static int touchCount();
  static bool touchSupported();  // a finger event was ever seen, or mouse simulation is on
  static void SetSimulateTouchWithMouse(bool on);
  static bool simulateTouchWithMouse();

  // Pointer lock (relative mouse mode) and cursor visibility. Applied to the window when one
  // exists; the flags are kept either way.
  static void SetPointerLocked(bool locked);
  static bool pointerLocked();
  static void SetCursorVisible(bool visible);
  static bool cursorVisible();
  // Asks the application to end after this frame, as closing the window does.
  static void RequestQuit();

  // Screen (drawable) size in pixels, used to turn normalised finger coordinates into pixels.
  // The app sets it on creation and on every resize. Where the window's size in points differs
  // from its drawable size (HiDPI), pass the point size too: mouse positions and deltas, which
  // the platform gives in points, are then scaled to pixels, the unit the UI and camera use.
  static void SetScreenSize(int width, int height, int pointWidth = 0, int pointHeight = 0);
  static glm::ivec2 screenSize();
  static glm::vec2 pixelsPerPoint();

  // Synthetic events, processed at the next BeginFrame.
  static void InjectKey(Key key, bool down);
  static void InjectMouseMove(glm::vec2 position);                   // delta = change of position
  static void InjectMouseMove(glm::vec2 position, glm::vec2 delta);  // explicit delta (locked pointer)
  static void InjectMouseButton(int button, bool down);
  static void InjectMouseScroll(glm::vec2 delta);
  static void InjectGamepadAxis(GamepadAxis axis, float value);  // raw value, before the dead zone
  static void InjectGamepadButton(GamepadButton button, bool down);
  // phase Began, Moved, Ended or Canceled; position in pixels.
  static void InjectTouch(int fingerId, TouchPhase phase, glm::vec2 position);

  // Forgets every device state and queued event (a new scene, tests).
  static void ResetState();
};

}  // namespace qorm
