#pragma once
// The campaign thresholds of one map: percent destroyed for each of the four stars, the stars
// awarded on it since the game started, and its firepower allowance.
#include <cstdint>

#include "engine/core/Component.h"

namespace qorm {

class MapCompaign : public Component {
  QORM_COMPONENT(MapCompaign)
 public:
  int32_t star1Precentage = 25;
  int32_t star2Precentage = 50;
  int32_t star3Precentage = 75;
  int32_t star4Precentage = 99;
  int32_t starsEarned = 0;  // in memory only; the campaign seeds it from the stored stars
  int32_t maxFirePower = 50;

  // Threshold of star n (1-4); 0 for any other n.
  int32_t StarPercentage(int n) const;
};

}  // namespace qorm
