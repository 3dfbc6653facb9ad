#pragma once
// Internal: the action-map update shared by InputActions.cpp and InputSystem.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/InputActions.h"
#include "engine/input/detail/Devices.h"

namespace qorm {

namespace input_detail {

// Where a binding reads its value from the control array.
struct Source {
  enum Kind : uint8_t { None, Scalar, MaxOf2, PositiveHalf, NegativeHalf, Vec2, Dpad };
  Kind kind = None;
  uint16_t ctl[4] = {};
};

glm::vec2 ReadSource(const Source& s);
int SourceControls(const Source& s, uint16_t* out);

struct BindingState {
  bool composite = false;
  InputBindingDesc::Composite compositeKind = InputBindingDesc::Composite::None;
  CompositeMode mode = CompositeMode::DigitalNormalized;
  Source source;
  Source parts[4];  // up, down, left, right  |  positive, negative
  uint16_t controls[8] = {};
  int controlCount = 0;
  const std::vector<InputInteraction>* interactions = nullptr;
  const std::vector<InputProcessor>* processors = nullptr;
  glm::vec2 value{0};
  float magnitude = 0;
  // Interaction state.
  InputActionPhase iphase = InputActionPhase::Waiting;
  bool waitingForRelease = false;  // press: waiting for release; hold/tap: clock armed
  double startTime = 0;
};

struct ActionState {
  std::vector<BindingState> bindings;
  const std::vector<InputProcessor>* processors = nullptr;
  bool isVec2 = false;
  InputActionPhase phase = InputActionPhase::Waiting;
  glm::vec2 value{0};
  float magnitude = 0;
  bool pressed = false;
  uint64_t pressFrame = UINT64_MAX, releaseFrame = UINT64_MAX, performFrame = UINT64_MAX;
  double startTime = 0;
  bool initialCheck = false;
  int timers = 0;  // bindings waiting on a hold or tap clock
};

}  // namespace input_detail

bool ResolvePath(const std::string& path, input_detail::Source& out);

struct InputActionsRuntime {
  struct Pending {
    InputActionMap* map = nullptr;
    uint64_t serial = 0;
    int action = 0;
    InputActionContext ctx;
  };
  std::vector<InputActionMap*> enabledMaps;
  std::vector<Pending> pending;
  uint64_t update = 1;  // input updates so far; "this frame" means since the latest one

  void InitialChecks();
  void OnControlsChanged(const input_detail::ChangedControls& changed);
  void Tick();
  void FireCallbacks();
  void Reset();

  static glm::vec2 Value(const InputAction& a);
  static float Magnitude(const InputAction& a);
  static glm::vec2 EvaluateBinding(const input_detail::ActionState& a, const input_detail::BindingState& b);

 private:
  void ProcessAction(InputActionMap* map, int ai, const input_detail::ChangedControls* changed, double now);
  void RunInteraction(InputActionMap* map, int ai, input_detail::BindingState& b, double now);
  void RunPhase(InputActionMap* map, int ai, input_detail::BindingState& b, InputActionPhase ph);
  void TickTimers(InputActionMap* map, double now);
  void UpdatePressed(InputActionMap* map, int ai);
  void Emit(InputActionMap* map, int ai, InputActionPhase phase, glm::vec2 value, float magnitude, double startTime);
};

InputActionsRuntime& Runtime();

}  // namespace qorm
