/*
 * Turns SDL events and posted synthetic input into device state and action callbacks, once per
 * frame. BeginFrame drives it: it rolls the device state over, applies the injected queue, drains
 * SDL, then ticks the actions and fires their callbacks. Each polled event goes to the listeners
 * first; Translate then reduces it to a DeviceEvent that ApplyAndRoute applies and reports to the
 * action runtime. The Post functions go the other way, building SDL events so synthetic input
 * meets the same path. Install creates the system and ties its life to a scene; the listeners, the
 * quit flag and the instance pointer are shared by the whole process.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/detail/Devices.h"
#include "engine/input/detail/Runtime.h"

namespace qorm {

using namespace input_detail;

namespace {

// An empty fn marks a removed listener. The slot stays in place until BeginFrame sweeps it, so
// positions hold while PollSdl walks the list.
struct ListenerSlot {
  int id;
  InputSystem::Listener fn;
};
// Built on first use, so a listener can be added before any InputSystem exists.
std::vector<ListenerSlot>& Listeners() {
  static std::vector<ListenerSlot> l;
  return l;
}
// Ids count up from 1 and are not handed out again after a removal.
int g_nextListener = 1;
// Latches: once set it stays set until ClearQuitRequest or the creation of a new system in
// Install.
bool g_quit = false;
// Does not own; the host component's shared_ptr does.
InputSystem* g_instance = nullptr;

// Keeps the system alive exactly as long as its scene: the scene destroys this object last thing.
class InputSystemHost : public Component {
  QORM_COMPONENT(InputSystemHost)
 public:
  InputSystemHost() = default;
  // Sharing the pointer would let a destroyed copy unregister the original's system from the
  // scene.
  InputSystemHost(const InputSystemHost& o) : Component(o) {}  // a copy owns no system
  std::shared_ptr<InputSystem> system;
  void OnDestroy() override {
    // The scene holds a raw pointer, so it must forget the system before the reset below can free
    // it.
    if (system && gameObject() && gameObject()->scene()) gameObject()->scene()->RemoveSystem(system.get());
    system.reset();
  }
};

// Works on physical key positions, not on typed characters. The range cases need both enums to run
// in the same unbroken order: SDL_SCANCODE_C is two past SDL_SCANCODE_A, so it gives Key::A + 2.
// Anything unmapped becomes Key::None, which Translate drops.
Key KeyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
  // SDL places 0 after 9, so it falls outside the 1 to 9 run; keypad 0 needs its own case below
  // for the same reason.
  if (sc == SDL_SCANCODE_0) return Key::Digit0;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Numpad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    case SDL_SCANCODE_KP_0: return Key::Numpad0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_KP_ENTER: return Key::NumpadEnter;
    case SDL_SCANCODE_KP_PLUS: return Key::NumpadPlus;
    case SDL_SCANCODE_KP_MINUS: return Key::NumpadMinus;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::NumpadMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return Key::NumpadDivide;
    case SDL_SCANCODE_KP_PERIOD: return Key::NumpadPeriod;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    default: return Key::None;
  }
}

// Face buttons map by position, so SDL's A is South whatever the pad's label says. -1 means no
// counterpart here, and Translate then rejects the event.
int PadButtonFromSdl(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(GamepadButton::South);
    case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(GamepadButton::East);
    case SDL_CONTROLLER_BUTTON_X: return static_cast<int>(GamepadButton::West);
    case SDL_CONTROLLER_BUTTON_Y: return static_cast<int>(GamepadButton::North);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return static_cast<int>(GamepadButton::LeftShoulder);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return static_cast<int>(GamepadButton::RightShoulder);
    case SDL_CONTROLLER_BUTTON_BACK: return static_cast<int>(GamepadButton::Select);
    case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(GamepadButton::Start);
    case SDL_CONTROLLER_BUTTON_GUIDE: return static_cast<int>(GamepadButton::Guide);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return static_cast<int>(GamepadButton::LeftStickPress);
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return static_cast<int>(GamepadButton::RightStickPress);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(GamepadButton::DpadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(GamepadButton::DpadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(GamepadButton::DpadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(GamepadButton::DpadRight);
    default: return -1;
  }
}

int PadAxisFromSdl(uint8_t a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return static_cast<int>(GamepadAxis::LeftX);
    case SDL_CONTROLLER_AXIS_LEFTY: return static_cast<int>(GamepadAxis::LeftY);
    case SDL_CONTROLLER_AXIS_RIGHTX: return static_cast<int>(GamepadAxis::RightX);
    case SDL_CONTROLLER_AXIS_RIGHTY: return static_cast<int>(GamepadAxis::RightY);
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return static_cast<int>(GamepadAxis::LeftTrigger);
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return static_cast<int>(GamepadAxis::RightTrigger);
    default: return -1;
  }
}

// SDL numbers its buttons from 1 with middle before right, so the mapping is spelled out. The kSdl
// table in PostMouseButton is the inverse and must change with it.
int MouseButtonFromSdl(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    case SDL_BUTTON_X1: return kMouseBack;
    case SDL_BUTTON_X2: return kMouseForward;
    default: return -1;
  }
}

// SDL gives finger positions as fractions of the window: (0.5, 0.25) on a 1920x1080 screen becomes
// (960, 270).
glm::vec2 FingerPixels(float nx, float ny) {
  glm::ivec2 s = D().screen;
  if ((s.x <= 0 || s.y <= 0) && SDL_WasInit(SDL_INIT_VIDEO))
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GetWindowSize(w, &s.x, &s.y);
  // With no usable size the scale is 1, so the position stays a fraction instead of collapsing to
  // zero.
  if (s.x <= 0 || s.y <= 0) s = glm::ivec2(1);
  return {nx * static_cast<float>(s.x), ny * static_cast<float>(s.y)};
}

// One SDL event as device events; false when it carries no device input.
bool Translate(const SDL_Event& ev, DeviceEvent& out) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat sends more key-downs while a key is held; dropping them leaves one press per
      // physical press.
      if (ev.key.repeat) return false;
      out.type = DeviceEvent::KeyEv;
      out.code = static_cast<int32_t>(KeyFromScancode(ev.key.keysym.scancode));
      out.down = ev.type == SDL_KEYDOWN;
      return out.code != 0;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;  // fingers are touches, not a mouse
      out.type = DeviceEvent::MouseMove;
      // SDL speaks window points; the UI and the camera speak drawable pixels.
      out.pos = glm::vec2(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)) * D().pixelsPerPoint;
      // Taken from SDL's relative motion, not from the difference of two positions, so it still
      // reports movement in relative mouse mode, where the cursor stays put.
      out.delta = glm::vec2(static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel)) * D().pixelsPerPoint;
      out.hasDelta = true;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
      out.type = DeviceEvent::MouseButtonEv;
      out.code = MouseButtonFromSdl(ev.button.button);
      out.down = ev.type == SDL_MOUSEBUTTONDOWN;
      return out.code >= 0;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // A flipped wheel reports opposite signs; multiplying by -1 undoes that, so a flipped
      // preciseY of -1.5 is stored as 1.5.
      const float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      out.type = DeviceEvent::Scroll;
      out.delta = glm::vec2(ev.wheel.preciseX, ev.wheel.preciseY) * flip;
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      out.type = DeviceEvent::PadAxis;
      out.code = PadAxisFromSdl(ev.caxis.axis);
      // Brings the 16-bit reading to about -1..1, or 0..1 for triggers: 16384 becomes about 0.5. A
      // stick pulled fully down reads 32767 and ends as -1 after the sign change below.
      float v = static_cast<float>(ev.caxis.value) / 32767.f;
      // SDL's stick Y grows downwards; ours grows upwards.
      if (out.code == static_cast<int>(GamepadAxis::LeftY) || out.code == static_cast<int>(GamepadAxis::RightY)) v = -v;
      out.value = v;
      return out.code >= 0;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.type = DeviceEvent::PadButton;
      out.code = PadButtonFromSdl(ev.cbutton.button);
      out.down = ev.type == SDL_CONTROLLERBUTTONDOWN;
      return out.code >= 0;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // our own simulation handles that
      out.type = DeviceEvent::Finger;
      out.finger = static_cast<int64_t>(ev.tfinger.fingerId);
      out.phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                  : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                            : TouchPhase::Moved;
      out.pos = FingerPixels(ev.tfinger.x, ev.tfinger.y);
      return true;
    default: return false;
  }
}

// Inverse of KeyFromScancode, built once by running that function over every scancode, so a key
// added there is picked up here without a second list.
SDL_Scancode ScancodeFromKey(Key key) {
  static std::array<SDL_Scancode, kKeyCount> table = [] {
    // Zero-filled entries equal SDL_SCANCODE_UNKNOWN, so a key that no scancode reaches keeps that
    // answer.
    std::array<SDL_Scancode, kKeyCount> t{};
    for (int sc = SDL_SCANCODE_UNKNOWN + 1; sc < SDL_NUM_SCANCODES; ++sc) {
      const int k = static_cast<int>(KeyFromScancode(static_cast<SDL_Scancode>(sc)));
      // If several scancodes give the same key, the lowest one wins.
      if (k > 0 && k < kKeyCount && t[k] == SDL_SCANCODE_UNKNOWN) t[k] = static_cast<SDL_Scancode>(sc);
    }
    return t;
  }();
  const int k = static_cast<int>(key);
  return k > 0 && k < kKeyCount ? table[k] : SDL_SCANCODE_UNKNOWN;
}

// Posted events go through SDL's queue when it runs, so they meet exactly what a device meets.
bool SdlQueue() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

// Each event is routed before the next is applied, so a press and release within one frame reach
// the actions as two changes instead of cancelling out.
void ApplyAndRoute(const DeviceEvent& e) {
  ChangedControls ch;
  ApplyEvent(e, ch);
  Runtime().OnControlsChanged(ch);
}

}  // namespace

// A failed subsystem is logged, not fatal. The flags record which inits succeeded, because SDL
// counts them and the destructor must quit only those.
InputSystem::InputSystem() {
  // Events and controllers need their SDL subsystems; both are harmless without a display.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0)
    ownsSdlEvents_ = true;
  else
    Log::Warning("Input: SDL events unavailable: ", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
    ownsSdlPads_ = true;
  else
    Log::Warning("Input: SDL game controllers unavailable: ", SDL_GetError());
}

InputSystem::~InputSystem() {
  // A newer system may already be the current one; then its pointer is left alone.
  if (g_instance == this) g_instance = nullptr;
  // Controllers have to be closed while their subsystem is still running, so this comes before the
  // quit calls.
  for (void* c : D().controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  D().controllers.clear();
  if (ownsSdlPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (ownsSdlEvents_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A scene that already has a live system gets that one back, with device state and the quit flag
// untouched.
InputSystem* InputSystem::Install(Scene& scene) {
  for (const auto& obj : scene.objects())
    if (auto* host = obj->GetComponent<InputSystemHost>())
      if (host->system) return host->system.get();
  GameObject* go = scene.CreateObject("InputSystem");
  auto* host = go->AddComponent<InputSystemHost>();
  host->system = std::make_shared<InputSystem>();
  // Only a newly created system resets, so held keys, action progress or a quit request from an
  // earlier scene do not carry over.
  Input::ResetState();
  Runtime().Reset();
  g_quit = false;
  scene.AddSystem(host->system.get(), kOrder);
  g_instance = host->system.get();
  return g_instance;
}

// Null before the first Install and after the current system is destroyed.
InputSystem* InputSystem::Instance() { return g_instance; }

int InputSystem::AddEventListener(Listener fn) {
  const int id = g_nextListener++;
  Listeners().push_back({id, std::move(fn)});
  return id;
}

// Only empties the slot: erasing it here would shift the indices PollSdl may be walking. An
// unknown id does nothing.
void InputSystem::RemoveEventListener(int id) {
  for (ListenerSlot& s : Listeners())
    if (s.id == id) s.fn = nullptr;
}

// Takes SDL scancode names such as "Left Shift". SDL answers an unrecognised name with
// SDL_SCANCODE_UNKNOWN, which becomes Key::None, as an empty name does.
Key InputSystem::KeyFromName(const std::string& sdlName) {
  if (sdlName.empty()) return Key::None;
  return KeyFromScancode(SDL_GetScancodeFromName(sdlName.c_str()));
}

std::string InputSystem::KeyName(Key key) {
  const SDL_Scancode sc = ScancodeFromKey(key);
  return sc == SDL_SCANCODE_UNKNOWN ? std::string() : std::string(SDL_GetScancodeName(sc));
}

// With SDL's queue running, the key changes state only when PollSdl drains the event. Keys without
// a scancode are dropped on either route.
void InputSystem::PostKey(Key key, bool down) {
  const SDL_Scancode sc = ScancodeFromKey(key);
  if (sc == SDL_SCANCODE_UNKNOWN) return;
  if (!SdlQueue()) return Input::InjectKey(key, down);
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = sc;
  // Filled in for listeners; Translate reads only the scancode.
  ev.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&ev);
}

// Undoes the scaling in Translate: at 2 pixels per point, pixel (300, 100) is posted as point
// (150, 50) and comes back as (300, 100). SDL motion holds whole numbers here, so points are
// rounded.
void InputSystem::PostMouseMove(glm::vec2 pixel, glm::vec2 deltaPixels) {
  if (!SdlQueue()) return Input::InjectMouseMove(pixel, deltaPixels);
  const glm::vec2 ppp = D().pixelsPerPoint;
  const glm::vec2 pt = pixel / ppp, rel = deltaPixels / ppp;
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = static_cast<Sint32>(std::lround(pt.x));
  ev.motion.y = static_cast<Sint32>(std::lround(pt.y));
  ev.motion.xrel = static_cast<Sint32>(std::lround(rel.x));
  ev.motion.yrel = static_cast<Sint32>(std::lround(rel.y));
  SDL_PushEvent(&ev);
}

void InputSystem::PostMouseButton(int button, bool down) {
  static const uint8_t kSdl[kMouseButtonCount] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                                  SDL_BUTTON_X2};
  // Must precede both routes, since the button indexes kSdl below.
  if (button < 0 || button >= kMouseButtonCount) return;
  if (!SdlQueue()) return Input::InjectMouseButton(button, down);
  // The event carries the last known pointer position for listeners that read it; Translate takes
  // only the button and its state.
  const glm::vec2 pt = Input::mousePosition() / D().pixelsPerPoint;
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.button = kSdl[button];
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = 1;
  ev.button.x = static_cast<Sint32>(std::lround(pt.x));
  ev.button.y = static_cast<Sint32>(std::lround(pt.y));
  SDL_PushEvent(&ev);
}

// Has no direct fallback: Translate ignores window events, so only listeners react to a resize,
// and without a queue there is nothing to deliver.
void InputSystem::PostWindowResize(int width, int height) {
  if (!SdlQueue() || width <= 0 || height <= 0) return;
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  ev.window.data1 = width;
  ev.window.data2 = height;
  SDL_PushEvent(&ev);
}

bool InputSystem::quitRequested() { return g_quit; }
void InputSystem::RequestQuit() { g_quit = true; }
void InputSystem::ClearQuitRequest() { g_quit = false; }
// Defined here because the flag is local to this file.
void Input::RequestQuit() { g_quit = true; }

void InputSystem::BeginFrame() {
  InputActionsRuntime& rt = Runtime();
  // Advanced before any change is routed, so all of this frame's changes fall under the new
  // number.
  ++rt.update;
  ChangedControls ch;
  // Rolling the devices over can itself change controls; those changes are collected in ch and
  // routed below like an event's.
  BeginDeviceFrame(ch);
  rt.InitialChecks();
  rt.OnControlsChanged(ch);
  // Injected events first: they were queued before this frame began.
  Devices& d = D();
  // The size is read again each turn, so events queued during the loop are handled in this same
  // pass.
  for (size_t i = 0; i < d.queue.size(); ++i) ApplyAndRoute(d.queue[i]);
  d.queue.clear();
  PollSdl();
  // Ticking after the last event lets timed interactions judge the frame's final input, and firing
  // last lets callbacks see fully updated devices.
  rt.Tick();
  rt.FireCallbacks();
  // Drop listener slots removed during the frame.
  auto& l = Listeners();
  l.erase(std::remove_if(l.begin(), l.end(), [](const ListenerSlot& s) { return !s.fn; }), l.end());
}

void InputSystem::PollSdl() {
  // Without the event subsystem only injected events reach the devices.
  if (!ownsSdlEvents_) return;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    // The count is fixed per event, so a listener added by another listener first hears the next
    // event.
    const size_t n = Listeners().size();
    for (size_t i = 0; i < n; ++i)
      if (Listeners()[i].fn) {
        // Called through a copy, because the listener may remove itself or add another, which
        // would clear or move the stored function while it runs.
        Listener fn = Listeners()[i].fn;
        fn(ev);
      }
    switch (ev.type) {
      case SDL_QUIT: g_quit = true; break;
      case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, as SDL_GameControllerOpen expects; in the removal event
        // below it is an instance id, hence the search through the open controllers.
        if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
          D().controllers.push_back(c);
          Log::Info("Input: gamepad connected: ", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?");
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto& cs = D().controllers;
        for (size_t i = 0; i < cs.size(); ++i) {
          auto* c = static_cast<SDL_GameController*>(cs[i]);
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == ev.cdevice.which) {
            SDL_GameControllerClose(c);
            cs.erase(cs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
          }
        }
        break;
      }
      // Set for every key-down, including repeats and unmapped keys that Translate then drops.
      case SDL_KEYDOWN: D().keyboardSeen = true; break;
      default: break;
    }
    DeviceEvent de;
    // Listeners can watch an event but not consume it: nothing they return is checked, so it still
    // reaches the devices.
    if (Translate(ev, de)) ApplyAndRoute(de);
  }
}

}  // namespace qorm
