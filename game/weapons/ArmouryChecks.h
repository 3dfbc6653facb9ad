#pragma once
// Checks of content/weapons/armoury.json ahead of reading it: every field's type, range and
// reference, so the reader only ever sees values the weapons can live with.
#include <nlohmann/json.hpp>

#include "engine/core/JsonRead.h"

namespace qorm {

// Limits of the armoury's values (weapon radius in tenths of a unit, duration in hundredths of a second).
struct ArmouryLimits {
  static constexpr size_t kMaxGuns = 64;
  static constexpr size_t kMaxDeals = 64;
  static constexpr size_t kMaxBarrels = 256;
  static constexpr size_t kMaxUnlockKeys = 16;
  static constexpr int kMaxRadius = 1000;      // 100 units
  static constexpr int kMaxForce = 100000;
  static constexpr int kMaxDuration = 6000;    // a minute
  static constexpr int kMaxFirepower = 100000;
  static constexpr int kMaxSplitAmount = 32;   // fragments of one cascade
  static constexpr float kMaxFlightSpeed = 1000;
};

// False with the first fault recorded in `r` ("armoury.json: guns[1].cascade.splitAmount: ...").
bool CheckArmoury(const nlohmann::json& doc, JsonReader& r);

}  // namespace qorm
