// The fire's crackle: a roar bed folded into a seamless loop, with crackles and pops on it.
#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/fire/Flammable.h"

namespace qorm {

namespace {
using namespace synth;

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
    Buf w = Wander(rng, bed.size(), 3, 0.5f);
    for (size_t i = 0; i < bed.size(); ++i) bed[i] = lp(rng.Noise()) * 1.1f * w[i] + hp(rng.Noise()) * 0.02f;
  }
  Buf out = CloseLoop(bed, n);
  // Crackles (many small, few loud) and pops, placed round the loop.
  for (float t = rng.Exp(1 / 22.f); t < len; t += rng.Exp(1 / 22.f)) {
    const float u = rng.Uniform();
    Mix(out, NoiseBurst(rng, 0.012f, Biquad::HP, rng.Range(1200, 3000), 0.7f, 0.0001f, rng.Range(0.0004f, 0.0018f)),
        N(t), 0.15f + 0.85f * u * u * u, true);
  }
  for (float t = rng.Exp(1 / 3.f); t < len; t += rng.Exp(1 / 3.f))
    Mix(out, NoiseBurst(rng, 0.05f, Biquad::BP, rng.Range(700, 1500), 2.f, 0.0005f, rng.Range(0.006f, 0.012f)), N(t),
        rng.Range(0.4f, 0.8f), true);
  Normalise(out, 0.8f);
  return out;
}

}  // namespace

std::vector<float> FireSettings::CrackleSamples() { return FireCrackle(); }

std::shared_ptr<AudioClip> FireSettings::CrackleClip() {
  static std::shared_ptr<AudioClip> clip = AudioClip::FromSamples(FireCrackle(), 1, kRate, "fire_crackle");
  return clip;
}

}  // namespace qorm
