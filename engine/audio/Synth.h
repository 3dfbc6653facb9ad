#pragma once
// Building blocks for sounds made in code: a seeded generator, filters, bursts of noise, swept
// tones, decaying partials and loop helpers, all at kRate samples a second, mono, seconds as
// floats. They name no sound; the sounds belong to whoever plays them. Pure and deterministic
// for a given seed, so any thread may run them (clips themselves are made on the main thread).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace qorm::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
  }
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.f / 16777216.f); }  // [0, 1)
  float Noise() { return Uniform() * 2 - 1; }
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
  float Exp(float mean) { return -mean * std::log(1 - Uniform() * 0.999999f); }
};

// RBJ biquad, transposed direct form II.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  enum Type { LP, HP, BP };
  void Set(Type t, float freq, float q) {
    freq = std::clamp(freq, 10.f, kRate * 0.45f);
    const float w = kTwoPi * freq / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const float a0 = 1 + alpha;
    switch (t) {
      case LP: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
      case HP: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
      case BP: b0 = alpha; b1 = 0; b2 = -alpha; break;
    }
    b0 /= a0; b1 /= a0; b2 /= a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  float operator()(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

struct OnePoleLP {
  float a = 0, z = 0;
  void Set(float freq) { a = 1 - std::exp(-kTwoPi * freq / kRate); }
  float operator()(float x) { return z += a * (x - z); }
};

using Buf = std::vector<float>;

inline size_t N(float seconds) { return static_cast<size_t>(seconds * kRate); }
inline float T(size_t i) { return static_cast<float>(i) / kRate; }

// Adds `src` into `dst` at `at`, wrapping round when `circular` (loops keep their tails).
inline void Mix(Buf& dst, const Buf& src, size_t at, float gain = 1, bool circular = false) {
  for (size_t i = 0; i < src.size(); ++i) {
    size_t j = at + i;
    if (j >= dst.size()) {
      if (!circular) break;
      j %= dst.size();
    }
    dst[j] += src[i] * gain;
  }
}

// A burst of filtered noise with attack and exponential decay.
inline Buf NoiseBurst(Rng& rng, float seconds, Biquad::Type type, float freq, float q, float attack, float decay,
               float freqEnd = -1, float sweepTau = 0.1f) {
  Buf b(N(seconds));
  Biquad f;
  f.Set(type, freq, q);
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    if (freqEnd > 0 && i % 32 == 0) f.Set(type, freqEnd + (freq - freqEnd) * std::exp(-t / sweepTau), q);
    const float env = (attack > 0 ? std::min(t / attack, 1.f) : 1.f) * std::exp(-t / decay);
    b[i] = f(rng.Noise()) * env;
  }
  return b;
}

// A sine whose pitch falls from f0 to f1: the body thump of an impact.
inline Buf Thump(float seconds, float f0, float f1, float sweepTau, float decay) {
  Buf b(N(seconds));
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    const float f = f1 + (f0 - f1) * std::exp(-t / sweepTau);
    phase += kTwoPi * f / kRate;
    b[i] = std::sin(phase) * std::min(t / 0.002f, 1.f) * std::exp(-t / decay);
  }
  return b;
}

// Decaying partials: bells, shards, planks. Each partial has ratio, amplitude and decay.
struct Partial {
  float ratio, amp, decay;
};
inline Buf Modal(Rng& rng, float seconds, float f0, const std::vector<Partial>& partials, float detune = 0) {
  Buf b(N(seconds));
  for (const Partial& p : partials) {
    const float f = f0 * p.ratio * (1 + detune * rng.Noise());
    if (f > kRate * 0.45f) continue;
    const float w = kTwoPi * f / kRate, ph0 = rng.Uniform() * kTwoPi;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = T(i);
      b[i] += p.amp * std::sin(ph0 + w * static_cast<float>(i)) * std::exp(-t / p.decay) * std::min(t / 0.0005f, 1.f);
    }
  }
  return b;
}

inline void Normalise(Buf& b, float peak) {
  float m = 0;
  for (float v : b) m = std::max(m, std::abs(v));
  if (m > 0)
    for (float& v : b) v *= peak / m;
}

inline void SoftClip(Buf& b, float drive) {
  const float norm = 1 / std::tanh(drive);
  for (float& v : b) v = std::tanh(v * drive) * norm;
}

inline void FadeOut(Buf& b, float seconds) {
  const size_t n = std::min(b.size(), N(seconds));
  for (size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    b[b.size() - 1 - i] *= g * g;
  }
}

// Rolling low rumble: leaky-integrated (brown) noise, low-passed.
inline Buf Rumble(Rng& rng, float seconds, float cutoffStart, float cutoffEnd, float tau) {
  Buf b(N(seconds));
  Biquad lp;
  float brown = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 64 == 0) lp.Set(Biquad::LP, cutoffEnd + (cutoffStart - cutoffEnd) * std::exp(-T(i) / tau), 0.7f);
    brown = brown * 0.995f + rng.Noise() * 0.1f;
    b[i] = lp(brown);
  }
  return b;
}

// Slowly wandering gain (0..1 around `depth`), for roughness of long noises.
inline Buf Wander(Rng& rng, size_t n, float rate, float depth) {
  Buf b(n);
  OnePoleLP lp;
  lp.Set(rate);
  float target = rng.Noise();
  for (size_t i = 0; i < n; ++i) {
    if (i % static_cast<size_t>(kRate / (rate * 4)) == 0) target = rng.Noise();
    b[i] = 1 - depth + depth * (0.5f + 0.5f * std::clamp(lp(target) * 2.f, -1.f, 1.f));
  }
  return b;
}

// Crossfades the part past `loopLen` into the start so the loop point is seamless.
inline Buf CloseLoop(const Buf& longer, size_t loopLen) {
  Buf out(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(loopLen));
  const size_t fade = longer.size() - loopLen;
  for (size_t i = 0; i < fade; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(fade);
    // Equal power: the two ends are unrelated noise.
    out[i] = longer[i] * std::sin(x * std::numbers::pi_v<float> / 2) +
             longer[loopLen + i] * std::cos(x * std::numbers::pi_v<float> / 2);
  }
  return out;
}

}  // namespace qorm::synth
