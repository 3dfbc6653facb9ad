#pragma once
// The game state as JSON, for --report and scenario snapshots (every snapshot holds the same
// fields). Each part of the game writes its own section: a new one is one row in the section
// table at the top of StateReport.cpp, a function that reads its manager through the manager's
// static instance.
#include <nlohmann/json.hpp>

namespace qorm {
class GameWorld;
nlohmann::json StateReport(const GameWorld& world);
}  // namespace qorm
