#pragma once
// Scripted runs for tests, benchmarks and demonstrations:
//   {"map": "maps/test.json", "seed": 1, "steps": [
//     {"wait": 2}, {"wait_real": 0.5}, {"wait_frames": 10},
//     {"fire": {"weapon": "Missile", "from": [0, 8, -20], "at": [0, 2, 5] | "block"}},
//     {"select": "Bomb"}, {"time_speed_level": 3}, {"freeze": true},
//     {"timer": "increase" | "reduce" | "start"}, {"snapshot": "after"} ]}
// Every step is checked before the run starts; a bad one stops it with a message naming it.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace qorm {

class GameWorld;

// What the weapons give the runner (set by the weapons' set-up).
struct ScenarioWeaponHooks {
  std::function<int(const std::string&)> find;          // goods name or weapon type name -> id, -1 unknown
  std::function<bool(int)> select;                       // make it the current weapon
  std::function<bool()> shoot;                           // one shot from the main camera's pose
  std::function<bool(const std::string&)> timer;         // "increase", "reduce", "start"
  std::function<nlohmann::json()> counters;              // shots, explosions, breakers_spawned, merges, ...
  static ScenarioWeaponHooks& Get();
};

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
};

}  // namespace qorm
