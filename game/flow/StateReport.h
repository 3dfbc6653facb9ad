#pragma once
// The game state as JSON, for --report and scenario snapshots.
#include <nlohmann/json.hpp>

namespace qorm {
class GameWorld;
nlohmann::json StateReport(const GameWorld& world);
}  // namespace qorm
