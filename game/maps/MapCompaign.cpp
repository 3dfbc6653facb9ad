/*
 * Turns a star number into its percent threshold, which callers compare with the destroyed share
 * times 100.
 */
#include "game/maps/MapCompaign.h"

namespace qorm {

int32_t MapCompaign::StarPercentage(int n) const {
  switch (n) {
    case 1: return star1Precentage;
    case 2: return star2Precentage;
    case 3: return star3Precentage;
    case 4: return star4Precentage;
    default: return 0;
  }
}

}  // namespace qorm
