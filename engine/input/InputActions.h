#pragma once
// Action maps: named actions fed by bindings to device controls, built from a description.
//
// A description (InputActionMapDesc / InputActionAssetDesc) is plain data. Every consumer builds
// its own instance from it (InputActionMap map(desc)); instances never share state. A new
// instance is disabled; Enable() makes it live from the next frame, Disable() stops it (actions
// in progress get a cancelled callback at once) and a disabled map fires nothing.
//
// Phases, as action systems usually define them:
//  - Value: started + performed when the value leaves zero, performed on every change,
//    cancelled when it returns to zero. The strongest binding wins.
//  - Button: started + performed when the actuation reaches the press point (0.5), cancelled on
//    release. Started alone while actuated below the press point.
//  - PassThrough: performed on every change of any binding, press and release alike (the value
//    is that binding's), no started/cancelled and no conflict resolution.
//  - A binding with interactions (or an action with interactions, applied to every binding that
//    has none of its own) is driven by them instead: Press, Hold, Tap.
// Callbacks run inside InputSystem::BeginFrame, after every event of the frame was applied, in
// event order; each context carries the value at its event.
//
// Binding paths: "<Keyboard>/w", "<Keyboard>/1", "<Keyboard>/space", "<Keyboard>/leftShift",
// "<Keyboard>/shift" (either), "<Keyboard>/f1", "<Keyboard>/numpad5", "<Keyboard>/upArrow",
// "<Mouse>/leftButton", "<Mouse>/rightButton", "<Mouse>/middleButton", "<Mouse>/delta",
// "<Mouse>/delta/x", "<Mouse>/scroll", "<Mouse>/scroll/y", "<Mouse>/position",
// "<Gamepad>/leftStick", "<Gamepad>/leftStick/x", "<Gamepad>/leftStick/up", "<Gamepad>/dpad",
// "<Gamepad>/buttonSouth|buttonEast|buttonWest|buttonNorth", "<Gamepad>/leftShoulder",
// "<Gamepad>/rightTrigger", "<Gamepad>/start", "<Gamepad>/select", "<Touchscreen>/press",
// "<Touchscreen>/position", "<Touchscreen>/delta" (the primary touch).
// Action-map pointer values use the usual action-system convention: +y up, positions measured
// from the bottom-left (Input.h's direct queries keep the window's top-left origin).
// Threading: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>

namespace qorm {

enum class InputActionType : int32_t { Button = 0, Value = 1, PassThrough = 2 };
enum class InputValueType : int32_t { Button = 0, Axis = 1, Vector2 = 2 };
enum class InputActionPhase : int32_t { Disabled = 0, Waiting = 1, Started = 2, Performed = 3, Canceled = 4 };
enum class PressBehavior : int32_t { PressOnly = 0, ReleaseOnly = 1, PressAndRelease = 2 };
// DigitalNormalized: parts are on/off and the vector is normalised (diagonals have length 1).
// Digital: parts are on/off, no normalising. Analog: parts keep their analog value.
enum class CompositeMode : int32_t { DigitalNormalized = 0, Digital = 1, Analog = 2 };

struct InputInteraction {
  enum class Kind : int32_t { Press = 0, Hold = 1, Tap = 2 };
  Kind kind = Kind::Press;
  PressBehavior behavior = PressBehavior::PressOnly;
  float duration = 0;     // Hold: time to hold; Tap: longest press that still counts
  float pressPoint = 0;   // 0 = default (0.5)

  static InputInteraction Press(PressBehavior b = PressBehavior::PressOnly) { return {Kind::Press, b, 0, 0}; }
  static InputInteraction Hold(float seconds = 0.4f) { return {Kind::Hold, PressBehavior::PressOnly, seconds, 0}; }
  static InputInteraction Tap(float seconds = 0.2f) { return {Kind::Tap, PressBehavior::PressOnly, seconds, 0}; }
};

struct InputProcessor {
  enum class Kind : int32_t { Scale = 0, Invert = 1, Normalize = 2, StickDeadzone = 3, AxisDeadzone = 4 };
  Kind kind = Kind::Scale;
  glm::vec2 factor{1};          // Scale
  float min = 0.125f, max = 0.925f;  // dead zones

  static InputProcessor Scale(float f) { return {Kind::Scale, glm::vec2(f), 0, 0}; }
  static InputProcessor Scale(glm::vec2 f) { return {Kind::Scale, f, 0, 0}; }
  static InputProcessor Invert() { return {Kind::Invert, glm::vec2(1), 0, 0}; }
  static InputProcessor Normalize() { return {Kind::Normalize, glm::vec2(1), 0, 0}; }
  static InputProcessor StickDeadzone(float lo = 0.125f, float hi = 0.925f) { return {Kind::StickDeadzone, glm::vec2(1), lo, hi}; }
  static InputProcessor AxisDeadzone(float lo = 0.125f, float hi = 0.925f) { return {Kind::AxisDeadzone, glm::vec2(1), lo, hi}; }
};

struct InputBindingDesc {
  enum class Composite : int32_t { None = 0, Vector2 = 1, Axis1D = 2 };
  Composite composite = Composite::None;
  std::string name;    // composite name ("Move", "WASD", "1D Axis"); informational
  std::string path;    // single control
  std::string up, down, left, right;  // Vector2 parts
  std::string positive, negative;     // Axis1D parts
  CompositeMode mode = CompositeMode::DigitalNormalized;
  std::string groups;  // control-scheme groups, ';'-separated
  std::vector<InputInteraction> interactions;
  std::vector<InputProcessor> processors;

  static InputBindingDesc Path(std::string p, std::string groups = {});
  static InputBindingDesc Vector2(std::string name, std::string up, std::string down, std::string left,
                                  std::string right, CompositeMode mode = CompositeMode::DigitalNormalized,
                                  std::string groups = {});
  static InputBindingDesc Axis1D(std::string name, std::string positive, std::string negative,
                                 std::string groups = {});
  InputBindingDesc& With(InputInteraction i) { interactions.push_back(i); return *this; }
  InputBindingDesc& With(InputProcessor p) { processors.push_back(p); return *this; }
};

struct InputActionDesc {
  std::string name;
  InputActionType type = InputActionType::Button;
  InputValueType valueType = InputValueType::Button;
  bool initialStateCheck = false;
  std::vector<InputInteraction> interactions;
  std::vector<InputProcessor> processors;
  std::vector<InputBindingDesc> bindings;

  InputActionDesc& Bind(InputBindingDesc b) { bindings.push_back(std::move(b)); return *this; }
  InputActionDesc& With(InputInteraction i) { interactions.push_back(i); return *this; }
  InputActionDesc& With(InputProcessor p) { processors.push_back(p); return *this; }
};

struct InputActionMapDesc {
  std::string name;
  std::vector<InputActionDesc> actions;
  // Appends an action and returns it for binding. Value actions default to initialStateCheck.
  InputActionDesc& Add(std::string actionName, InputActionType type, InputValueType valueType);
};

struct InputControlScheme {
  std::string name;
  std::string bindingGroup;
  std::vector<std::string> requiredDevices;  // "<Keyboard>", "<Mouse>", "<Gamepad>"
};

struct InputActionAssetDesc {
  std::string name;
  std::vector<InputActionMapDesc> maps;
  std::vector<InputControlScheme> controlSchemes;
};

class InputAction;
class InputActionMap;

struct InputActionContext {
  InputAction* action = nullptr;
  InputActionPhase phase = InputActionPhase::Waiting;
  double time = 0;       // unscaled seconds of the event
  double startTime = 0;  // when the action started
  glm::vec2 value{0};    // scalars in x
  float magnitude = 0;

  bool started() const { return phase == InputActionPhase::Started; }
  bool performed() const { return phase == InputActionPhase::Performed; }
  bool canceled() const { return phase == InputActionPhase::Canceled; }
  bool ReadValueAsButton() const { return magnitude >= 0.5f; }
  // T is float, glm::vec2 or bool (bool = pressed at the press point).
  template <typename T> T ReadValue() const;
};

// started / performed / canceled: `action.performed += [](const InputActionContext& c) {...};`
class InputActionEvent {
 public:
  using Fn = std::function<void(const InputActionContext&)>;
  int Add(Fn fn);
  int operator+=(Fn fn) { return Add(std::move(fn)); }
  void Remove(int id);
  void Clear();
  bool empty() const;
  void Invoke(const InputActionContext& ctx) const;

 private:
  struct Slot {
    int id;
    Fn fn;
    bool removed;
  };
  std::vector<Slot> slots_;
  std::vector<Slot> added_;  // added while Invoke runs: the running handler must not move
  int next_ = 1;
  mutable int depth_ = 0;  // Invoke calls running; removals wait until they finish
};

class InputAction {
 public:
  const std::string& name() const { return desc_->name; }
  InputActionType type() const { return desc_->type; }
  InputActionPhase phase() const;
  bool enabled() const;
  InputActionMap& actionMap() const { return *map_; }

  // Current value (zero while the map is disabled). T is float, glm::vec2 or bool.
  template <typename T> T ReadValue() const;
  bool IsPressed() const;             // actuation at or above the press point
  bool WasPressedThisFrame() const;   // crossed the press point in this frame's input update
  bool WasReleasedThisFrame() const;
  bool WasPerformedThisFrame() const;
  bool IsInProgress() const { return phase() == InputActionPhase::Started || phase() == InputActionPhase::Performed; }

  InputActionEvent started, performed, canceled;

  InputAction(InputActionMap* map, const InputActionDesc* desc, int index) : map_(map), desc_(desc), index_(index) {}
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

 private:
  friend class InputActionMap;
  friend struct InputActionsRuntime;
  InputActionMap* map_;
  const InputActionDesc* desc_;
  int index_;
};

class InputActionMap {
 public:
  InputActionMap();  // empty, for default-constructed holders
  explicit InputActionMap(const InputActionMapDesc& desc);
  explicit InputActionMap(std::shared_ptr<const InputActionMapDesc> desc);
  // Copies are fresh instances of the same description: disabled, no callbacks, no state.
  InputActionMap(const InputActionMap& other);
  InputActionMap& operator=(const InputActionMap& other);
  ~InputActionMap();

  const std::string& name() const;
  void Enable();
  void Disable();
  bool enabled() const { return enabled_; }

  InputAction* FindAction(const std::string& actionName) const;
  // The named action; a missing name is logged and answered with an unbound placeholder.
  InputAction& operator[](const std::string& actionName);
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
  const InputActionMapDesc& description() const { return *desc_; }

  struct Impl;

 private:
  friend class InputAction;
  friend struct InputActionsRuntime;
  void Build();
  std::shared_ptr<const InputActionMapDesc> desc_;
  std::vector<std::unique_ptr<InputAction>> actions_;
  std::unique_ptr<Impl> impl_;
  uint64_t serial_ = 0;
  bool enabled_ = false;
};

// A set of maps built from one asset description (e.g. "PlayerInputActions" with map "Player").
class InputActionAsset {
 public:
  InputActionAsset() = default;
  explicit InputActionAsset(const InputActionAssetDesc& desc);
  InputActionAsset(const InputActionAsset& other);
  InputActionAsset& operator=(const InputActionAsset& other);

  const std::string& name() const { return name_; }
  void Enable();
  void Disable();
  void Dispose() { Disable(); }
  InputActionMap* FindActionMap(const std::string& mapName) const;
  InputActionMap& operator[](const std::string& mapName);
  // "Map/Action" or a bare action name (first match).
  InputAction* FindAction(const std::string& path) const;
  const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
  const std::vector<std::unique_ptr<InputActionMap>>& maps() const { return maps_; }

 private:
  std::string name_;
  std::vector<InputControlScheme> schemes_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
};

template <typename T>
T InputActionContext::ReadValue() const {
  if constexpr (std::is_same_v<T, glm::vec2>)
    return value;
  else if constexpr (std::is_same_v<T, bool>)
    return ReadValueAsButton();
  else
    return static_cast<T>(value.x);
}

namespace input_detail {
glm::vec2 ActionValue(const InputAction& a);
float ActionMagnitude(const InputAction& a);
}  // namespace input_detail

template <typename T>
T InputAction::ReadValue() const {
  if constexpr (std::is_same_v<T, glm::vec2>)
    return input_detail::ActionValue(*this);
  else if constexpr (std::is_same_v<T, bool>)
    return IsPressed();
  else
    return static_cast<T>(input_detail::ActionValue(*this).x);
}

}  // namespace qorm
