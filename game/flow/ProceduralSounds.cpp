// Sounds synthesised in code: filtered noise, swept tones, modal partials and envelopes.
// Every sound is deterministic (fixed seeds), so the same build always makes the same samples.
#include "game/flow/ProceduralSounds.h"

#include <map>
#include <mutex>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/fire/Flammable.h"

namespace qorm {
namespace {

using namespace synth;

// Both sizes share one recipe: layers are mixed into one buffer, and the large flag picks lengths,
// cutoffs and decays. The draws come from a single seeded stream, so adding, removing or
// reordering one changes what the later layers receive.
Buf Explosion(bool large) {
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
    // The slow random gain is made with the body's own length, so one index serves both buffers.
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
      // The rumble fades in over 80 ms, leaving the crack in front, then decays to about 37% after
      // 1.1 s.
      tail[i] *= std::min(t / 0.08f, 1.f) * std::exp(-t / 1.1f);
    }
    // Levelled before it is mixed, so the tail's share doesn't depend on how loud the raw rumble
    // came out.
    Normalise(tail, 0.45f);
    Mix(out, tail, 0);
  }
  // Debris: sparse crackles thrown out after the blast.
  const int grains = large ? 70 : 28;
  for (int g = 0; g < grains; ++g) {
    const float at = 0.05f + rng.Exp(large ? 0.5f : 0.25f);
    // A late draw would put the grain at the very end of the buffer, so it is dropped. For the
    // large blast that means anything after 3.5 s. A dropped grain also skips its remaining draws.
    if (at > len - 0.1f) continue;
    const float amp = 0.25f * std::exp(-at / (large ? 1.0f : 0.45f)) * rng.Range(0.3f, 1.f);
    Mix(out, NoiseBurst(rng, 0.02f, Biquad::BP, rng.Range(900, 4000), 1.5f, 0.0003f, rng.Range(0.001f, 0.004f)), N(at), amp);
  }
  // The order matters: clipping rounds off the summed layers, levelling then works on the clipped
  // result, and the fade comes last so the clip ends quietly instead of with a click.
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
    // The first 55 shards crowd in just after the impact, while the last 15 are spread evenly
    // between 0.2 and 1.0 s.
    const float at = s < 55 ? rng.Exp(0.06f) : rng.Range(0.2f, 1.0f);
    if (at > len - 0.2f) continue;
    const float f = rng.Range(2200, 8500);
    const float decay = rng.Range(0.02f, 0.12f);
    // The upper partials die sooner, so each shard starts bright and ends nearly pure: a decay of
    // 0.1 gives 0.1, 0.06 and 0.04.
    Buf shard = Modal(rng, 0.35f, f, {{1, 1, decay}, {2.32f, 0.5f, decay * 0.6f}, {4.25f, 0.25f, decay * 0.4f}}, 0.01f);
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
    // Later grains are quieter as well as rarer: one at 0.35 s has about 37% of the level it would
    // have at the start.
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
  // The copy is 0.4% sharp, 411.64 Hz against 410, so the two fundamentals beat about 1.6 times a
  // second. Higher partials lie further apart in Hz and beat faster.
  Mix(out, Modal(rng, len, f0 * 1.004f, bar), 0, 0.35f);
  // Snap of the tearing metal.
  Mix(out, NoiseBurst(rng, 0.15f, Biquad::BP, 3200, 3.f, 0.002f, 0.04f), N(0.01f), 0.5f);
  // A broken piece hits, then small bits rattle.
  Mix(out, Modal(rng, 1.2f, f0 * 1.37f, bar, 0.003f), N(0.18f), 0.25f);
  for (int r = 0; r < 9; ++r) {
    // The upper bound must stay below the 1.3 used in the gain below, which falls from 0.12 at 0.3
    // s to 0.012 at 1.2 s and would turn negative past 1.3.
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
    // The contact click sits at three times the knock's pitch and is mixed into the knock first,
    // so both share one start time and one gain.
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
  struct Wave {
    float at, width, amp;
  };
  // The first swell is fixed at 0.15 s so the roll always follows the crack closely; the five
  // random ones come later.
  std::vector<Wave> waves = {{0.15f, 0.25f, 1.0f}};
  for (int w = 0; w < 5; ++w) waves.push_back({rng.Range(0.5f, 3.5f), rng.Range(0.3f, 0.8f), rng.Range(0.4f, 0.9f)});
  for (size_t i = 0; i < roll.size(); ++i) {
    const float t = T(i);
    float env = 0;
    // Each swell is a bell curve: full height at its centre, about 61% one width away. Overlapping
    // swells add up and may pass 1, which the levelling after the loop absorbs.
    for (const Wave& w : waves) env += w.amp * std::exp(-(t - w.at) * (t - w.at) / (2 * w.width * w.width));
    roll[i] *= env * std::exp(-t / 2.2f) * std::min(t / 0.02f, 1.f);
  }
  Normalise(roll, 1.f);
  Mix(out, roll, 0, 0.9f);
  SoftClip(out, 1.4f);
  Normalise(out, 0.92f);
  FadeOut(out, 0.4f);
  return out;
}



// Note 69 is 440 Hz and 12 steps double the frequency, so 57 gives 220 Hz and 60 about 261.6 Hz.
float Midi(int note) { return 440.f * std::pow(2.f, static_cast<float>(note - 69) / 12.f); }

// Soft additive "saw" with detuned copies, for the pad.
void PadNote(Buf& out, size_t at, float seconds, float freq, float amp) {
  // The note is held for n samples and then rings for rel more, so it writes past its nominal
  // length.
  const size_t n = N(seconds), rel = N(0.6f);
  const float attack = 0.35f;
  for (float det : {-0.004f, 0.f, 0.0045f}) {
    const float f = freq * (1 + det);
    for (size_t i = 0; i < n + rel; ++i) {
      const float t = T(i);
      float env = std::min(t / attack, 1.f);
      // The release multiplies the held level, so there is no jump at n. After 0.6 s it is down to
      // about 4%, low enough to stop. The test on i also keeps the unsigned i - n from wrapping.
      if (i >= n) env *= std::exp(-T(i - n) / 0.18f);
      float s = 0;
      for (int h = 1; h <= 6; ++h) s += std::sin(kTwoPi * f * h * t) / std::pow(static_cast<float>(h), 1.6f);
      // Indices wrap round the buffer, so the last chord, held from 6 to 8 s, releases into the
      // loop's first 0.6 s. The buffer must not be empty. Dividing by 3 offsets the three detuned
      // copies.
      out[(at + i) % out.size()] += s * env * amp / 3;
    }
  }
}

// Plucked note: a few harmonics whose upper ones die first.
void Pluck(Buf& out, size_t at, float freq, float amp) {
  // The slowest harmonic decays at 6.5 per second, leaving about 0.3% after 0.9 s, so the cut
  // there needs no release.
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
    // A 6 ms ramp avoids a click, then the level settles from an accent near full to a 60%
    // sustain.
    float env = std::min(t / 0.006f, 1.f) * (0.6f + 0.4f * std::exp(-t / 0.15f));
    // The release is a straight line that reaches zero as the note ends.
    if (i >= n) env *= 1 - static_cast<float>(i - n) / static_cast<float>(rel);
    const float s = std::sin(kTwoPi * freq * t) + 0.25f * std::sin(kTwoPi * 2 * freq * t);
    out[(at + i) % out.size()] += s * env * amp;
  }
}

// Schroeder reverb run twice round the loop, so its tail at the end feeds its start.
void LoopReverb(Buf& b, float wet) {
  // Delay lengths are in samples, and they differ so that the echoes do not pile up at the same
  // moments.
  const int combLen[] = {1116, 1188, 1277, 1356};
  const int apLen[] = {556, 441};
  std::vector<Buf> combs;
  for (int l : combLen) combs.emplace_back(static_cast<size_t>(l), 0.f);
  std::vector<Buf> aps;
  for (int l : apLen) aps.emplace_back(static_cast<size_t>(l), 0.f);
  // The ring positions, damping and delay lines live outside the pass loop; resetting them between
  // passes would lose the tail carried round the seam.
  size_t ci[4] = {}, ai[2] = {};
  float damp[4] = {};
  Buf outWet(b.size());
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < b.size(); ++i) {
      const float x = b[i] * 0.25f;
      float y = 0;
      for (int c = 0; c < 4; ++c) {
        float& slot = combs[c][ci[c]];
        // A low-pass filter sits in the feedback path, so highs fade faster than lows. Its weights
        // add up to 1 and the feedback below is 0.8, so the echoes die away.
        damp[c] = slot * 0.6f + damp[c] * 0.4f;
        y += slot;
        slot = x + damp[c] * 0.8f;
        ci[c] = (ci[c] + 1) % combs[c].size();
      }
      for (int a = 0; a < 2; ++a) {
        float& slot = aps[a][ai[a]];
        // The all-pass stage thickens the echoes without favouring a pitch. The old slot value
        // must be read before the next line overwrites it.
        const float o = slot - 0.5f * y;
        slot = y + 0.5f * o;
        y = o;
        ai[a] = (ai[a] + 1) % aps[a].size();
      }
      // The first pass just fills the delay lines; the second starts with the end of the loop
      // still ringing, and its output is kept.
      if (pass == 1) outWet[i] = y;
    }
  // The dry signal is changed only now, because both passes have to read the same input.
  for (size_t i = 0; i < b.size(); ++i) b[i] = b[i] * (1 - wet) + outWet[i] * wet;
}

Buf MusicLoop() {
  Rng rng(0x3051C);
  const float beat = 0.5f;  // 120 beats a minute, 4 beats a chord, 4 chords: 8 s
  // The buffer is exactly one loop long. There is no closing fade, as that would leave a dip at
  // each repeat.
  Buf out(N(16 * beat));
  // C, G/B, Am, F with close voicings so the pad glides.
  const int pads[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
  const int bass[4] = {36, 35, 33, 29};
  const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
  for (int c = 0; c < 4; ++c) {
    const size_t at = N(c * 4 * beat);
    for (int note : pads[c]) PadNote(out, at, 4 * beat, Midi(note), 0.09f);
    Bass(out, at, 1.4f * beat, Midi(bass[c]), 0.32f);
    // The bass plays on beat 0, again at 2.5, and an octave up at 3, leading into the next chord.
    Bass(out, at + N(2.5f * beat), 0.4f * beat, Midi(bass[c]), 0.22f);
    Bass(out, at + N(3 * beat), 0.9f * beat, Midi(bass[c] + 12), 0.18f);
    for (int e = 0; e < 8; ++e) {
      // The arpeggio picks chord notes one octave above the pad, and its eighth note jumps
      // another: for the first chord that is 67 + 12 + 12 = 91.
      const int note = pads[c][arp[e]] + 12 + (e == 7 ? 12 : 0);
      Pluck(out, at + N(e * beat / 2), Midi(note), e % 2 == 0 ? 0.16f : 0.11f);
    }
  }
  // Soft kit: kick on 1 and 3, a quiet shaker on the off-beats.
  for (int b = 0; b < 16; ++b) {
    if (b % 2 == 0) Mix(out, Thump(0.3f, 120, 45, 0.03f, 0.09f), N(b * beat), 0.35f, true);
    Mix(out, NoiseBurst(rng, 0.06f, Biquad::HP, 7000, 0.7f, 0.002f, 0.015f), N(b * beat + beat / 2), 0.08f, true);
  }
  // The reverb has to follow all the notes and drums, and the levelling follows the reverb because
  // the wet mix changes the peak.
  LoopReverb(out, 0.22f);
  Normalise(out, 0.7f);
  return out;
}

struct Entry {
  const char* name;
  Buf (*make)();
};
// Get, MakeAsync and Names all read this table, so a new sound needs just its generator and a row
// here. The generators take no arguments, hence the lambdas that fix the explosion's size.
const Entry kSounds[] = {
    {"explosion_small", [] { return Explosion(false); }},
    {"explosion_large", [] { return Explosion(true); }},
    {"glass_break", GlassBreak},
    {"stone_break", StoneBreak},
    {"metal_break", MetalBreak},
    {"wood_break", WoodBreak},
    {"thunder", Thunder},
    {"fire_crackle", FireSettings::CrackleSamples},
    {"music_loop", MusicLoop},
};

}  // namespace

namespace ProceduralSounds {

// The fire's clip belongs to FireSettings and bypasses this cache. For the others the lock is held
// while the samples are made, so a second caller waits and receives the same clip. Unknown names
// are not remembered and log each time.
std::shared_ptr<AudioClip> Get(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<AudioClip>> cache;
  if (name == "fire_crackle") return FireSettings::CrackleClip();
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

// This neither reads nor fills the cache in Get, so each call for a known name starts a new
// synthesis.
std::shared_ptr<PendingClip> MakeAsync(const std::string& name) {
  for (const Entry& e : kSounds)
    if (name == e.name) return PendingClip::Start(name, e.make, 1, kRate);
  Log::Error("Audio: no procedural sound named '", name, "'");
  return nullptr;
}

// Built once on first call, in table order; the returned reference stays valid for later use.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Entry& e : kSounds) v.emplace_back(e.name);
    return v;
  }();
  return names;
}

}  // namespace ProceduralSounds
}  // namespace qorm
