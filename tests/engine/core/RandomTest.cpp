// The shared random stream: the same numbers for a seed on every standard library, and the
// range conventions (integers exclude the upper bound, floats include both ends).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Random.h"

namespace qorm {
namespace {

TEST(RandomTest, ASeedGivesTheSameNumbersEverywhere) {
  // Pinned: these come from our own generator, not from the standard library's distributions.
  Random::InitState(7);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(Random::Range(0, 10));
  Random::InitState(7);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::Range(0, 10), got[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(got, (std::vector<int>{8, 8, 6, 2, 4, 4, 3, 7}));
}

TEST(RandomTest, IntegerRangesExcludeTheTopAndFloatRangesIncludeBothEnds) {
  Random::InitState(3);
  int low = 0, top = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const int v = Random::Range(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    if (v <= 2) ++low;
    if (v == 9) ++top;
  }
  EXPECT_NEAR(low / double(n), 0.3, 0.01) << "at most 2 of 0..9 is three chances in ten";
  EXPECT_NEAR(top / double(n), 0.1, 0.01);
  EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its start";
  EXPECT_EQ(Random::Range(-3, -2), -3);
  float lo = 1, hi = 0;
  for (int i = 0; i < n; ++i) {
    const float v = Random::value();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(hi, 0.9999f);
  EXPECT_LT(lo, 0.0001f);
}

}  // namespace
}  // namespace qorm
