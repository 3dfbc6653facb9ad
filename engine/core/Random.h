#pragma once
// The game's one seedable random stream, so runs are reproducible from --seed, and the same on
// every standard library (no std distributions).
// Integer ranges exclude the upper bound; float ranges include both ends.
// Threading: one process-wide state shared by every scene; main thread only.
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Pcg32.h"

namespace qorm {

class Random {
 public:
  static void InitState(uint64_t seed) { engine().Seed(seed); }
  static int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const uint32_t limit = static_cast<uint32_t>(-span) % span;
    uint32_t r = engine().Next();
    while (r < limit) r = engine().Next();
    return static_cast<int>(static_cast<int64_t>(minInclusive) + r % span);
  }
  static float Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * value();
  }
  static float value() {  // [0, 1]
    return static_cast<float>(engine().Next() >> 8) / static_cast<float>((1u << 24) - 1);
  }
  static glm::vec3 onUnitSphere() {
    for (;;) {
      glm::vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
      float l = glm::dot(v, v);
      if (l > 1e-4f && l <= 1.f) return v / std::sqrt(l);
    }
  }
  static glm::vec3 insideUnitSphere() {
    for (;;) {
      glm::vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
      if (glm::dot(v, v) <= 1.f) return v;
    }
  }
  static Pcg32& engine() {
    static Pcg32 e(1);
    return e;
  }
};

}  // namespace qorm
