#pragma once
// A small portable generator (PCG32 seeded through SplitMix64): the same seed gives the same
// numbers with every compiler and standard library, which std's distributions do not promise.
// Threading: an instance belongs to one thread.
#include <cstdint>

#include <glm/glm.hpp>

namespace qorm {

inline uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed) {
    state_ = SplitMix(seed);
    inc_ = SplitMix(seed ^ 0xA5A5A5A5ull) | 1u;
    Next();
  }
  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  double Uniform() { return (Next() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
  // 0 .. n-1 (0 when n <= 1).
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  glm::dvec3 InBall() {
    for (;;) {
      glm::dvec3 v(Range(-1, 1), Range(-1, 1), Range(-1, 1));
      if (glm::dot(v, v) <= 1.0) return v;
    }
  }

 private:
  uint64_t state_ = 0, inc_ = 1;
};

}  // namespace qorm
