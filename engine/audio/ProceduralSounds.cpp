// Sounds synthesised in code: filtered noise, swept tones, modal partials and envelopes.
// Every sound is deterministic (fixed seeds), so the same build always makes the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <numbers>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace qorm {
namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// An xorshift64* generator. The added constant keeps seed 0 from producing a zero state, which
// xorshift could never leave.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
  }
  // Keeps the top 24 bits, which a float holds exactly, so the largest result stays just below 1.
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.f / 16777216.f); }  // [0, 1)
  float Noise() { return Uniform() * 2 - 1; }
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
  // Exponentially distributed value with the given mean: a draw of 0.5 with mean 0.2 gives about
  // 0.14. The factor just under 1 keeps the logarithm away from zero and limits results to about
  // 14 times the mean.
  float Exp(float mean) { return -mean * std::log(1 - Uniform() * 0.999999f); }
};

// RBJ biquad, transposed direct form II.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  enum Type { LP, HP, BP };
  // Replaces the coefficients but keeps z1 and z2, so a filter can be retuned in the middle of a
  // sound without restarting. The upper limit of 19845 Hz stays under half the sample rate.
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

// Moves z a fixed fraction of the way to each input; a higher frequency gives a larger fraction
// and a faster response.
struct OnePoleLP {
  float a = 0, z = 0;
  void Set(float freq) { a = 1 - std::exp(-kTwoPi * freq / kRate); }
  float operator()(float x) { return z += a * (x - z); }
};

using Buf = std::vector<float>;

// Seconds to samples, rounded down: 0.5 s is 22050.
size_t N(float seconds) { return static_cast<size_t>(seconds * kRate); }
float T(size_t i) { return static_cast<float>(i) / kRate; }

// Adds `src` into `dst` at `at`, wrapping round when `circular` (loops keep their tails).
void Mix(Buf& dst, const Buf& src, size_t at, float gain = 1, bool circular = false) {
  // With a 100-sample target, ten samples placed at 95 fill 95 to 99; the other five are dropped,
  // or land on 0 to 4 when circular.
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
Buf NoiseBurst(Rng& rng, float seconds, Biquad::Type type, float freq, float q, float attack, float decay,
               float freqEnd = -1, float sweepTau = 0.1f) {
  // The random generator is passed by reference and moves on by one draw per sample, so changing a
  // burst's length also changes the layers made after it.
  Buf b(N(seconds));
  Biquad f;
  f.Set(type, freq, q);
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    // Retunes every 32 samples, under a millisecond apart, to save computing the filter for each
    // one. A freqEnd that is not positive means no sweep.
    if (freqEnd > 0 && i % 32 == 0) f.Set(type, freqEnd + (freq - freqEnd) * std::exp(-t / sweepTau), q);
    const float env = (attack > 0 ? std::min(t / attack, 1.f) : 1.f) * std::exp(-t / decay);
    b[i] = f(rng.Noise()) * env;
  }
  return b;
}

// A sine whose pitch falls from f0 to f1: the body thump of an impact.
Buf Thump(float seconds, float f0, float f1, float sweepTau, float decay) {
  Buf b(N(seconds));
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const float t = T(i);
    const float f = f1 + (f0 - f1) * std::exp(-t / sweepTau);
    // Adds up phase step by step, because sin(2*pi*f*t) with a changing f would not follow the
    // intended pitch.
    phase += kTwoPi * f / kRate;
    // The 2 ms ramp keeps the start from clicking.
    b[i] = std::sin(phase) * std::min(t / 0.002f, 1.f) * std::exp(-t / decay);
  }
  return b;
}

// Decaying partials: bells, shards, planks. Each partial has ratio, amplitude and decay.
struct Partial {
  // Ratio multiplies the base frequency; decay is the time in seconds for the partial to fall to
  // about 37 percent.
  float ratio, amp, decay;
};
// Sums one decaying sine per partial. Detune shifts each by a random share of its own frequency,
// and that draw is made even when detune is zero.
Buf Modal(Rng& rng, float seconds, float f0, const std::vector<Partial>& partials, float detune = 0) {
  Buf b(N(seconds));
  for (const Partial& p : partials) {
    const float f = f0 * p.ratio * (1 + detune * rng.Noise());
    // Skips partials too high for the sample rate, which would fold back as wrong pitches. A base
    // of 8500 Hz with ratio 4.25 would be 36125 Hz, so it is left out.
    if (f > kRate * 0.45f) continue;
    const float w = kTwoPi * f / kRate, ph0 = rng.Uniform() * kTwoPi;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = T(i);
      // Partials start at a random phase, so the half-millisecond ramp hides the jump from
      // silence.
      b[i] += p.amp * std::sin(ph0 + w * static_cast<float>(i)) * std::exp(-t / p.decay) * std::min(t / 0.0005f, 1.f);
    }
  }
  return b;
}

// Scales the loudest sample to the given peak; an all-zero buffer is left as it is, avoiding a
// division by zero.
void Normalise(Buf& b, float peak) {
  float m = 0;
  for (float v : b) m = std::max(m, std::abs(v));
  if (m > 0)
    for (float& v : b) v *= peak / m;
}

// Rounds off peaks while keeping 1 at 1. Larger inputs can still end slightly above 1, up to about
// 1.085 for a drive of 1.6, so callers normalise afterwards. Drive must not be zero.
void SoftClip(Buf& b, float drive) {
  const float norm = 1 / std::tanh(drive);
  for (float& v : b) v = std::tanh(v * drive) * norm;
}

// Works back from the last sample, which becomes zero. The gain is squared, so halfway through the
// fade it is 0.25.
void FadeOut(Buf& b, float seconds) {
  const size_t n = std::min(b.size(), N(seconds));
  for (size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    b[b.size() - 1 - i] *= g * g;
  }
}

// Rolling low rumble: leaky-integrated (brown) noise, low-passed.
Buf Rumble(Rng& rng, float seconds, float cutoffStart, float cutoffEnd, float tau) {
  Buf b(N(seconds));
  Biquad lp;
  float brown = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 64 == 0) lp.Set(Biquad::LP, cutoffEnd + (cutoffStart - cutoffEnd) * std::exp(-T(i) / tau), 0.7f);
    // The small leak pulls the running sum back towards zero; without it the noise would drift
    // ever further from centre.
    brown = brown * 0.995f + rng.Noise() * 0.1f;
    b[i] = lp(brown);
  }
  return b;
}

// Slowly wandering gain (0..1 around `depth`), for roughness of long noises.
Buf Wander(Rng& rng, size_t n, float rate, float depth) {
  Buf b(n);
  OnePoleLP lp;
  lp.Set(rate);
  float target = rng.Noise();
  for (size_t i = 0; i < n; ++i) {
    // Picks a new target four times per cycle of the rate: every 441 samples at 25 Hz. The rate
    // must stay below a quarter of the sample rate, or the divisor becomes zero.
    if (i % static_cast<size_t>(kRate / (rate * 4)) == 0) target = rng.Noise();
    // The result lies between 1 - depth and 1, so a depth of 0.45 gives gains from 0.55 to 1.
    b[i] = 1 - depth + depth * (0.5f + 0.5f * std::clamp(lp(target) * 2.f, -1.f, 1.f));
  }
  return b;
}

// ---- the sounds ------------------------------------------------------------------------------

Buf Explosion(bool large) {
  // All layers draw from this one generator in turn, so adding, removing or reordering a layer
  // alters the noise of those after it. The other sounds work the same way.
  Rng rng(large ? 0xB16B00B5 : 0x5EED);
  const float len = large ? 3.6f : 1.6f;
  Buf out(N(len));
  // The crack: a few milliseconds of bright noise.
  Mix(out, NoiseBurst(rng, 0.03f, Biquad::HP, 1200, 0.7f, 0, 0.0025f), 0, 1.2f);
  // The blast: noise whose brightness falls away fast, with a wandering grain.
  {
    Buf body = NoiseBurst(rng, len, Biquad::LP, large ? 3000.f : 4500.f, 0.8f, 0.004f, large ? 0.55f : 0.22f,
                          large ? 160.f : 260.f, large ? 0.18f : 0.08f);
    Buf w = Wander(rng, body.size(), 25, 0.45f);
    for (size_t i = 0; i < body.size(); ++i) body[i] *= w[i];
    Mix(out, body, 0, 1.4f);
  }
  // The thump: the pressure wave felt in the chest.
  Mix(out, Thump(len, large ? 110.f : 150.f, large ? 32.f : 48.f, 0.06f, large ? 0.32f : 0.14f), 0, large ? 1.2f : 0.9f);
  if (large) {
    // Secondary blasts and a long rumble tail.
    for (float at : {0.07f, 0.19f}) {
      Mix(out, NoiseBurst(rng, 1.2f, Biquad::LP, 2200, 0.8f, 0.003f, 0.25f, 200, 0.1f), N(at), 0.6f);
      Mix(out, Thump(0.8f, 90, 35, 0.05f, 0.2f), N(at), 0.5f);
    }
    Buf tail = Rumble(rng, len, 300, 70, 0.8f);
    for (size_t i = 0; i < tail.size(); ++i) {
      const float t = T(i);
      // Fades the rumble in over 80 ms so it comes up behind the blast instead of adding to the
      // crack.
      tail[i] *= std::min(t / 0.08f, 1.f) * std::exp(-t / 1.1f);
    }
    // Filtered brown noise has no predictable peak, so the tail gets a fixed level before it joins
    // the mix.
    Normalise(tail, 0.45f);
    Mix(out, tail, 0);
  }
  // Debris: sparse crackles thrown out after the blast.
  const int grains = large ? 70 : 28;
  for (int g = 0; g < grains; ++g) {
    // Exponential delays crowd the grains just after the blast and leave a few stragglers; any
    // that would start in the last 0.1 s are dropped, so the grain count is an upper limit.
    const float at = 0.05f + rng.Exp(large ? 0.5f : 0.25f);
    if (at > len - 0.1f) continue;
    const float amp = 0.25f * std::exp(-at / (large ? 1.0f : 0.45f)) * rng.Range(0.3f, 1.f);
    Mix(out, NoiseBurst(rng, 0.02f, Biquad::BP, rng.Range(900, 4000), 1.5f, 0.0003f, rng.Range(0.001f, 0.004f)), N(at), amp);
  }
  // Clipping comes first because it changes the peak, then the level is set, and the fade goes
  // last so the clip ends on zero.
  SoftClip(out, 1.6f);
  Normalise(out, 0.95f);
  FadeOut(out, 0.1f);
  return out;
}

Buf GlassBreak() {
  Rng rng(0x61A55);
  const float len = 1.3f;
  Buf out(N(len));
  Mix(out, NoiseBurst(rng, 0.04f, Biquad::HP, 2500, 0.7f, 0, 0.005f), 0, 1.0f);
  // Shatter hiss.
  Mix(out, NoiseBurst(rng, 0.6f, Biquad::HP, 5000, 0.7f, 0.001f, 0.09f), 0, 0.35f);
  // Shards ringing: bright inharmonic partials, dense at first, then a few bouncing late.
  for (int s = 0; s < 70; ++s) {
    // The first 55 shards cluster at the impact with a mean delay of 60 ms; the other 15 are
    // spread between 0.2 and 1 s.
    const float at = s < 55 ? rng.Exp(0.06f) : rng.Range(0.2f, 1.0f);
    if (at > len - 0.2f) continue;
    const float f = rng.Range(2200, 8500);
    const float decay = rng.Range(0.02f, 0.12f);
    Buf shard = Modal(rng, 0.35f, f, {{1, 1, decay}, {2.32f, 0.5f, decay * 0.6f}, {4.25f, 0.25f, decay * 0.4f}}, 0.01f);
    // Later shards are quieter: one at 0.65 s, half the length, gets half its drawn gain. Ringing
    // past the end of the buffer is cut off by Mix.
    Mix(out, shard, N(at), rng.Range(0.08f, 0.3f) * (1 - at / len));
  }
  Normalise(out, 0.9f);
  FadeOut(out, 0.08f);
  return out;
}

Buf StoneBreak() {
  Rng rng(0x570E);
  const float len = 1.3f;
  Buf out(N(len));
  Mix(out, NoiseBurst(rng, 0.3f, Biquad::LP, 1400, 0.7f, 0.001f, 0.03f), 0, 1.0f);
  Mix(out, Thump(0.4f, 110, 50, 0.03f, 0.07f), 0, 0.8f);
  // Crumbling: many gritty grains, thinning out.
  for (int g = 0; g < 140; ++g) {
    const float at = 0.01f + rng.Exp(0.2f);
    if (at > len - 0.1f) continue;
    // Later grains are weaker as well as rarer, falling to about 37 percent by 0.35 s.
    const float amp = rng.Range(0.1f, 0.5f) * std::exp(-at / 0.35f);
    Mix(out, NoiseBurst(rng, 0.05f, Biquad::BP, rng.Range(250, 1800), 2.0f, 0.0008f, rng.Range(0.004f, 0.015f)),
        N(at), amp);
  }
  // Dust.
  Mix(out, NoiseBurst(rng, len, Biquad::BP, 2200, 0.8f, 0.01f, 0.25f), 0, 0.06f);
  SoftClip(out, 1.3f);
  Normalise(out, 0.9f);
  FadeOut(out, 0.08f);
  return out;
}

Buf MetalBreak() {
  Rng rng(0x3E7A1);
  const float len = 1.8f;
  Buf out(N(len));
  Mix(out, NoiseBurst(rng, 0.03f, Biquad::HP, 3000, 0.7f, 0, 0.003f), 0, 0.9f);
  // A struck bar: inharmonic partials with beating pairs.
  const std::vector<Partial> bar = {{1, 1, 0.9f}, {2.756f, 0.6f, 0.55f}, {5.404f, 0.4f, 0.35f},
                                    {8.933f, 0.25f, 0.22f}, {13.34f, 0.15f, 0.12f}};
  const float f0 = 410;
  Mix(out, Modal(rng, len, f0, bar), 0, 0.5f);
  // A second bar 0.4 percent sharper makes the pairs beat: 410 against 411.64 Hz pulses about 1.6
  // times a second, and higher partials pulse faster in proportion.
  Mix(out, Modal(rng, len, f0 * 1.004f, bar), 0, 0.35f);
  // Snap of the tearing metal.
  Mix(out, NoiseBurst(rng, 0.15f, Biquad::BP, 3200, 3.f, 0.002f, 0.04f), N(0.01f), 0.5f);
  // A broken piece hits, then small bits rattle.
  Mix(out, Modal(rng, 1.2f, f0 * 1.37f, bar, 0.003f), N(0.18f), 0.25f);
  // Rattle hits fade with time, from a gain of 0.12 at 0.3 s to 0.012 at 1.2 s.
  for (int r = 0; r < 9; ++r) {
    const float at = rng.Range(0.3f, 1.2f);
    Mix(out, Modal(rng, 0.12f, rng.Range(1800, 4200), {{1, 1, 0.02f}, {2.4f, 0.5f, 0.012f}}), N(at),
        0.12f * (1.3f - at));
  }
  Normalise(out, 0.9f);
  FadeOut(out, 0.15f);
  return out;
}

Buf WoodBreak() {
  Rng rng(0x000D);
  const float len = 1.2f;
  Buf out(N(len));
  Mix(out, NoiseBurst(rng, 0.02f, Biquad::HP, 1500, 0.7f, 0, 0.0025f), 0, 1.0f);
  // Fibres snapping.
  for (int s = 0; s < 30; ++s) {
    // Needs no end check: with this mean the longest possible delay is about 0.35 s, well inside
    // the buffer.
    const float at = rng.Exp(0.025f);
    Mix(out, NoiseBurst(rng, 0.01f, Biquad::BP, rng.Range(1500, 4500), 2.f, 0.0002f, 0.0012f), N(at),
        rng.Range(0.15f, 0.5f));
  }
  // Hollow body of the plank.
  Mix(out, NoiseBurst(rng, 0.4f, Biquad::BP, 650, 3.f, 0.001f, 0.05f), 0, 0.8f);
  Mix(out, Modal(rng, 0.6f, 185, {{1, 1, 0.12f}, {2.2f, 0.6f, 0.08f}, {3.95f, 0.35f, 0.05f}}), 0, 0.45f);
  // Pieces knocking as they fall.
  for (int k = 0; k < 6; ++k) {
    const float at = rng.Range(0.15f, 0.8f);
    const float f = rng.Range(240, 600);
    Buf knock = Modal(rng, 0.15f, f, {{1, 1, 0.03f}, {2.7f, 0.4f, 0.015f}});
    // The contact click goes into the knock first, so both are scaled by the same falling gain
    // when the knock is placed.
    Mix(knock, NoiseBurst(rng, 0.02f, Biquad::BP, f * 3, 1.5f, 0, 0.003f), 0, 0.5f);
    Mix(out, knock, N(at), 0.25f * (1 - at));
  }
  SoftClip(out, 1.2f);
  Normalise(out, 0.9f);
  FadeOut(out, 0.08f);
  return out;
}

Buf Thunder() {
  Rng rng(0x7407DE2);
  const float len = 5.5f;
  Buf out(N(len));
  // The crack, with jagged aftershocks.
  Mix(out, NoiseBurst(rng, 0.4f, Biquad::HP, 1800, 0.7f, 0.001f, 0.06f), 0, 0.55f);
  for (int j = 0; j < 8; ++j) {
    const float at = rng.Range(0.01f, 0.35f);
    Mix(out, NoiseBurst(rng, 0.08f, Biquad::HP, rng.Range(800, 2500), 0.7f, 0.0005f, rng.Range(0.004f, 0.02f)), N(at),
        rng.Range(0.2f, 0.45f));
  }
  // The roll: low rumble swelling in a few waves and darkening as it goes.
  Buf roll = Rumble(rng, len, 900, 140, 1.2f);
  // One swell of the roll, shaped as a bell curve: centre time, spread and height. At one width
  // from the centre it is down to about 61 percent.
  struct Wave {
    float at, width, amp;
  };
  // The first swell is fixed near the start so the roll always follows the crack; the other five
  // fall at random.
  std::vector<Wave> waves = {{0.15f, 0.25f, 1.0f}};
  for (int w = 0; w < 5; ++w) waves.push_back({rng.Range(0.5f, 3.5f), rng.Range(0.3f, 0.8f), rng.Range(0.4f, 0.9f)});
  for (size_t i = 0; i < roll.size(); ++i) {
    const float t = T(i);
    float env = 0;
    for (const Wave& w : waves) env += w.amp * std::exp(-(t - w.at) * (t - w.at) / (2 * w.width * w.width));
    roll[i] *= env * std::exp(-t / 2.2f) * std::min(t / 0.02f, 1.f);
  }
  // The overlapping swells add up to an unpredictable level, so the roll is normalised before its
  // share of the mix is set.
  Normalise(roll, 1.f);
  Mix(out, roll, 0, 0.9f);
  SoftClip(out, 1.4f);
  Normalise(out, 0.92f);
  FadeOut(out, 0.4f);
  return out;
}

// Crossfades the part past `loopLen` into the start so the loop point is seamless.
Buf CloseLoop(const Buf& longer, size_t loopLen) {
  // Needs at least loopLen samples, and the extra part must not be longer than the loop itself,
  // since it is blended into the start.
  Buf out(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(loopLen));
  const size_t fade = longer.size() - loopLen;
  for (size_t i = 0; i < fade; ++i) {
    // At x = 0 the output is the sample just after the loop's end, so the jump from the last
    // sample back to the first continues the original noise. Halfway, both parts have gain 0.707.
    const float x = static_cast<float>(i) / static_cast<float>(fade);
    // Equal power: the two ends are unrelated noise.
    out[i] = longer[i] * std::sin(x * std::numbers::pi_v<float> / 2) +
             longer[loopLen + i] * std::cos(x * std::numbers::pi_v<float> / 2);
  }
  return out;
}

Buf FireCrackle() {
  Rng rng(0xF12E);
  const float len = 4.f;
  const size_t n = N(len), fade = N(0.25f);
  // The roar bed, rendered a little long and folded onto its start.
  Buf bed(n + fade);
  {
    Biquad lp, hp;
    lp.Set(Biquad::LP, 420, 0.7f);
    hp.Set(Biquad::HP, 3500, 0.7f);
    // Covers the extra part too, so the wandering gain is crossfaded along with the noise.
    Buf w = Wander(rng, bed.size(), 3, 0.5f);
    for (size_t i = 0; i < bed.size(); ++i) bed[i] = lp(rng.Noise()) * 1.1f * w[i] + hp(rng.Noise()) * 0.02f;
  }
  Buf out = CloseLoop(bed, n);
  // Crackles (many small, few loud) and pops, placed round the loop.
  for (float t = rng.Exp(1 / 22.f); t < len; t += rng.Exp(1 / 22.f)) {
    // Cubing u makes loud crackles rare: 0.5 gives a gain of about 0.26, and only values near 1
    // come close to full level.
    const float u = rng.Uniform();
    Mix(out, NoiseBurst(rng, 0.012f, Biquad::HP, rng.Range(1200, 3000), 0.7f, 0.0001f, rng.Range(0.0004f, 0.0018f)),
        N(t), 0.15f + 0.85f * u * u * u, true);
  }
  // Random gaps averaging a third of a second put about 12 pops in the 4 s loop, and a pop near
  // the end carries on at the start.
  for (float t = rng.Exp(1 / 3.f); t < len; t += rng.Exp(1 / 3.f))
    Mix(out, NoiseBurst(rng, 0.05f, Biquad::BP, rng.Range(700, 1500), 2.f, 0.0005f, rng.Range(0.006f, 0.012f)), N(t),
        rng.Range(0.4f, 0.8f), true);
  // No fade-out here, as it would leave a dip at every repeat.
  Normalise(out, 0.8f);
  return out;
}

// Equal temperament with note 69 at 440 Hz; every 12 notes double it, so 81 is 880 Hz.
float Midi(int note) { return 440.f * std::pow(2.f, static_cast<float>(note - 69) / 12.f); }

// Soft additive "saw" with detuned copies, for the pad.
void PadNote(Buf& out, size_t at, float seconds, float freq, float amp) {
  // The note sounds for its full length plus a 0.6 s release, so it overlaps the next chord, and
  // the last chord's release wraps into the first.
  const size_t n = N(seconds), rel = N(0.6f);
  const float attack = 0.35f;
  for (float det : {-0.004f, 0.f, 0.0045f}) {
    const float f = freq * (1 + det);
    for (size_t i = 0; i < n + rel; ++i) {
      const float t = T(i);
      float env = std::min(t / attack, 1.f);
      if (i >= n) env *= std::exp(-T(i - n) / 0.18f);
      float s = 0;
      for (int h = 1; h <= 6; ++h) s += std::sin(kTwoPi * f * h * t) / std::pow(static_cast<float>(h), 1.6f);
      // Dividing by three keeps the level about the same as one voice, since three detuned copies
      // are summed.
      out[(at + i) % out.size()] += s * env * amp / 3;
    }
  }
}

// Plucked note: a few harmonics whose upper ones die first.
void Pluck(Buf& out, size_t at, float freq, float amp) {
  // After 0.9 s even the slowest harmonic is below one percent, so the note can simply stop there.
  const size_t n = N(0.9f);
  for (size_t i = 0; i < n; ++i) {
    const float t = T(i);
    float s = 0;
    for (int h = 1; h <= 4; ++h)
      s += std::sin(kTwoPi * freq * h * t) * std::exp(-t * (3.5f + 3.f * h)) / static_cast<float>(h);
    out[(at + i) % out.size()] += s * amp * std::min(t / 0.003f, 1.f);
  }
}

void Bass(Buf& out, size_t at, float seconds, float freq, float amp) {
  const size_t n = N(seconds), rel = N(0.08f);
  for (size_t i = 0; i < n + rel; ++i) {
    const float t = T(i);
    // Starts at full level and settles towards 0.6, which gives each note a firm front.
    float env = std::min(t / 0.006f, 1.f) * (0.6f + 0.4f * std::exp(-t / 0.15f));
    // A straight ramp to zero, so the end of the note does not click.
    if (i >= n) env *= 1 - static_cast<float>(i - n) / static_cast<float>(rel);
    const float s = std::sin(kTwoPi * freq * t) + 0.25f * std::sin(kTwoPi * 2 * freq * t);
    out[(at + i) % out.size()] += s * env * amp;
  }
}

// Schroeder reverb run twice round the loop, so its tail at the end feeds its start.
void LoopReverb(Buf& b, float wet) {
  // Delay lengths in samples. They differ so that the echoes of the four combs do not pile up at
  // the same moments.
  const int combLen[] = {1116, 1188, 1277, 1356};
  const int apLen[] = {556, 441};
  std::vector<Buf> combs;
  for (int l : combLen) combs.emplace_back(static_cast<size_t>(l), 0.f);
  std::vector<Buf> aps;
  for (int l : apLen) aps.emplace_back(static_cast<size_t>(l), 0.f);
  size_t ci[4] = {}, ai[2] = {};
  float damp[4] = {};
  Buf outWet(b.size());
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < b.size(); ++i) {
      // Scaled down because the outputs of four combs are added together.
      const float x = b[i] * 0.25f;
      float y = 0;
      for (int c = 0; c < 4; ++c) {
        float& slot = combs[c][ci[c]];
        // Averages the echo with its previous value before feeding it back, so high frequencies
        // die away sooner than low ones. The 0.8 feedback below makes the tail decay.
        damp[c] = slot * 0.6f + damp[c] * 0.4f;
        y += slot;
        slot = x + damp[c] * 0.8f;
        ci[c] = (ci[c] + 1) % combs[c].size();
      }
      for (int a = 0; a < 2; ++a) {
        float& slot = aps[a][ai[a]];
        // The all-pass stage reads the old slot before overwriting it; swapping these two steps
        // would remove the delay.
        const float o = slot - 0.5f * y;
        slot = y + 0.5f * o;
        y = o;
        ai[a] = (ai[a] + 1) % aps[a].size();
      }
      // The first pass only fills the delay lines with the loop's ending; the second starts with
      // that tail already ringing and is the one kept.
      if (pass == 1) outWet[i] = y;
    }
  for (size_t i = 0; i < b.size(); ++i) b[i] = b[i] * (1 - wet) + outWet[i] * wet;
}

Buf MusicLoop() {
  Rng rng(0x3051C);
  const float beat = 0.5f;  // 120 beats a minute, 4 beats a chord, 4 chords: 8 s
  // Sixteen beats of half a second make 352800 samples. The notes wrap on this size, so it sets
  // the loop point for every part.
  Buf out(N(16 * beat));
  // C, G/B, Am, F with close voicings so the pad glides.
  const int pads[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
  const int bass[4] = {36, 35, 33, 29};
  const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
  for (int c = 0; c < 4; ++c) {
    const size_t at = N(c * 4 * beat);
    for (int note : pads[c]) PadNote(out, at, 4 * beat, Midi(note), 0.09f);
    Bass(out, at, 1.4f * beat, Midi(bass[c]), 0.32f);
    Bass(out, at + N(2.5f * beat), 0.4f * beat, Midi(bass[c]), 0.22f);
    Bass(out, at + N(3 * beat), 0.9f * beat, Midi(bass[c] + 12), 0.18f);
    for (int e = 0; e < 8; ++e) {
      // Plays the chord tones an octave up, and the last eighth note another octave higher: in the
      // first chord that is 67 + 12 + 12 = 91.
      const int note = pads[c][arp[e]] + 12 + (e == 7 ? 12 : 0);
      Pluck(out, at + N(e * beat / 2), Midi(note), e % 2 == 0 ? 0.16f : 0.11f);
    }
  }
  // Soft kit: kick on 1 and 3, a quiet shaker on the off-beats.
  for (int b = 0; b < 16; ++b) {
    if (b % 2 == 0) Mix(out, Thump(0.3f, 120, 45, 0.03f, 0.09f), N(b * beat), 0.35f, true);
    Mix(out, NoiseBurst(rng, 0.06f, Biquad::HP, 7000, 0.7f, 0.002f, 0.015f), N(b * beat + beat / 2), 0.08f, true);
  }
  // Comes before normalising because the reverb changes the peak, and after all the notes so that
  // everything gets it.
  LoopReverb(out, 0.22f);
  Normalise(out, 0.7f);
  return out;
}

// Makers are plain function pointers without captures, so a worker thread can copy one and run it
// with nothing else to keep alive.
struct Entry {
  const char* name;
  Buf (*make)();
};
// Get, MakeAsync and Names all read this table, so a new sound needs only an entry here.
const Entry kSounds[] = {
    {"explosion_small", [] { return Explosion(false); }},
    {"explosion_large", [] { return Explosion(true); }},
    {"glass_break", GlassBreak},
    {"stone_break", StoneBreak},
    {"metal_break", MetalBreak},
    {"wood_break", WoodBreak},
    {"thunder", Thunder},
    {"fire_crackle", FireCrackle},
    {"music_loop", MusicLoop},
};

}  // namespace

namespace ProceduralSounds {

// Makes a sound on first request and then shares the same clip. The lock is held during synthesis,
// so two threads never build a sound twice, but a caller may wait while another sound is made.
// Cached clips stay until the program ends.
std::shared_ptr<AudioClip> Get(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<AudioClip>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  for (const Entry& e : kSounds)
    if (name == e.name) {
      auto clip = AudioClip::FromSamples(e.make(), 1, kRate, name);
      cache[name] = clip;
      return clip;
    }
  Log::Error("Audio: no procedural sound named '", name, "'");
  return nullptr;
}

// Shared by the request and its worker thread, so it outlives whichever finishes first. Samples
// and done change under the same lock.
struct Pending::State {
  std::mutex mutex;
  bool done = false;
  Buf samples;
};

// Also false once the samples have been taken, because Take drops the state.
bool Pending::Ready() const {
  if (!state) return false;
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->done;
}

// Hands the result over once; before it is ready, and on later calls, it returns null. Ready locks
// and releases the mutex itself, so it has to be called before the lock below.
std::shared_ptr<AudioClip> Pending::Take() {
  if (!Ready()) return nullptr;
  Buf samples;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    samples = std::move(state->samples);
  }
  state.reset();
  return AudioClip::FromSamples(std::move(samples), 1, kRate, name);
}

// Starts a new detached thread on every call and does not use Get's cache, so asking twice makes
// two separate clips. An unknown name returns null.
std::shared_ptr<Pending> MakeAsync(const std::string& name) {
  for (const Entry& e : kSounds)
    if (name == e.name) {
      auto p = std::make_shared<Pending>();
      p->name = name;
      p->state = std::make_shared<Pending::State>();
      // The worker touches nothing but its own state, so the game may exit before it ends.
      std::thread([st = p->state, make = e.make] {
        // Synthesis runs outside the lock, so polling Ready meanwhile never waits for it.
        Buf samples = make();
        std::lock_guard<std::mutex> lock(st->mutex);
        st->samples = std::move(samples);
        st->done = true;
      }).detach();
      return p;
    }
  Log::Error("Audio: no procedural sound named '", name, "'");
  return nullptr;
}

// Built on the first call, in table order, and returned by reference from then on.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Entry& e : kSounds) v.emplace_back(e.name);
    return v;
  }();
  return names;
}

}  // namespace ProceduralSounds

// Polls until the samples are ready, gives the clip to the AudioSource on the same object, then
// removes itself. With no such source the result is discarded.
void AudioClipLoader::Update() {
  if (!pending || !pending->Ready()) return;
  if (auto* src = GetComponent<AudioSource>()) {
    src->clip = pending->Take();
    // Play would log a warning for a disabled source, so that case is skipped and the clip is just
    // left assigned.
    if (play && src->enabled()) src->Play();
  }
  pending.reset();
  // Stays last, since nothing should touch this component after asking the scene to destroy it.
  gameObject()->scene()->Destroy(this);
}

}  // namespace qorm
