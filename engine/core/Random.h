#pragma once
// The game's one seedable random generator, so runs are reproducible from --seed.
// Integer ranges exclude the upper bound; float ranges include both ends.
// Threading: one process-wide state shared by every scene; main thread only.
#include <cstdint>
#include <random>

#include <glm/glm.hpp>

namespace qorm {

class Random {
 public:
  static void InitState(uint64_t seed) { engine().seed(seed); }
  static int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine());
  }
  static float Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * value();
  }
  static float value() {  // [0, 1]
    return static_cast<float>(engine()() >> 40) / static_cast<float>((1u << 24) - 1);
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
  static std::mt19937_64& engine() {
    static std::mt19937_64 e(1);
    return e;
  }
};

}  // namespace qorm
