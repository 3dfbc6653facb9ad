#pragma once
// How many fired things may be alive at once (rockets in flight, charges and bombs waiting for
// the timer, barrels, cannonballs), as a real game caps them: past kMaxLiveShots the oldest one
// still alive is taken away without going off, so a fire button held down (or a script firing
// a thousand times) cannot pile up bodies without bound.
#include <vector>

#include "engine/core/Ref.h"

namespace qorm {

class GameObject;

class ShotLimit {
 public:
  static constexpr int kMaxLiveShots = 64;
  // Counts a freshly fired object, removing the oldest live one when the cap is passed.
  static void Admit(GameObject* shot);
  // Fired objects alive now (after the last Admit's sweep).
  static int live();
  // Objects taken away by the cap so far.
  static int removed() { return removed_; }

 private:
  static std::vector<Ref<GameObject>> shots_;  // oldest first
  static int removed_;
};

}  // namespace qorm
