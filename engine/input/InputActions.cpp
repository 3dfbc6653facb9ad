/*
 * Turns binding paths such as "<Gamepad>/leftStick" into control indices and runs a phase machine
 * for each action on the values found there. A map builds its runtime state from a shared
 * description, and Enable puts it on the runtime's list of maps to update. OnControlsChanged,
 * InitialChecks and Tick walk that list and compare fresh binding values with stored ones; the
 * resulting Started, Performed and Canceled events are queued by Emit. FireCallbacks later runs
 * the handlers from that queue, so handlers do not run in the middle of an update. Disable is the
 * exception: it calls the canceled handlers directly.
 */
#include "engine/input/InputActions.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/detail/Devices.h"
#include "engine/input/detail/Runtime.h"
#include "engine/time/Time.h"

namespace qorm {

using namespace input_detail;

// ---- descriptions ---------------------------------------------------------------------------

InputBindingDesc InputBindingDesc::Path(std::string p, std::string groups) {
  // The path is only stored here; InputActionMap::Build resolves it and logs a warning if it is
  // unknown.
  InputBindingDesc b;
  b.path = std::move(p);
  b.groups = std::move(groups);
  return b;
}

// The four directions become parts 0 to 3 in the order up, down, left, right when the map is
// built, and EvaluateBinding relies on that order.
InputBindingDesc InputBindingDesc::Vector2(std::string name, std::string up, std::string down, std::string left,
                                           std::string right, CompositeMode mode, std::string groups) {
  InputBindingDesc b;
  b.composite = Composite::Vector2;
  b.name = std::move(name);
  b.up = std::move(up);
  b.down = std::move(down);
  b.left = std::move(left);
  b.right = std::move(right);
  b.mode = mode;
  b.groups = std::move(groups);
  return b;
}

InputBindingDesc InputBindingDesc::Axis1D(std::string name, std::string positive, std::string negative,
                                          std::string groups) {
  InputBindingDesc b;
  b.composite = Composite::Axis1D;
  b.name = std::move(name);
  b.positive = std::move(positive);
  b.negative = std::move(negative);
  b.groups = std::move(groups);
  return b;
}

// Returns the stored element itself, so the caller can go on to fill in bindings, interactions and
// processors in place.
InputActionDesc& InputActionMapDesc::Add(std::string actionName, InputActionType type, InputValueType valueType) {
  InputActionDesc a;
  a.name = std::move(actionName);
  a.type = type;
  a.valueType = valueType;
  // Only Value actions ask for the initial check by default: a stick already tilted when the map
  // is enabled should report its value, while a held button should not count as a new press.
  a.initialStateCheck = type == InputActionType::Value;
  actions.push_back(std::move(a));
  return actions.back();
}

// ---- callbacks ------------------------------------------------------------------------------

int InputActionEvent::Add(Fn fn) {
  // Ids only count up, so the id of a removed handler never comes to name a later one. While
  // Invoke is running the new slot goes to added_, because growing slots_ could move the function
  // that is executing at that moment.
  const int id = next_++;
  (depth_ > 0 ? added_ : slots_).push_back({id, std::move(fn), false});
  return id;
}

// Marks first and erases only when no Invoke is running, since erasing would shift the slots under
// the loop in Invoke. An unknown id changes nothing.
void InputActionEvent::Remove(int id) {
  for (Slot& s : slots_)
    if (s.id == id) s.removed = true;
  for (Slot& s : added_)
    if (s.id == id) s.removed = true;
  if (depth_ == 0) std::erase_if(slots_, [](const Slot& s) { return s.removed; });
}

// added_ can be emptied at once because Invoke does not walk it until its loop is over; slots_ may
// be in use, so during an Invoke its entries are only marked.
void InputActionEvent::Clear() {
  for (Slot& s : slots_) s.removed = true;
  added_.clear();
  if (depth_ == 0) slots_.clear();
}

// Looks at the marks rather than the sizes, so an event whose handlers were all removed during an
// Invoke already counts as empty.
bool InputActionEvent::empty() const {
  for (const Slot& s : slots_)
    if (!s.removed) return false;
  for (const Slot& s : added_)
    if (!s.removed) return false;
  return true;
}

void InputActionEvent::Invoke(const InputActionContext& ctx) const {
  // Handlers added meanwhile run from the next event on; removed ones are skipped at once and
  // dropped when the outermost Invoke ends (a handler may remove itself while running).
  ++depth_;
  // slots_ neither grows nor shrinks while depth_ is above 0, so the index and the running
  // function stay valid even if a handler adds, removes or invokes again.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].removed && slots_[i].fn) slots_[i].fn(ctx);
  // A nested Invoke leaves the cleanup to the outermost one, whose loop is still using slots_.
  if (--depth_ == 0) {
    auto& self = const_cast<InputActionEvent&>(*this);
    std::erase_if(self.slots_, [](const Slot& s) { return s.removed; });
    for (Slot& s : self.added_)
      if (!s.removed) self.slots_.push_back(std::move(s));
    self.added_.clear();
  }
}

// ---- control paths --------------------------------------------------------------------------

namespace {

// Default actuation threshold for buttons, and the level from which a part of a digital composite
// counts as fully on.
constexpr float kPressPoint = 0.5f;
constexpr float kReleasePoint = 0.375f;  // 0.75 x the press point, so a wobbling trigger does not chatter

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expects a lower-case name. Sets a to the control index of the key, and b to a second key for
// names that cover both sides, such as "shift"; otherwise b stays UINT16_MAX. Returns false for an
// unknown name.
bool KeyFromName(const std::string& n, uint16_t& a, uint16_t& b) {
  auto k = [](Key key) { return static_cast<uint16_t>(kCtlKeyBase + static_cast<int>(key)); };
  b = UINT16_MAX;
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
    // Letters, digits, F keys and numpad digits are found by offset, so these runs in enum Key
    // must stay contiguous and in order. For example "w" is 22 places after "a" and gives Key::A +
    // 22.
    a = k(static_cast<Key>(static_cast<int>(Key::A) + (n[0] - 'a')));
    return true;
  }
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
    a = k(static_cast<Key>(static_cast<int>(Key::Digit0) + (n[0] - '0')));
    return true;
  }
  // A lone "f" was taken as a letter above. "f5" gives Key::F1 + 4, while "f13" is out of range,
  // falls through to the table and is rejected there.
  if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
    const int f = std::atoi(n.c_str() + 1);
    if (f >= 1 && f <= 12) {
      a = k(static_cast<Key>(static_cast<int>(Key::F1) + f - 1));
      return true;
    }
  }
  if (n.rfind("numpad", 0) == 0 && n.size() == 7 && std::isdigit(static_cast<unsigned char>(n[6]))) {
    a = k(static_cast<Key>(static_cast<int>(Key::Numpad0) + (n[6] - '0')));
    return true;
  }
  struct Named {
    const char* name;
    // Key::None in alt means the name stands for a single key.
    Key key, alt;
  };
  static const Named table[] = {
      {"space", Key::Space, Key::None}, {"escape", Key::Escape, Key::None}, {"enter", Key::Enter, Key::None},
      {"tab", Key::Tab, Key::None}, {"backspace", Key::Backspace, Key::None}, {"delete", Key::Delete, Key::None},
      {"insert", Key::Insert, Key::None}, {"home", Key::Home, Key::None}, {"end", Key::End, Key::None},
      {"pageup", Key::PageUp, Key::None}, {"pagedown", Key::PageDown, Key::None},
      {"leftshift", Key::LeftShift, Key::None}, {"rightshift", Key::RightShift, Key::None},
      {"shift", Key::LeftShift, Key::RightShift}, {"leftctrl", Key::LeftCtrl, Key::None},
      {"rightctrl", Key::RightCtrl, Key::None}, {"ctrl", Key::LeftCtrl, Key::RightCtrl},
      {"leftalt", Key::LeftAlt, Key::None}, {"rightalt", Key::RightAlt, Key::None},
      {"alt", Key::LeftAlt, Key::RightAlt}, {"uparrow", Key::UpArrow, Key::None},
      {"downarrow", Key::DownArrow, Key::None}, {"leftarrow", Key::LeftArrow, Key::None},
      {"rightarrow", Key::RightArrow, Key::None}, {"numpadenter", Key::NumpadEnter, Key::None},
      {"numpadplus", Key::NumpadPlus, Key::None}, {"numpadminus", Key::NumpadMinus, Key::None},
      {"numpadmultiply", Key::NumpadMultiply, Key::None}, {"numpaddivide", Key::NumpadDivide, Key::None},
      {"numpadperiod", Key::NumpadPeriod, Key::None}, {"minus", Key::Minus, Key::None},
      {"equals", Key::Equals, Key::None}, {"leftbracket", Key::LeftBracket, Key::None},
      {"rightbracket", Key::RightBracket, Key::None}, {"semicolon", Key::Semicolon, Key::None},
      {"quote", Key::Quote, Key::None}, {"comma", Key::Comma, Key::None}, {"period", Key::Period, Key::None},
      {"slash", Key::Slash, Key::None}, {"backslash", Key::Backslash, Key::None},
      {"backquote", Key::Backquote, Key::None},
  };
  for (const Named& e : table)
    if (n == e.name) {
      a = k(e.key);
      if (e.alt != Key::None) b = k(e.alt);
      return true;
    }
  if (n == "anykey") {
    a = kCtlAnyKey;
    return true;
  }
  return false;
}

// A pair of scalar controls forming a 2D value.
bool Vec2Control(const std::string& dev, const std::string& c, uint16_t& x, uint16_t& y) {
  // Each entry names an x and a y control. ResolvePath uses this both for the whole pair and, with
  // the last path part cut off, for one axis or direction of it.
  if (dev == "mouse" && c == "delta") { x = kCtlMouseDeltaX; y = kCtlMouseDeltaY; return true; }
  if (dev == "mouse" && c == "scroll") { x = kCtlMouseScrollX; y = kCtlMouseScrollY; return true; }
  if (dev == "mouse" && c == "position") { x = kCtlMousePosX; y = kCtlMousePosY; return true; }
  if (dev == "touchscreen" && (c == "position" || c == "primarytouch/position")) { x = kCtlTouchPosX; y = kCtlTouchPosY; return true; }
  if (dev == "touchscreen" && (c == "delta" || c == "primarytouch/delta")) { x = kCtlTouchDeltaX; y = kCtlTouchDeltaY; return true; }
  if (dev == "gamepad" && c == "leftstick") {
    x = kCtlPadAxisBase + static_cast<int>(GamepadAxis::LeftX);
    y = kCtlPadAxisBase + static_cast<int>(GamepadAxis::LeftY);
    return true;
  }
  if (dev == "gamepad" && c == "rightstick") {
    x = kCtlPadAxisBase + static_cast<int>(GamepadAxis::RightX);
    y = kCtlPadAxisBase + static_cast<int>(GamepadAxis::RightY);
    return true;
  }
  return false;
}

uint16_t PadButton(GamepadButton b) { return static_cast<uint16_t>(kCtlPadButtonBase + static_cast<int>(b)); }

}  // namespace

// Parses "<Device>/control" without regard to case. On failure it returns false and leaves out at
// its default. Example: "<Gamepad>/leftStick/up" gives device "gamepad" and control
// "leftstick/up"; that is no button, so the last part is split off and the result is the positive
// half of LeftY.
bool ResolvePath(const std::string& rawPath, Source& out) {
  out = Source{};
  const std::string path = Lower(rawPath);
  if (path.size() < 3 || path[0] != '<') return false;
  const size_t close = path.find('>');
  // A '>' must be followed by '/', which also guarantees that the substr for the control name
  // starts within the string.
  if (close == std::string::npos || close + 1 >= path.size() || path[close + 1] != '/') return false;
  const std::string dev = path.substr(1, close - 1);
  const std::string ctl = path.substr(close + 2);
  uint16_t a = 0, b = 0;
  if (dev == "keyboard") {
    if (!KeyFromName(ctl, a, b)) return false;
    // A name for one key reads one control; a two-sided name reads the stronger of its two. With
    // one key both ctl entries hold the same index.
    out.kind = b == UINT16_MAX ? Source::Scalar : Source::MaxOf2;
    out.ctl[0] = a;
    out.ctl[1] = b == UINT16_MAX ? a : b;
    return true;
  }
  if (dev == "mouse") {
    static const std::pair<const char*, int> buttons[] = {{"leftbutton", kMouseLeft}, {"rightbutton", kMouseRight},
                                                          {"middlebutton", kMouseMiddle}, {"backbutton", kMouseBack},
                                                          {"forwardbutton", kMouseForward}, {"press", kMouseLeft}};
    for (auto& [n, i] : buttons)
      if (ctl == n) {
        out.kind = Source::Scalar;
        out.ctl[0] = out.ctl[1] = static_cast<uint16_t>(kCtlMouseButtonBase + i);
        return true;
      }
  }
  if (dev == "touchscreen" && (ctl == "press" || ctl == "primarytouch/press")) {
    out.kind = Source::Scalar;
    out.ctl[0] = out.ctl[1] = kCtlTouchPress;
    return true;
  }
  if (dev == "gamepad") {
    static const std::pair<const char*, GamepadButton> buttons[] = {
        {"buttonsouth", GamepadButton::South}, {"buttoneast", GamepadButton::East},
        {"buttonwest", GamepadButton::West}, {"buttonnorth", GamepadButton::North},
        {"leftshoulder", GamepadButton::LeftShoulder}, {"rightshoulder", GamepadButton::RightShoulder},
        {"select", GamepadButton::Select}, {"start", GamepadButton::Start},
        {"leftstickpress", GamepadButton::LeftStickPress}, {"rightstickpress", GamepadButton::RightStickPress},
        {"dpad/up", GamepadButton::DpadUp}, {"dpad/down", GamepadButton::DpadDown},
        {"dpad/left", GamepadButton::DpadLeft}, {"dpad/right", GamepadButton::DpadRight}};
    for (auto& [n, btn] : buttons)
      if (ctl == n) {
        out.kind = Source::Scalar;
        out.ctl[0] = out.ctl[1] = PadButton(btn);
        return true;
      }
    if (ctl == "lefttrigger" || ctl == "righttrigger") {
      out.kind = Source::Scalar;
      out.ctl[0] = out.ctl[1] = static_cast<uint16_t>(
          kCtlPadAxisBase + static_cast<int>(ctl == "lefttrigger" ? GamepadAxis::LeftTrigger : GamepadAxis::RightTrigger));
      return true;
    }
    if (ctl == "dpad") {
      out.kind = Source::Dpad;
      // The order up, down, left, right is the one ReadSource subtracts by, so the two must change
      // together.
      out.ctl[0] = PadButton(GamepadButton::DpadUp);
      out.ctl[1] = PadButton(GamepadButton::DpadDown);
      out.ctl[2] = PadButton(GamepadButton::DpadLeft);
      out.ctl[3] = PadButton(GamepadButton::DpadRight);
      return true;
    }
  }
  // Two-axis controls and their parts: "/x", "/y", "/up", "/down", "/left", "/right".
  if (Vec2Control(dev, ctl, a, b)) {
    out.kind = Source::Vec2;
    out.ctl[0] = a;
    out.ctl[1] = b;
    return true;
  }
  // The split is at the last slash because a control name may contain one itself:
  // "primarytouch/position/x" must become "primarytouch/position" and "x".
  const size_t slash = ctl.rfind('/');
  if (slash != std::string::npos && Vec2Control(dev, ctl.substr(0, slash), a, b)) {
    const std::string part = ctl.substr(slash + 1);
    if (part == "x") { out.kind = Source::Scalar; out.ctl[0] = out.ctl[1] = a; return true; }
    if (part == "y") { out.kind = Source::Scalar; out.ctl[0] = out.ctl[1] = b; return true; }
    // A direction is half an axis that reads as a non-negative amount. With the stick's y at -0.8,
    // "down" reads 0.8 and "up" reads 0.
    if (part == "right") { out.kind = Source::PositiveHalf; out.ctl[0] = out.ctl[1] = a; return true; }
    if (part == "left") { out.kind = Source::NegativeHalf; out.ctl[0] = out.ctl[1] = a; return true; }
    if (part == "up") { out.kind = Source::PositiveHalf; out.ctl[0] = out.ctl[1] = b; return true; }
    if (part == "down") { out.kind = Source::NegativeHalf; out.ctl[0] = out.ctl[1] = b; return true; }
  }
  return false;
}

namespace input_detail {

// Reads the current device values for a resolved source. One-dimensional kinds put their result in
// x and leave y at 0, so callers that need a scalar take .x.
glm::vec2 ReadSource(const Source& s) {
  const auto& v = D().value;
  switch (s.kind) {
    case Source::None: return glm::vec2(0);
    case Source::Scalar: return {v[s.ctl[0]], 0};
    // Either key is enough, and releasing one while the other is still held leaves the value
    // unchanged.
    case Source::MaxOf2: return {std::max(v[s.ctl[0]], v[s.ctl[1]]), 0};
    case Source::PositiveHalf: return {std::max(v[s.ctl[0]], 0.f), 0};
    case Source::NegativeHalf: return {std::max(-v[s.ctl[0]], 0.f), 0};
    case Source::Vec2: return {v[s.ctl[0]], v[s.ctl[1]]};
    // Opposite directions cancel out. Diagonals are not normalised here: with up and right both at
    // 1 the result is (1, 1).
    case Source::Dpad: return {v[s.ctl[3]] - v[s.ctl[2]], v[s.ctl[0]] - v[s.ctl[1]]};
  }
  return glm::vec2(0);
}

// Lists the control indices that can change the source's value and returns how many there are. out
// needs room for 4, the d-pad case.
int SourceControls(const Source& s, uint16_t* out) {
  switch (s.kind) {
    case Source::None: return 0;
    case Source::Scalar:
    case Source::PositiveHalf:
    case Source::NegativeHalf: out[0] = s.ctl[0]; return 1;
    case Source::MaxOf2:
    case Source::Vec2: out[0] = s.ctl[0]; out[1] = s.ctl[1]; return 2;
    case Source::Dpad: for (int i = 0; i < 4; ++i) out[i] = s.ctl[i]; return 4;
  }
  return 0;
}

}  // namespace input_detail

// ---- map instances ---------------------------------------------------------------------------

namespace {

// Runs the processors in list order, each on the result of the one before, so the order matters: a
// Scale ahead of Normalize loses its size, while one after it keeps it.
glm::vec2 ApplyProcessors(glm::vec2 v, bool isVec2, const std::vector<InputProcessor>& procs) {
  for (const InputProcessor& p : procs) {
    switch (p.kind) {
      case InputProcessor::Kind::Scale: v *= p.factor; break;
      case InputProcessor::Kind::Invert: v = -v; break;
      case InputProcessor::Kind::Normalize: {
        if (isVec2) {
          const float l = glm::length(v);
          if (l > 0) v /= l;
        } else {
          // A scalar is normalised to its sign: -0.3 becomes -1, and 0 stays 0.
          v.x = v.x > 0 ? 1.f : (v.x < 0 ? -1.f : 0.f);
        }
        break;
      }
      // Works on the length and keeps the direction. With min 0.2 and max 0.9, a length of 0.55
      // becomes (0.55 - 0.2) / 0.7 = 0.5, and lengths from 0.9 up become 1.
      case InputProcessor::Kind::StickDeadzone: {
        const float l = glm::length(v);
        // The test against 0 protects the division by l below, should min be negative.
        if (l <= p.min || l <= 0) {
          v = glm::vec2(0);
        } else {
          // The lower bound of 1e-4 avoids dividing by zero when max equals min; such a dead zone
          // acts almost as a step from 0 to 1.
          const float s = std::min((l - p.min) / std::max(p.max - p.min, 1e-4f), 1.f);
          v *= s / l;
        }
        break;
      }
      // Treats x and y separately and puts the sign back at the end. With min 0.1 and max 0.9,
      // -0.5 becomes -(0.4 / 0.8) = -0.5, while -0.05 becomes 0.
      case InputProcessor::Kind::AxisDeadzone: {
        for (int i = 0; i < 2; ++i) {
          const float a = std::abs(v[i]);
          v[i] = a <= p.min ? 0.f
                            : std::copysign(std::min((a - p.min) / std::max(p.max - p.min, 1e-4f), 1.f), v[i]);
        }
        break;
      }
    }
  }
  return v;
}

// A scalar counts by its absolute value, so an axis at -1 is as strongly actuated as one at +1.
float VecMagnitude(glm::vec2 v, bool isVec2) { return isVec2 ? glm::length(v) : std::abs(v.x); }

// Maps that were built from a description and still exist. FireCallbacks searches it to learn
// whether a queued map pointer is still alive. As a function-local static it is ready even for
// maps constructed during static initialisation.
std::vector<InputActionMap*>& AllMaps() {
  static std::vector<InputActionMap*> maps;
  return maps;
}

// Each Build takes a fresh serial, which tells a rebuilt map, or a new one at a reused address,
// from the one an event was queued for.
uint64_t g_nextSerial = 1;

}  // namespace

struct InputActionMap::Impl {
  std::vector<ActionState> actions;
  // Union of the controls of every kept binding; OnControlsChanged uses it to skip a whole map
  // with a few bit tests.
  std::bitset<kControlCount> used;
  // Set by Enable and by the runtime's Reset, and consumed by the next InitialChecks.
  bool initialCheckPending = false;
  std::unique_ptr<InputAction> placeholder;
};

// Creates all runtime state from desc_. The InputAction objects are replaced, so earlier pointers
// to them and the handlers on them are gone. The map must not be in AllMaps when this runs,
// because it adds itself at the end.
void InputActionMap::Build() {
  impl_ = std::make_unique<Impl>();
  actions_.clear();
  serial_ = g_nextSerial++;
  // A map without a description still has an Impl, so enabling or searching it works on an empty
  // action list.
  if (!desc_) return;
  // Sized once up front: actions_[i] and impl_->actions[i] describe the same action, and the rest
  // of the code uses one index for both.
  impl_->actions.resize(desc_->actions.size());
  for (size_t ai = 0; ai < desc_->actions.size(); ++ai) {
    const InputActionDesc& ad = desc_->actions[ai];
    actions_.push_back(std::make_unique<InputAction>(this, &ad, static_cast<int>(ai)));
    ActionState& a = impl_->actions[ai];
    a.isVec2 = ad.valueType == InputValueType::Vector2;
    // Points into the description, as do the binding's interactions and processors. desc_ is const
    // and shared, which keeps these pointers valid as long as the map holds it.
    a.processors = &ad.processors;
    a.initialCheck = ad.initialStateCheck;
    for (const InputBindingDesc& bd : ad.bindings) {
      BindingState b;
      // Interactions on the binding replace those of the action; they are not combined.
      b.interactions = bd.interactions.empty() ? &ad.interactions : &bd.interactions;
      b.processors = &bd.processors;
      b.compositeKind = bd.composite;
      b.mode = bd.mode;
      bool ok = true;
      auto resolve = [&](const std::string& p, Source& s) {
        // An unset part is not an error. It keeps the default source and so adds no controls.
        if (p.empty()) return;
        if (!ResolvePath(p, s)) {
          Log::Warning("Input: unknown binding path '", p, "' in action '", ad.name, "'");
          ok = false;
        }
      };
      if (bd.composite == InputBindingDesc::Composite::None) {
        resolve(bd.path, b.source);
      } else {
        b.composite = true;
        if (bd.composite == InputBindingDesc::Composite::Vector2) {
          resolve(bd.up, b.parts[0]);
          resolve(bd.down, b.parts[1]);
          resolve(bd.left, b.parts[2]);
          resolve(bd.right, b.parts[3]);
        } else {
          resolve(bd.positive, b.parts[0]);
          resolve(bd.negative, b.parts[1]);
        }
      }
      // A plain binding with an unknown path is dropped, whereas a composite keeps the parts that
      // did resolve.
      if (!ok && !b.composite) continue;
      uint16_t tmp[4];
      auto addControls = [&](const Source& s) {
        const int n = SourceControls(s, tmp);
        // A binding records at most 8 controls, which is what four parts with two-sided keys add
        // up to. Changes are matched against this list, so a control left out of it does not
        // trigger an evaluation.
        for (int i = 0; i < n && b.controlCount < 8; ++i) {
          b.controls[b.controlCount++] = tmp[i];
          impl_->used.set(tmp[i]);
        }
      };
      if (b.composite)
        for (const Source& s : b.parts) addControls(s);
      else
        addControls(b.source);
      // With no controls the binding could never be matched to a change, so it is not kept.
      if (b.controlCount > 0) a.bindings.push_back(b);
    }
  }
  AllMaps().push_back(this);
}

InputActionMap::InputActionMap() { Build(); }

InputActionMap::InputActionMap(const InputActionMapDesc& desc)
    : desc_(std::make_shared<const InputActionMapDesc>(desc)) {
  Build();
}

InputActionMap::InputActionMap(std::shared_ptr<const InputActionMapDesc> desc) : desc_(std::move(desc)) { Build(); }

// Shares the description but builds its own state: handlers and the enabled state of the other map
// are not taken over.
InputActionMap::InputActionMap(const InputActionMap& other) : desc_(other.desc_) { Build(); }

InputActionMap& InputActionMap::operator=(const InputActionMap& other) {
  if (this == &other) return *this;
  // Must come before the rebuild, so that canceled handlers still run on the old actions. The map
  // is left disabled after the assignment.
  Disable();
  auto& all = AllMaps();
  // Build registers the map again; without this erase it would be listed twice and the
  // destructor's pointer would no longer be the only one to track.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  desc_ = other.desc_;
  Build();
  return *this;
}

InputActionMap::~InputActionMap() {
  // No callbacks from here: whoever owns the handlers may be half destroyed.
  if (enabled_) Runtime().enabledMaps.erase(
      std::remove(Runtime().enabledMaps.begin(), Runtime().enabledMaps.end(), this), Runtime().enabledMaps.end());
  // Events still queued for this map are then skipped by FireCallbacks, which no longer finds the
  // pointer.
  auto& all = AllMaps();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::string& InputActionMap::name() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string empty;
  return desc_ ? desc_->name : empty;
}

// Does nothing if the map is already enabled, so it is listed once and actions in progress are not
// reset.
void InputActionMap::Enable() {
  if (enabled_) return;
  enabled_ = true;
  Runtime().enabledMaps.push_back(this);
  // Bindings start from what the devices hold now; actions that ask for an initial state check
  // see held controls as a change at the next update.
  for (ActionState& a : impl_->actions) {
    a.phase = InputActionPhase::Waiting;
    a.value = glm::vec2(0);
    a.magnitude = 0;
    a.pressed = false;
    a.timers = 0;
    for (BindingState& b : a.bindings) {
      b.iphase = InputActionPhase::Waiting;
      b.waitingForRelease = false;
      if (a.initialCheck) {
        // A zero baseline makes a held control differ at the next InitialChecks, which then starts
        // the action.
        b.value = glm::vec2(0);
        b.magnitude = 0;
      } else {
        // Taking the present value as the baseline hides a held control. If Space is down now,
        // nothing is reported until it is released and pressed again, and the release itself emits
        // nothing because the action is still Waiting.
        b.value = InputActionsRuntime::EvaluateBinding(a, b);
        b.magnitude = VecMagnitude(b.value, a.isVec2 || b.compositeKind == InputBindingDesc::Composite::Vector2);
      }
    }
    if (a.initialCheck) impl_->initialCheckPending = true;
  }
}

// Stops updates first and then cancels what was in progress. The canceled handlers run inside this
// call rather than from the queue, because FireCallbacks skips events of disabled maps.
void InputActionMap::Disable() {
  if (!enabled_) return;
  enabled_ = false;
  auto& em = Runtime().enabledMaps;
  em.erase(std::remove(em.begin(), em.end(), this), em.end());
  impl_->initialCheckPending = false;
  // Actions in progress are cancelled now, so holders can drop their "held" flags.
  for (size_t i = 0; i < impl_->actions.size(); ++i) {
    ActionState& a = impl_->actions[i];
    const bool inProgress = a.phase == InputActionPhase::Started || a.phase == InputActionPhase::Performed;
    // The state is cleared before the handler runs, so a handler that queries the action sees it
    // disabled, with value 0.
    a.phase = InputActionPhase::Disabled;
    a.value = glm::vec2(0);
    a.magnitude = 0;
    a.pressed = false;
    // PassThrough actions stay in Performed after an event without being held, so there is nothing
    // to cancel for them.
    if (inProgress && actions_[i]->desc_->type != InputActionType::PassThrough) {
      InputActionContext ctx;
      ctx.action = actions_[i].get();
      ctx.phase = InputActionPhase::Canceled;
      ctx.time = Time::unscaledTimeAsDouble();
      ctx.startTime = a.startTime;
      actions_[i]->canceled.Invoke(ctx);
    }
  }
}

// An exact match wins over one that differs in case, so "fire" and "Fire" can exist side by side.
// Returns null if neither pass finds the name.
InputAction* InputActionMap::FindAction(const std::string& actionName) const {
  for (const auto& a : actions_)
    if (a->name() == actionName) return a.get();
  const std::string lower = Lower(actionName);
  for (const auto& a : actions_)
    if (Lower(a->name()) == lower) return a.get();
  return nullptr;
}

// Does not fail on an unknown name: it logs an error and returns the map's placeholder, whose
// index of -1 makes the queries read as idle. Use FindAction to test whether an action exists.
InputAction& InputActionMap::operator[](const std::string& actionName) {
  if (InputAction* a = FindAction(actionName)) return *a;
  Log::Error("Input: no action '", actionName, "' in map '", name(), "'");
  if (!impl_->placeholder) {
    static const InputActionDesc kEmpty;
    impl_->placeholder = std::make_unique<InputAction>(this, &kEmpty, -1);
  }
  return *impl_->placeholder;
}

// ---- actions ---------------------------------------------------------------------------------

InputActionPhase InputAction::phase() const {
  if (!map_->enabled_) return InputActionPhase::Disabled;
  // The placeholder has no ActionState, so this check must come before the lookup.
  if (index_ < 0) return InputActionPhase::Waiting;
  return map_->impl_->actions[index_].phase;
}

bool InputAction::enabled() const { return map_->enabled_; }

namespace input_detail {
glm::vec2 ActionValue(const InputAction& a) { return InputActionsRuntime::Value(a); }
float ActionMagnitude(const InputAction& a) { return InputActionsRuntime::Magnitude(a); }
}  // namespace input_detail

// A disabled map or the placeholder reads as zero; the negative index must be caught before it is
// used.
glm::vec2 InputActionsRuntime::Value(const InputAction& a) {
  if (!a.map_->enabled_ || a.index_ < 0) return glm::vec2(0);
  return a.map_->impl_->actions[a.index_].value;
}

float InputActionsRuntime::Magnitude(const InputAction& a) {
  if (!a.map_->enabled_ || a.index_ < 0) return 0;
  return a.map_->impl_->actions[a.index_].magnitude;
}

bool InputAction::IsPressed() const {
  return map_->enabled_ && index_ >= 0 && map_->impl_->actions[index_].pressed;
}
bool InputAction::WasPressedThisFrame() const {
  // The frame stamp is compared with the runtime's update counter, so the answer turns false by
  // itself once the counter moves on and no flag has to be cleared.
  return map_->enabled_ && index_ >= 0 && map_->impl_->actions[index_].pressFrame == Runtime().update;
}
bool InputAction::WasReleasedThisFrame() const {
  return map_->enabled_ && index_ >= 0 && map_->impl_->actions[index_].releaseFrame == Runtime().update;
}
bool InputAction::WasPerformedThisFrame() const {
  return map_->enabled_ && index_ >= 0 && map_->impl_->actions[index_].performFrame == Runtime().update;
}

// ---- the update ------------------------------------------------------------------------------

InputActionsRuntime& Runtime() {
  static InputActionsRuntime r;
  return r;
}

// Computes a binding's value from the current device state without changing anything. Composites
// are put together first, then the binding's own processors run; the action's processors come
// later, in ProcessAction.
glm::vec2 InputActionsRuntime::EvaluateBinding(const ActionState& a,
                                               const BindingState& b) {
  glm::vec2 v(0);
  if (!b.composite) {
    v = ReadSource(b.source);
  } else if (b.compositeKind == InputBindingDesc::Composite::Vector2) {
    float p[4];
    for (int i = 0; i < 4; ++i) {
      p[i] = ReadSource(b.parts[i]).x;
      // In the digital modes each part is either off or fully on: a trigger at 0.4 gives 0 and one
      // at 0.6 gives 1.
      if (b.mode != CompositeMode::Analog) p[i] = p[i] >= kPressPoint ? 1.f : 0.f;
    }
    v = glm::vec2(p[3] - p[2], p[0] - p[1]);
    // Keeps diagonals from being longer than straight directions: up and right give (1, 1), which
    // becomes about (0.707, 0.707).
    if (b.mode == CompositeMode::DigitalNormalized) {
      const float l = glm::length(v);
      if (l > 0) v /= l;
    }
  } else {
    // Opposite parts cancel. The clamp matters for sources that can exceed 1, such as scroll or
    // mouse movement.
    v.x = std::clamp(ReadSource(b.parts[0]).x - ReadSource(b.parts[1]).x, -1.f, 1.f);
  }
  const bool vec2 = a.isVec2 || b.compositeKind == InputBindingDesc::Composite::Vector2;
  v = ApplyProcessors(v, vec2, *b.processors);
  // A scalar action bound to a two-axis control uses x alone. y is dropped after the processors,
  // so a stick dead zone still measured the full length.
  if (!vec2) v.y = 0;
  return v;
}

// Queues an event with the values of this moment, so a handler sees what caused its event even if
// the action has changed since. The action is stored by index and the context's action pointer is
// set in FireCallbacks.
void InputActionsRuntime::Emit(InputActionMap* map, int actionIndex, InputActionPhase phase, glm::vec2 value,
                               float magnitude, double startTime) {
  auto& a = map->impl_->actions[actionIndex];
  // Stamped when queued, so WasPerformedThisFrame is already true before the handlers have run.
  if (phase == InputActionPhase::Performed) a.performFrame = update;
  Pending p;
  p.map = map;
  p.serial = map->serial_;
  p.action = actionIndex;
  p.ctx.phase = phase;
  p.ctx.value = value;
  p.ctx.magnitude = magnitude;
  p.ctx.time = Time::unscaledTimeAsDouble();
  p.ctx.startTime = startTime;
  pending.push_back(p);
}

// Updates the pressed state from a.magnitude, so it has to be called after the magnitude is set.
// This state is separate from the phase and always uses the default thresholds, not an
// interaction's own press point.
void InputActionsRuntime::UpdatePressed(InputActionMap* map, int ai) {
  auto& a = map->impl_->actions[ai];
  // Press and release levels differ to avoid flicker: a trigger at 0.45 stays pressed if it came
  // down from above 0.5, but is not yet pressed on its way up. It releases below 0.375.
  const bool now = a.pressed ? a.magnitude >= kReleasePoint && a.magnitude > 0 : a.magnitude >= kPressPoint;
  if (now && !a.pressed) a.pressFrame = update;
  if (!now && a.pressed) a.releaseFrame = update;
  a.pressed = now;
}

// Advances the interaction of one binding after its value changed. The caller makes sure the list
// is not empty; the first interaction in it is the one used.
void InputActionsRuntime::RunInteraction(InputActionMap* map, int ai, BindingState& b, double now) {
  auto& a = map->impl_->actions[ai];
  const float m = b.magnitude;
  const InputInteraction& it = b.interactions->front();
  const float press = it.pressPoint > 0 ? it.pressPoint : kPressPoint;
  // Same ratio as the default pair: a press point of 0.8 releases at 0.6.
  const float release = press * 0.75f;
  // Moves binding and action together and queues the event. Canceled is only reported, not kept:
  // both are back in Waiting afterwards, ready for the next press.
  auto set = [&](InputActionPhase ph) {
    if (ph == InputActionPhase::Started) b.startTime = now;
    b.iphase = ph;
    a.phase = ph == InputActionPhase::Canceled ? InputActionPhase::Waiting : ph;
    if (ph == InputActionPhase::Started) a.startTime = now;
    Emit(map, ai, ph, b.value, b.magnitude, a.startTime);
    if (ph == InputActionPhase::Canceled) b.iphase = InputActionPhase::Waiting;
  };
  // Performed that goes straight back to waiting (no cancel).
  auto performedOnce = [&]() {
    // Handlers thus see Started before Performed even when both happen in the same step.
    if (b.iphase == InputActionPhase::Waiting) set(InputActionPhase::Started);
    set(InputActionPhase::Performed);
    b.iphase = InputActionPhase::Waiting;
    a.phase = InputActionPhase::Waiting;
  };
  auto stayPerformed = [&]() {
    if (b.iphase == InputActionPhase::Waiting) set(InputActionPhase::Started);
    set(InputActionPhase::Performed);
  };
  // a.timers counts the armed Hold and Tap clocks of the action, so flag and counter have to
  // change together.
  auto disarm = [&]() {
    if (b.waitingForRelease) {
      b.waitingForRelease = false;
      --a.timers;
    }
  };
  switch (it.kind) {
    case InputInteraction::Kind::Press:
      switch (it.behavior) {
        // Started and Performed on the press, then Canceled on the release.
        case PressBehavior::PressOnly:
          if (b.waitingForRelease) {
            if (m <= release) {
              b.waitingForRelease = false;
              set(InputActionPhase::Canceled);
            }
          } else if (m >= press) {
            b.waitingForRelease = true;
            stayPerformed();
          }
          break;
        // Started on the press and Performed on the release, with no Canceled after a completed
        // press.
        case PressBehavior::ReleaseOnly:
          if (b.waitingForRelease) {
            if (m <= release) {
              b.waitingForRelease = false;
              performedOnce();
            }
          } else if (m >= press) {
            b.waitingForRelease = true;
            set(InputActionPhase::Started);
          }
          break;
        // Performed on the press and once more on the release. The binding is still in Performed
        // then, so the release adds no second Started.
        case PressBehavior::PressAndRelease:
          if (b.waitingForRelease) {
            if (m <= release) {
              b.waitingForRelease = false;
              performedOnce();
            }
          } else if (m >= press) {
            b.waitingForRelease = true;
            stayPerformed();
          }
          break;
      }
      break;
    case InputInteraction::Kind::Hold:
    case InputInteraction::Kind::Tap: {
      // waitingForRelease doubles as "clock armed".
      const bool hold = it.kind == InputInteraction::Kind::Hold;
      // Pressing starts the clock. A Hold is performed by TickTimers when the duration is over,
      // while a Tap is performed here if the release comes early enough.
      if (b.iphase == InputActionPhase::Waiting) {
        if (m >= press) {
          set(InputActionPhase::Started);
          b.waitingForRelease = true;
          ++a.timers;
        }
      } else if (m <= release) {
        const bool inTime = now - b.startTime <= it.duration;
        disarm();
        // With a duration of 0.2 s, a tap released after 0.15 s performs. One that TickTimers has
        // already timed out is back in Waiting and does not reach this branch, so it is not
        // cancelled twice.
        if (!hold && b.iphase == InputActionPhase::Started && inTime)
          performedOnce();
        else
          set(InputActionPhase::Canceled);
      }
      break;
    }
  }
}

// Handles durations that run out while no control changes, as when a button is simply held.
// RunInteraction alone would not notice, since it runs only on a change of value.
void InputActionsRuntime::TickTimers(InputActionMap* map, double now) {
  auto& impl = *map->impl_;
  for (size_t ai = 0; ai < impl.actions.size(); ++ai) {
    auto& a = impl.actions[ai];
    if (a.timers <= 0) continue;
    for (auto& b : a.bindings) {
      if (!b.waitingForRelease || b.interactions->empty()) continue;
      const InputInteraction& it = b.interactions->front();
      // A hold of 0.5 s started at 10.0 is passed over at 10.4 and performed at the first tick
      // from 10.5 on.
      if (now - b.startTime < it.duration) continue;
      // Disarmed before the phase changes, so each press reaches its deadline once.
      b.waitingForRelease = false;
      --a.timers;
      if (it.kind == InputInteraction::Kind::Hold && b.iphase == InputActionPhase::Started)
        RunPhase(map, static_cast<int>(ai), b, InputActionPhase::Performed);
      else if (it.kind == InputInteraction::Kind::Tap && b.iphase == InputActionPhase::Started)
        RunPhase(map, static_cast<int>(ai), b, InputActionPhase::Canceled);
    }
  }
}

// Phase change made by a timer. Unlike the set step in RunInteraction it leaves the start times
// alone, so handlers can still work out how long the control was held.
void InputActionsRuntime::RunPhase(InputActionMap* map, int ai, BindingState& b, InputActionPhase ph) {
  auto& a = map->impl_->actions[ai];
  b.iphase = ph == InputActionPhase::Canceled ? InputActionPhase::Waiting : ph;
  a.phase = b.iphase;
  Emit(map, ai, ph, b.value, b.magnitude, a.startTime);
}

// Re-evaluates an action's bindings and queues the events that follow. changed limits the work to
// bindings that use one of those controls; null evaluates all of them, as InitialChecks needs.
void InputActionsRuntime::ProcessAction(InputActionMap* map, int ai, const ChangedControls* changed, double now) {
  auto& impl = *map->impl_;
  auto& a = impl.actions[ai];
  const InputActionType type = map->actions_[ai]->desc_->type;
  bool anyChanged = false;
  for (auto& b : a.bindings) {
    if (changed) {
      bool hit = false;
      for (int i = 0; i < b.controlCount && !hit; ++i)
        for (int j = 0; j < changed->count && !hit; ++j) hit = b.controls[i] == changed->ids[j];
      if (!hit) continue;
    }
    const glm::vec2 v = EvaluateBinding(a, b);
    // What counts is the binding's result, not the raw control. A trigger going from 0.1 to 0.3
    // inside a digital composite leaves the value the same and causes no event.
    if (v == b.value) continue;
    b.value = v;
    b.magnitude = VecMagnitude(v, a.isVec2 || b.compositeKind == InputBindingDesc::Composite::Vector2);
    // Bindings with interactions drive the action on their own and take no part in the choice of
    // the strongest one below.
    if (!b.interactions->empty()) {
      a.value = b.value;
      a.magnitude = b.magnitude;
      UpdatePressed(map, ai);
      RunInteraction(map, ai, b, now);
      continue;
    }
    // Every changed binding reports by itself, without Started or Canceled, even when its value
    // went back to zero.
    if (type == InputActionType::PassThrough) {
      a.value = b.value;
      a.magnitude = b.magnitude;
      UpdatePressed(map, ai);
      a.phase = InputActionPhase::Performed;
      Emit(map, ai, InputActionPhase::Performed, a.value, a.magnitude, a.startTime);
      continue;
    }
    anyChanged = true;
  }
  if (!anyChanged) return;
  // Button and Value: the strongest binding without interactions drives the action.
  const BindingState* best = nullptr;
  // Compares the stored values of all such bindings, not just the changed ones; on a tie the
  // earlier one wins. With W at 1 and a stick at 0.6, releasing W hands over to the stick, so a
  // Value action is performed with 0.6 instead of being cancelled.
  for (const auto& b : a.bindings)
    if (b.interactions->empty() && (!best || b.magnitude > best->magnitude)) best = &b;
  if (!best) return;
  // The action's processors run on the winner only, so they have no influence on which binding
  // wins.
  const glm::vec2 v = ApplyProcessors(best->value, a.isVec2, *a.processors);
  const float m = VecMagnitude(v, a.isVec2);
  // Saved before it is overwritten; the Value case below needs it to tell a real change from one
  // in a weaker binding.
  const glm::vec2 old = a.value;
  a.value = v;
  a.magnitude = m;
  UpdatePressed(map, ai);
  auto emit = [&](InputActionPhase ph) {
    if (ph == InputActionPhase::Started) a.startTime = now;
    a.phase = ph == InputActionPhase::Canceled ? InputActionPhase::Waiting : ph;
    Emit(map, ai, ph, a.value, a.magnitude, a.startTime);
  };
  // Value actions have no press threshold: any magnitude above 0 starts and performs them, each
  // further change performs again, and 0 cancels.
  if (type == InputActionType::Value) {
    if (m > 0) {
      if (a.phase == InputActionPhase::Waiting) {
        emit(InputActionPhase::Started);
        emit(InputActionPhase::Performed);
      } else if (v != old) {
        emit(InputActionPhase::Performed);
      }
    } else if (a.phase != InputActionPhase::Waiting) {
      emit(InputActionPhase::Canceled);
    }
    return;
  }
  // Button.
  switch (a.phase) {
    // Example for a trigger: 0.3 gives Started, 0.6 Performed, 0.35 goes back to Started without
    // an event, 0.6 gives Performed again, and 0 gives Canceled.
    case InputActionPhase::Waiting:
      if (m >= kPressPoint) {
        emit(InputActionPhase::Started);
        emit(InputActionPhase::Performed);
      } else if (m > 0) {
        emit(InputActionPhase::Started);
      }
      break;
    case InputActionPhase::Started:
      if (m >= kPressPoint)
        emit(InputActionPhase::Performed);
      else if (m <= 0)
        emit(InputActionPhase::Canceled);
      break;
    case InputActionPhase::Performed:
      if (m <= 0)
        emit(InputActionPhase::Canceled);
      else if (m <= kReleasePoint)
        a.phase = InputActionPhase::Started;  // released below the threshold but still actuated
      break;
    default: break;
  }
}

void InputActionsRuntime::OnControlsChanged(const ChangedControls& changed) {
  if (changed.count == 0) return;
  // Read once, so all actions handled in this call share the same start time.
  const double now = Time::unscaledTimeAsDouble();
  for (size_t mi = 0; mi < enabledMaps.size(); ++mi) {
    InputActionMap* map = enabledMaps[mi];
    bool relevant = false;
    for (int j = 0; j < changed.count && !relevant; ++j) relevant = map->impl_->used.test(changed.ids[j]);
    // Most changes concern few maps; the used set spares the others the walk through their
    // actions.
    if (!relevant) continue;
    for (size_t ai = 0; ai < map->impl_->actions.size(); ++ai) ProcessAction(map, static_cast<int>(ai), &changed, now);
  }
}

void InputActionsRuntime::InitialChecks() {
  const double now = Time::unscaledTimeAsDouble();
  for (size_t mi = 0; mi < enabledMaps.size(); ++mi) {
    InputActionMap* map = enabledMaps[mi];
    if (!map->impl_->initialCheckPending) continue;
    // Cleared first, so the check runs once for each Enable or Reset.
    map->impl_->initialCheckPending = false;
    for (size_t ai = 0; ai < map->impl_->actions.size(); ++ai)
      if (map->impl_->actions[ai].initialCheck) ProcessAction(map, static_cast<int>(ai), nullptr, now);
  }
}

void InputActionsRuntime::Tick() {
  const double now = Time::unscaledTimeAsDouble();
  for (size_t mi = 0; mi < enabledMaps.size(); ++mi) TickTimers(enabledMaps[mi], now);
}

void InputActionsRuntime::FireCallbacks() {
  // Handlers may enable, disable or destroy maps: each entry checks its map is still the same
  // live, enabled instance before it runs.
  for (size_t i = 0; i < pending.size(); ++i) {
    // Copied, and the size is read again on every turn, because a handler may cause pending to
    // change while it runs.
    Pending p = pending[i];
    auto& all = AllMaps();
    // The search has to come first: the pointer may belong to a destroyed map and must not be
    // dereferenced until it is found in the list. The serial then rules out a map that was
    // reassigned or newly built at the same address.
    if (std::find(all.begin(), all.end(), p.map) == all.end() || p.map->serial_ != p.serial || !p.map->enabled_)
      continue;
    InputAction* action = p.map->actions_[p.action].get();
    p.ctx.action = action;
    switch (p.ctx.phase) {
      case InputActionPhase::Started: action->started.Invoke(p.ctx); break;
      case InputActionPhase::Performed: action->performed.Invoke(p.ctx); break;
      case InputActionPhase::Canceled: action->canceled.Invoke(p.ctx); break;
      default: break;
    }
  }
  pending.clear();
}

// Drops queued events and has enabled maps compare their initial-check actions with the devices
// again. Phases and stored values are kept, so an action whose control now reads zero is cancelled
// by that check.
void InputActionsRuntime::Reset() {
  pending.clear();
  for (InputActionMap* m : AllMaps()) m->impl_->initialCheckPending = m->enabled_;
}

// ---- assets ----------------------------------------------------------------------------------

InputActionAsset::InputActionAsset(const InputActionAssetDesc& desc) : name_(desc.name), schemes_(desc.controlSchemes) {
  for (const InputActionMapDesc& m : desc.maps) maps_.push_back(std::make_unique<InputActionMap>(m));
}

// Each map is copied through its copy constructor, so descriptions are shared while state,
// handlers and the enabled flag are not.
InputActionAsset::InputActionAsset(const InputActionAsset& other) : name_(other.name_), schemes_(other.schemes_) {
  for (const auto& m : other.maps_) maps_.push_back(std::make_unique<InputActionMap>(*m));
}

InputActionAsset& InputActionAsset::operator=(const InputActionAsset& other) {
  if (this == &other) return *this;
  // Destroying a map calls no handlers, so disabling the old maps here is what lets actions in
  // progress report Canceled.
  Disable();
  name_ = other.name_;
  schemes_ = other.schemes_;
  maps_.clear();
  for (const auto& m : other.maps_) maps_.push_back(std::make_unique<InputActionMap>(*m));
  return *this;
}

void InputActionAsset::Enable() {
  for (auto& m : maps_) m->Enable();
}
void InputActionAsset::Disable() {
  for (auto& m : maps_) m->Disable();
}

// Map names must match exactly, unlike action names, which fall back to ignoring case.
InputActionMap* InputActionAsset::FindActionMap(const std::string& mapName) const {
  for (const auto& m : maps_)
    if (m->name() == mapName) return m.get();
  return nullptr;
}

InputActionMap& InputActionAsset::operator[](const std::string& mapName) {
  if (InputActionMap* m = FindActionMap(mapName)) return *m;
  Log::Error("Input: no action map '", mapName, "' in '", name_, "'");
  // One empty map shared by all assets. Its own operator[] returns a placeholder action, so a
  // chained lookup with a wrong map name still gives a usable reference.
  static InputActionMap empty;
  return empty;
}

// "Gameplay/Jump" searches only the map "Gameplay" and gives null if that map is missing. A name
// without a slash is looked up in the maps in order and the first match wins, even if a later map
// has one with the exact case.
InputAction* InputActionAsset::FindAction(const std::string& path) const {
  const size_t slash = path.find('/');
  if (slash != std::string::npos) {
    InputActionMap* m = FindActionMap(path.substr(0, slash));
    return m ? m->FindAction(path.substr(slash + 1)) : nullptr;
  }
  for (const auto& m : maps_)
    if (InputAction* a = m->FindAction(path)) return a;
  return nullptr;
}

}  // namespace qorm
