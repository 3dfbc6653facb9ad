#pragma once
// Scripted runs for tests, benchmarks and demonstrations:
//   {"map": "maps/test.json", "seed": 1, "steps": [
//     {"wait": 2}, {"wait_real": 0.5}, {"wait_frames": 10},
//     {"fire": {"weapon": "Missile", "from": [0, 8, -20], "at": [0, 2, 5] | "block"}},
//     {"select": "Bomb"}, {"time_speed_level": 3}, {"freeze": true},
//     {"timer": "increase" | "reduce" | "start"}, {"snapshot": "after"},
//     {"click": "NextPackID(true)"}, {"click": "SetGravity()", "at": [0.25, 0.5]}, {"key": "Escape"}, {"pointer": [640, 360], "button": "right"},
//     {"resize": [1080, 2400]} ]}
// Every step is checked before the run starts; a bad one stops it with a message naming it.
//
// Input steps take the road a player's devices take (SDL events, then the action maps, direct
// key queries and the UI's pointer), never the handlers themselves:
//  - click: moves the mouse to the centre of the visible, enabled widget with that object name
//    (the topmost when several share it), or to the point "at" gives (0..1 of its rect from the
//    top-left: where on a slider), presses, and releases a frame later. While a container
//    is still sliding in or out it waits (3 real seconds at most), as a player would. A widget
//    that is not on screen, disabled, covered by another or behind a locked pointer then stops
//    the run with a message naming the step and listing the visible widgets.
//  - key: presses a key by its SDL name ("Space", "Escape", "F", "1", "Left Shift") and releases
//    it a frame later.
//  - pointer: clicks "left" (the default) or "right" at a window point, pixels from the top-left,
//    through the aiming path. A locked pointer is moved there without turning the camera, and
//    the UI ignores it.
//  - resize: resizes the window (in points), or sends the resize event a window would send
//    when there is none; the next step, one frame later, sees the new size everywhere.
// Each input step takes two frames; the next step sees what the press and release did.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace qorm {

class GameWorld;

struct ScenarioScript {
  std::string map;  // relative to the content folder; empty: the start map
  uint64_t seed = 1;
  nlohmann::json steps = nlohmann::json::array();
};

constexpr size_t kMaxSteps = 100000;

// Parses and checks a scenario. False with `error` naming the step and the fault.
bool ParseScenario(const nlohmann::json& j, const std::string& source, ScenarioScript& out, std::string& error);
// False when the run could never end by itself (a game-time wait while time is frozen).
bool CheckScenarioEnds(const ScenarioScript& script, const std::string& source, std::string& error);
// False when a step names a weapon the armoury does not have; needs the weapons set up.
bool CheckScenarioWeapons(const ScenarioScript& script, const std::string& source, std::string& error);
// "step 3 {"wait": 2}": how messages name a step.
std::string StepPlace(const nlohmann::json& steps, size_t index);

class ScenarioRunner : public Component {
  QORM_COMPONENT(ScenarioRunner)
 public:
  ScenarioScript script;
  GameWorld* world = nullptr;
  bool finished = false;
  bool failed = false;
  std::string error;
  nlohmann::json snapshots = nlohmann::json::object();
  int stepsRun = 0;

  void Start() override;

 private:
  Routine Run();
  bool Fire(const nlohmann::json& f, std::string& why);
  // The window pixel a click on the named widget lands on; false with why when it cannot.
  // `where` is the point of the widget's rect, 0..1 from its top-left.
  bool ClickPoint(const std::string& name, glm::vec2 where, glm::vec2& at, std::string& why);
  // A container of the UI is sliding in or out.
  bool UiAnimating() const;
};

}  // namespace qorm
