/*
 * Checks how sources, the listener and clips behave, mostly on the silent backend, where playback
 * advances with the scene's frames. Those tests step frames of 1/60 s and count them instead of
 * waiting. The fixture installs the audio system first, then adds a listener, and each test makes
 * its own sources. The OpenAL test runs on the device's real clock, so it measures elapsed time
 * instead, and the clip test goes through a WAV file on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <filesystem>
#include <numeric>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

using namespace qorm;

namespace {

// Makes a mono sine of amplitude 0.5. The sample count is seconds times rate, so Tone(0.5f) holds
// 4000 samples at the default 8000 Hz and lasts half a second.
std::shared_ptr<AudioClip> Tone(float seconds, int rate = 8000) {
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
  return AudioClip::FromSamples(std::move(s), 1, rate, "tone");
}

// Members are built in the order declared, and that order matters: the log sink must exist before
// Install to catch the backend line, and the audio system is in the scene before the listener is
// added.
class AudioTest : public ::testing::Test {
 protected:
  MemoryLogSink log;
  Scene scene;
  AudioSystem* audio = AudioSystem::Install(scene);
  GameObject* cam = scene.CreateObject("Camera");
  AudioListener* listener = cam->AddComponent<AudioListener>();

  AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, glm::vec3 pos = glm::vec3(0)) {
    GameObject* go = scene.CreateObject("Sound");
    go->transform().SetPosition(pos);
    auto* s = go->AddComponent<AudioSource>();
    // Turned off so that a source sounds only when the test calls Play or PlayOneShot.
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
  }
  // Frames until the source stops (at most `limit`).
  int FramesUntilSilent(AudioSource* s, int limit = 1000) {
    int frames = 0;
    // The limit stops a source that never ends from hanging the run; the frame count returned then
    // fails the caller's comparison.
    while (s->isPlaying() && frames < limit) {
      scene.Frame(1.0 / 60);
      ++frames;
    }
    return frames;
  }
  // The listener volume is static, so a test that lowers it would otherwise quieten the next one.
  void TearDown() override { AudioListener::SetVolume(1); }
};

TEST_F(AudioTest, SilentBackendChosenWithoutASoundCardInOneLogLine) {
  // Tests run with ALSOFT_DRIVERS=null, as on a machine without sound.
  EXPECT_EQ(audio->backend(), AudioSystem::Backend::Silent);
  EXPECT_EQ(log.Count("backend"), 1);
  EXPECT_EQ(log.Count("Audio:"), 1);
  // A second Install on the same scene hands back the existing system and logs nothing more.
  EXPECT_EQ(AudioSystem::Install(scene), audio);
  EXPECT_EQ(log.Count("backend"), 1);
}

TEST_F(AudioTest, IsPlayingEndsAfterTheClipLengthWhateverTheTimeScale) {
  struct Case {
    float timeScale, pitch;
    int expectedFrames;
  };
  // 0.5 s at 60 frames a second: 30 frames at pitch 1, 15 at pitch 2, 60 at pitch 0.5.
  const Case cases[] = {{1, 1, 30}, {0, 1, 30}, {0.1f, 1, 30}, {3, 1, 30}, {1, 2, 15}, {1, 0.5f, 60}};
  for (const Case& c : cases) {
    // The scales include 0 and 3, yet the expected frames stay at 30, so playback has to follow
    // unscaled time.
    Time::SetTimeScale(c.timeScale);
    AudioSource* s = MakeSource(Tone(0.5f));
    s->SetPitch(c.pitch);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // One frame of tolerance covers rounding at the clip's end.
    EXPECT_NEAR(FramesUntilSilent(s), c.expectedFrames, 1) << c.timeScale << " " << c.pitch;
    EXPECT_EQ(audio->playingVoices(), 0);
  }
  // The time scale is global. EXPECT failures do not end the test, so this line still runs after
  // one.
  Time::SetTimeScale(1);
}

TEST_F(AudioTest, PitchAndVolumeChangesApplyWhilePlaying) {
  AudioSource* s = MakeSource(Tone(1.0f));
  s->Play();
  for (int i = 0; i < 30; ++i) scene.Frame(1.0 / 60);  // half-way
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  s->SetPitch(2);  // the remaining half second now takes a quarter
  // Half a second left at pitch 2 takes 0.25 s, which is 15 frames.
  EXPECT_NEAR(FramesUntilSilent(s), 15, 1);

  s->Play();
  scene.Frame(1.0 / 60);
  EXPECT_FLOAT_EQ(s->currentGain(), 1.f);
  s->SetVolume(0.25f);
  // Read without a frame in between, so the setter has to take effect at once. The listener volume
  // then multiplies in: 0.25 * 0.5 = 0.125.
  EXPECT_FLOAT_EQ(s->currentGain(), 0.25f);
  AudioListener::SetVolume(0.5f);
  EXPECT_FLOAT_EQ(s->currentGain(), 0.125f);
  s->SetMute(true);
  EXPECT_FLOAT_EQ(s->currentGain(), 0.f);
  // Muting takes the gain to 0 but does not stop playback.
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, DistanceAttenuationAndSpatialBlend) {
  struct Case {
    AudioRolloff rolloff;
    float blend, distance, expected;
  };
  // Logarithmic gain is minDistance / distance, so 1 / 4 = 0.25, and 1 inside the minimum
  // distance. Linear falls from 1 at distance 1 to 0 at 100: (100 - 50.5) / 99 = 0.5. A blend of
  // 0.5 lies midway between the 2D gain 1 and the 3D gain 0.25, giving 0.625.
  const Case cases[] = {
      {AudioRolloff::Logarithmic, 1, 0.5f, 1.f},    {AudioRolloff::Logarithmic, 1, 4, 0.25f},
      {AudioRolloff::Logarithmic, 1, 1000, 0.01f},  // held at its max-distance value
      {AudioRolloff::Linear, 1, 50.5f, 0.5f},       {AudioRolloff::Linear, 1, 200, 0.f},
      {AudioRolloff::Logarithmic, 0, 1000, 1.f},    // 2D ignores distance
      {AudioRolloff::Logarithmic, 0.5f, 4, 0.625f},
  };
  // The listener stands away from the origin, level with the sources in x, so their z is the
  // distance. A gain measured from the origin would come out wrong.
  cam->transform().SetPosition({10, 0, 0});
  for (const Case& c : cases) {
    AudioSource* s = MakeSource(Tone(2.f), {10, 0, c.distance});
    s->rolloff = c.rolloff;
    s->spatialBlend = c.blend;
    s->minDistance = 1;
    s->maxDistance = 100;
    s->Play();
    scene.Frame(1.0 / 60);
    EXPECT_NEAR(s->currentGain(), c.expected, 1e-4f) << c.distance;
    s->Stop();
  }
}

TEST_F(AudioTest, LoopsPauseStopAndOneShots) {
  AudioSource* s = MakeSource(Tone(0.2f));
  s->loop = true;
  s->Play();
  // Sixty frames are one second, five passes of the 0.2 s clip, so a time below 0.2 shows that the
  // position wraps.
  for (int i = 0; i < 60; ++i) scene.Frame(1.0 / 60);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_LT(s->time(), 0.2f);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  const float t = s->time();
  for (int i = 0; i < 30; ++i) scene.Frame(1.0 / 60);
  // Half a second of frames passes while paused, and the position must not move.
  EXPECT_FLOAT_EQ(s->time(), t);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());

  // A one-shot plays beside the clip, counts as playing, and ends on its own length.
  AudioSource* o = MakeSource(Tone(2.f));
  // The source's own 2 s clip is never started; had it been, silence would take about 120 frames
  // rather than 15.
  o->PlayOneShot(Tone(0.25f), 0.5f);
  EXPECT_TRUE(o->isPlaying());
  EXPECT_NEAR(FramesUntilSilent(o), 15, 1);

  // Disabling or destroying a source silences it; copies carry settings, not playback.
  AudioSource* d = MakeSource(Tone(2.f));
  d->SetVolume(0.3f);
  d->Play();
  GameObject* copy = scene.Instantiate(d->gameObject());
  // The original is playing when it is copied, so a silent copy shows that playback state is left
  // behind while the volume comes along.
  EXPECT_FALSE(copy->GetComponent<AudioSource>()->isPlaying());
  EXPECT_FLOAT_EQ(copy->GetComponent<AudioSource>()->volume(), 0.3f);
  d->SetEnabled(false);
  EXPECT_FALSE(d->isPlaying());
  d->SetEnabled(true);
  d->Play();
  // Destruction is deferred, so frames have to run before the voices are counted. The earlier
  // sources have stopped or run out by now, which makes 0 the right total for the whole scene.
  scene.Destroy(d->gameObject());
  scene.Frame(1.0 / 60);
  scene.Frame(1.0 / 60);
  EXPECT_EQ(audio->playingVoices(), 0);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabled) {
  GameObject* go = scene.CreateObject("Ambience");
  // The object is made inactive first so that the clip can be assigned before the source wakes up
  // and looks for something to play.
  go->SetActive(false);
  auto* s = go->AddComponent<AudioSource>();
  s->clip = Tone(1.f);
  EXPECT_FALSE(s->isPlaying());
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, AsyncSoundIsHandedToItsSourceWhenReady) {
  GameObject* go = scene.CreateObject("music");
  auto* src = go->AddComponent<AudioSource>();
  src->playOnAwake = false;
  auto* loader = go->AddComponent<AudioClipLoader>();
  loader->pending = PendingClip::Start("slow tone", [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::vector<float>(4410, 0.25f);
  }, 1, 44100);
  ASSERT_TRUE(loader->pending);
  // The worker runs in real time, so the loop sleeps as well as stepping frames. It gives up after
  // 500 turns, at least 2.5 s, and the ASSERT below then fails.
  for (int i = 0; i < 500 && !src->clip; ++i) {
    scene.Frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(src->clip);
  EXPECT_TRUE(src->isPlaying());
  // The loader is gone only after one more frame.
  scene.Frame(1.0 / 60);
  EXPECT_FALSE(go->GetComponent<AudioClipLoader>());  // done, gone
}

TEST(OpenAlBackendTest, PlaysOnTheNullDeviceWithTheSameBehaviour) {
  Scene scene;
  AudioOptions options;
  options.acceptNullDevice = true;
  AudioSystem* audio = AudioSystem::Install(scene, options);
  // A machine that cannot open even the null device skips the test rather than failing it.
  if (audio->backend() != AudioSystem::Backend::OpenAL) GTEST_SKIP() << "no OpenAL device at all";
  scene.CreateObject("Camera")->AddComponent<AudioListener>();
  GameObject* go = scene.CreateObject("Sound");
  auto* s = go->AddComponent<AudioSource>();
  s->playOnAwake = false;
  s->clip = Tone(0.3f);
  s->spatialBlend = 1;
  go->transform().SetPosition({0, 0, 2});
  s->Play();
  scene.Frame(1.0 / 60);
  EXPECT_TRUE(s->isPlaying());
  // The listener is at the origin and the source 2 units away, so the gain is 1 / 2.
  EXPECT_NEAR(s->currentGain(), 0.5f, 1e-4f);
  s->SetPitch(1.5f);
  // The device's clock decides: about 0.2 s of real time at pitch 1.5.
  const auto t0 = std::chrono::steady_clock::now();
  // The 3 s cap ends the wait if the voice never finishes.
  while (s->isPlaying() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    scene.Frame(1.0 / 60);
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_FALSE(s->isPlaying());
  // The bounds are loose because the loop polls in steps of 5 ms or more and thread timing varies.
  EXPECT_GT(secs, 0.12);
  EXPECT_LT(secs, 0.6);
  EXPECT_EQ(audio->playingVoices(), 0);
}

TEST(AudioClipTest, WavRoundTripAndBadFiles) {
  MemoryLogSink log;
  std::filesystem::create_directories(QORM_TEST_OUT);
  const std::string path = std::string(QORM_TEST_OUT) + "/roundtrip.wav";
  std::vector<float> stereo;
  // 2205 frames at 22050 Hz make 0.1 s. Samples are interleaved, so even indices hold the sine of
  // the left channel and odd ones the constant right channel.
  for (int i = 0; i < 2205; ++i) {
    stereo.push_back(0.5f * std::sin(i * 0.05f));
    stereo.push_back(-0.25f);
  }
  auto clip = AudioClip::FromSamples(stereo, 2, 22050, "st");
  EXPECT_NEAR(clip->length(), 0.1f, 1e-6f);
  ASSERT_TRUE(clip->WriteWav(path));
  auto back = AudioClip::Load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->sampleRate(), 22050);
  EXPECT_EQ(back->frames(), 2205u);
  // Index 3 is the right channel of frame 1 and index 40 the left channel of frame 20, so swapped
  // channels would show. The tolerance leaves room for sample conversion in the file.
  EXPECT_NEAR(back->samples()[3], -0.25f, 1e-3f);
  EXPECT_NEAR(back->samples()[40], stereo[40], 1e-3f);
  // A missing file gives a null clip and exactly one error line that names it.
  EXPECT_EQ(AudioClip::Load(std::string(QORM_TEST_OUT) + "/missing.ogg"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "missing.ogg"), 1);
}

}  // namespace
