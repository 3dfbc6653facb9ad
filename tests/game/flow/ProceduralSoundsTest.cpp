// The game's sounds: shaped sanely, decaying or looping cleanly, and telling materials apart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>

#include "engine/core/Log.h"
#include "game/flow/ProceduralSounds.h"

using namespace qorm;

namespace {

// Whole-clip figures that the tests compare. Peak and rms are in sample units, where 1 is the
// highest level the tests accept, and length is in seconds.
struct Stats {
  float peak = 0, rms = 0, brightness = 0, length = 0;  // brightness: energy-weighted frequency, Hz
};
// Brightness comes from the energy of the sample-to-sample steps divided by the energy of the
// samples. For a sine of frequency f the root of that ratio is about 2*pi*f/rate, so scaling by
// rate/(2*pi) gives f back: 1000 Hz at a rate of 44100 gives about 0.142, and so about 1000 Hz
// again. The clip must hold some non-zero sample, since sum is a divisor.
Stats Measure(const AudioClip& c) {
  Stats s;
  const auto& x = c.samples();
  double sum = 0, diff = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    s.peak = std::max(s.peak, std::abs(x[i]));
    sum += double(x[i]) * x[i];
    if (i > 0) diff += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
  }
  s.rms = static_cast<float>(std::sqrt(sum / x.size()));
  s.brightness = static_cast<float>(std::sqrt(diff / sum) * c.sampleRate() / (2 * 3.14159265));
  s.length = c.length();
  return s;
}

TEST(ProceduralSoundsTest, EverySoundIsShapedSaneAndWrittenOut) {
  std::filesystem::create_directories(QORM_TEST_OUT);
  struct Case {
    const char* name;
    float minLen, maxLen;
  };
  const Case cases[] = {{"explosion_small", 1, 2},  {"explosion_large", 2.5f, 5}, {"glass_break", 0.8f, 2},
                        {"stone_break", 0.8f, 2},   {"metal_break", 1, 3},        {"wood_break", 0.8f, 2},
                        {"thunder", 3, 8},          {"fire_crackle", 2, 8},       {"music_loop", 4, 12}};
  // A sound added to Names() without a row here fails on this count.
  EXPECT_EQ(ProceduralSounds::Names().size(), std::size(cases));
  for (const Case& c : cases) {
    auto clip = ProceduralSounds::Get(c.name);
    ASSERT_TRUE(clip) << c.name;
    EXPECT_EQ(ProceduralSounds::Get(c.name), clip);  // shared
    const Stats s = Measure(*clip);
    EXPECT_GE(s.length, c.minLen) << c.name;
    EXPECT_LE(s.length, c.maxLen) << c.name;
    EXPECT_GT(s.peak, 0.5f) << c.name;
    EXPECT_LE(s.peak, 1.f) << c.name;
    EXPECT_GT(s.rms, 0.01f) << c.name;
    // Peak alone would miss a NaN, because std::max keeps its first argument when the comparison
    // is false, so the samples are looked at one by one.
    for (float v : clip->samples()) ASSERT_TRUE(std::isfinite(v)) << c.name;
    std::printf("%-16s %.2f s peak %.2f rms %.3f brightness %.0f Hz\n", c.name, s.length, s.peak, s.rms, s.brightness);
    EXPECT_TRUE(clip->WriteWav(std::string(QORM_TEST_OUT) + "/" + c.name + ".wav"));
  }
  EXPECT_EQ(ProceduralSounds::Get("kazoo"), nullptr);
}

TEST(ProceduralSoundsTest, OneShotsDecayToSilence) {
  for (const char* name : {"explosion_small", "explosion_large", "glass_break", "stone_break", "metal_break",
                           "wood_break", "thunder"}) {
    const auto& x = ProceduralSounds::Get(name)->samples();
    // Loud at the start, quiet at the end, no click on the last sample.
    float head = 0, tail = 0;
    for (size_t i = 0; i < x.size() / 10; ++i) head = std::max(head, std::abs(x[i]));
    for (size_t i = x.size() - x.size() / 20; i < x.size(); ++i) tail = std::max(tail, std::abs(x[i]));
    EXPECT_GT(head, 0.3f) << name;
    // The limit follows the clip's own loudness: a head of 0.8 allows a tail, the last twentieth,
    // of less than 0.08.
    EXPECT_LT(tail, head * 0.1f) << name;
    EXPECT_LT(std::abs(x.back()), 1e-3f) << name;
  }
}

TEST(ProceduralSoundsTest, LoopsJoinWithoutAClick) {
  for (const char* name : {"fire_crackle", "music_loop"}) {
    const auto& x = ProceduralSounds::Get(name)->samples();
    // The jump across the loop point is no bigger than the sound's ordinary sample-to-sample steps.
    std::vector<float> steps;
    for (size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
    std::sort(steps.begin(), steps.end());
    // With 1001 samples there are 1000 sorted steps and this picks index 990, so a few rare hard
    // steps cannot raise the limit.
    const float p99 = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(x.front() - x.back()), p99) << name;
  }
}

TEST(ProceduralSoundsTest, MaterialsSoundDifferent) {
  // Glass rings high, stone and wood crunch lower; the big explosion is longer and deeper.
  const float glass = Measure(*ProceduralSounds::Get("glass_break")).brightness;
  const float stone = Measure(*ProceduralSounds::Get("stone_break")).brightness;
  const float wood = Measure(*ProceduralSounds::Get("wood_break")).brightness;
  // The factor of two demands a clear gap: stone at 1500 Hz would need glass above 3000 Hz.
  EXPECT_GT(glass, 2 * stone);
  EXPECT_GT(glass, 2 * wood);
  const Stats small = Measure(*ProceduralSounds::Get("explosion_small"));
  const Stats large = Measure(*ProceduralSounds::Get("explosion_large"));
  EXPECT_GT(large.length, small.length);
  EXPECT_LT(large.brightness, small.brightness);
}

TEST(ProceduralSoundsTest, UnknownNamesGiveNothing) {
  MemoryLogSink log;
  EXPECT_FALSE(ProceduralSounds::MakeAsync("no such sound"));
  EXPECT_FALSE(ProceduralSounds::Get("kazoo"));
}

}  // namespace
