#pragma once
// Sound: clips, sources, the listener and the audio system (order 50).
// Units: seconds (unscaled audio time), metres for distances, gains and volumes 0..1, pitch as a
// playback-speed factor. Main thread only, except PendingClip's worker (see there).
//
// Backends: OpenAL Soft when a real output device opens; otherwise (no sound card, a device
// that cannot be opened, ALSOFT_DRIVERS=null, or QORM_AUDIO=silent) a silent backend that keeps
// the same timing: clip lengths, isPlaying, loops and pitch (as playback speed). The choice is
// logged in one line when the system is installed.
//
// Playback time follows audio time, which is unscaled: a 2 s clip plays 2 s whatever the game's
// time scale (slow motion slows sounds only through their pitch, which game code sets).
//
// Loudness: gain = volume x distance attenuation (blended by spatialBlend, 0 = 2D, 1 = 3D)
// x listener master volume, 0 while muted. Attenuation is logarithmic by default
// (minDistance / distance, full inside minDistance, held at its maxDistance value beyond it) or
// linear (1 at minDistance down to 0 at maxDistance).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace qorm {

class AudioClip {
 public:
  // WAV, OGG, FLAC (anything libsndfile reads). Null (and a log line) when it cannot be read.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // `samples` are mono, or interleaved when channels > 1, in -1..1.
  static std::shared_ptr<AudioClip> FromSamples(std::vector<float> samples, int channels, int sampleRate,
                                                std::string name = {});

  const std::string& name() const { return name_; }
  float length() const;  // seconds
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
  const std::vector<float>& samples() const { return samples_; }
  // 16-bit PCM WAV; false (and a log line) on failure.
  bool WriteWav(const std::string& path) const;

  AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

 private:
  std::vector<float> samples_;
  int channels_ = 1;
  int sampleRate_ = 44100;
  std::string name_;
};

enum class AudioRolloff : int32_t { Logarithmic = 0, Linear = 1 };

class AudioSystem;

class AudioSource : public Component {
  QORM_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);  // settings only; the copy is not playing
  AudioSource& operator=(const AudioSource&) = delete;
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool playOnAwake = true;
  float spatialBlend = 0;   // 0 = 2D, 1 = 3D
  float minDistance = 1;
  float maxDistance = 500;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;

  // Changes apply at once, also while playing.
  float volume() const { return volume_; }
  void SetVolume(float v);   // clamped to 0..1
  float pitch() const { return pitch_; }
  void SetPitch(float p);    // playback speed, clamped to 0.01..4
  bool mute() const { return mute_; }
  void SetMute(bool m);

  void Play();  // restarts the clip from the beginning
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
  void Pause();
  void UnPause();
  void Stop();   // the clip and every one-shot
  bool isPlaying() const;  // the clip or a one-shot is audible (paused counts as not playing)
  bool isPaused() const;
  float time() const;      // seconds into the clip
  void SetTime(float seconds);
  float clipLength() const { return clip ? clip->length() : 0; }
  // The gain last given to the backend for the clip (tests, mixing diagnostics).
  float currentGain() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  float volume_ = 1;
  float pitch_ = 1;
  bool mute_ = false;
  int32_t voice_ = -1;  // the clip's voice in the system, -1 when none
  uint32_t voiceGen_ = 0;
  int32_t oneShots_ = 0;  // one-shots still sounding
};

// Put it on the active camera. Master volume is global, as listeners usually are.
class AudioListener : public Component {
  QORM_COMPONENT(AudioListener)
 public:
  static void SetVolume(float v);  // 0..1
  static float volume();
  static void SetPaused(bool paused);  // pauses every sound
  static bool paused();

  void OnEnable() override;
  void OnDisable() override;
};

struct AudioOptions {
  bool forceSilent = false;     // no device even when one is there
  bool acceptNullDevice = false;  // use OpenAL even on its null output driver (tests of the OpenAL path)
};

class AudioSystem : public FrameSystem {
 public:
  static constexpr int kOrder = 50;
  enum class Backend { OpenAL, Silent };
  using Options = AudioOptions;

  // Adds the audio system to the scene (once; later calls return the same one). It lives as long
  // as the scene.
  static AudioSystem* Install(Scene& scene, Options options = {});
  static AudioSystem* Instance();

  Backend backend() const { return backend_; }
  const char* backendName() const;
  int playingVoices() const;

  void LateFrame() override;

  explicit AudioSystem(Options options);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  Backend backend_ = Backend::Silent;
  std::unique_ptr<Impl> impl_;
};

// A clip whose samples a worker thread is making (a long sound takes a few hundred milliseconds).
// `make` must touch nothing but its own data: the game may exit before it ends.
class PendingClip {
 public:
  static std::shared_ptr<PendingClip> Start(std::string name, std::function<std::vector<float>()> make,
                                            int channels, int sampleRate);
  bool Ready() const;
  // The clip once ready (made on the calling thread from the worker's samples), else null.
  std::shared_ptr<AudioClip> Take();
  struct State;
  std::shared_ptr<State> state;
  std::string name;
  int channels = 1, sampleRate = 44100;
};

// Gives an AudioSource on the same object the clip of a pending sound once it is made, then
// plays it if the source is enabled and `play` is set, and removes itself.
class AudioClipLoader : public Component {
  QORM_COMPONENT(AudioClipLoader)
 public:
  std::shared_ptr<PendingClip> pending;
  bool play = true;
  void Update() override;
};

}  // namespace qorm
