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

struct ScenarioScript {
  std::string map;  // relative to the content folder; empty: the start map
  uint64_t seed = 1;
  nlohmann::json steps = nlohmann::json::array();
};

// Parses and checks a scenario. False with `error` naming the step and the fault.
bool ParseScenario(const nlohmann::json& j, const std::string& source, ScenarioScript& out, std::string& error);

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
