/*
 * Plays clips for audio sources through a pool of voices, on OpenAL or on a silent backend that
 * only keeps time. Installing a system puts it in a scene behind a host component and points one
 * global instance at it; sources and the listener reach the pool through that pointer. A source
 * takes a voice when it plays, and the per-frame update then moves the listener, applies the
 * global pause, frees finished voices and sends changed gain, pitch and position. Voices hold raw
 * pointers to their sources, so a source has to stop before it dies.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace qorm {

namespace {

// Not owning: the host component's shared_ptr keeps the system alive, and the destructor clears
// this pointer if it still names the dying system.
AudioSystem* g_instance = nullptr;
float g_masterVolume = 1;
bool g_listenerPaused = false;
// Latches that keep a repeated condition from filling the log; Install clears both.
bool g_warnedNoSystem = false;
bool g_warnedNoListener = false;

// Enabled listeners in the order they were enabled. The last one is heard, and when it is disabled
// the one before it takes over.
std::vector<AudioListener*>& Listeners() {
  static std::vector<AudioListener*> l;
  return l;
}

// Ties the system's lifetime to an object in the scene, so destroying that object shuts audio
// down.
class AudioSystemHost : public Component {
  QORM_COMPONENT(AudioSystemHost)
 public:
  AudioSystemHost() = default;
  AudioSystemHost(const AudioSystemHost& o) : Component(o) {}  // a copy owns no system
  std::shared_ptr<AudioSystem> system;
  // Unregisters before releasing, because the scene was handed a raw pointer that would dangle
  // once the system is gone.
  void OnDestroy() override {
    if (system && gameObject() && gameObject()->scene()) gameObject()->scene()->RemoveSystem(system.get());
    system.reset();
  }
};

// Our +Z is forward (left-handed); OpenAL looks down -Z.
glm::vec3 ToAl(const glm::vec3& v) { return {v.x, v.y, -v.z}; }

}  // namespace

struct AudioSystem::Impl {
  // One slot of the pool. Slots are recycled and never erased, so an index stays valid while its
  // voice is in use, and the OpenAL source stays with the slot for the next sound.
  struct Voice {
    // Goes up each time the slot is freed, so a number noted at Play no longer matches after the
    // slot is released.
    uint32_t gen = 1;
    bool used = false;
    bool oneShot = false;
    bool paused = false;
    AudioSource* owner = nullptr;  // sources release their voices before they go
    std::shared_ptr<AudioClip> clip;
    float oneShotScale = 1;
    double time = 0;      // silent backend position, seconds
    double lastTick = 0;  // unscaled time of the last advance
    ALuint source = 0;
    float gain = 0;
    // Last values sent to OpenAL, used to skip calls that change nothing. Real gain and pitch are
    // not negative and NaN equals nothing, so these starting values force the first send.
    float pushedGain = -1, pushedPitch = -1;
    glm::vec3 pushedPos{NAN};
    int pushedRelative = -1;
  };

  Backend backend = Backend::Silent;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::vector<Voice> voices;
  std::vector<int32_t> freeVoices;
  // Keyed by clip address, so an entry has to be dropped before another clip can reuse that
  // address.
  std::unordered_map<const AudioClip*, ALuint> buffers;
  glm::vec3 listenerPos{0};
  // The pause state last applied to the voices; LateFrame compares it with the requested one.
  bool globallyPaused = false;
  int playing = 0;

  bool al() const { return backend == Backend::OpenAL; }

  // Uploads a clip as 16-bit PCM on first use and returns the cached buffer afterwards, so voices
  // playing the same clip share one buffer.
  ALuint BufferFor(const AudioClip& clip) {
    auto it = buffers.find(&clip);
    if (it != buffers.end()) return it->second;
    ALuint buf = 0;
    alGenBuffers(1, &buf);
    // OpenAL's core formats are mono and stereo, so a clip with six channels is uploaded with its
    // first two.
    const int ch = clip.channels() >= 2 ? 2 : 1;
    const size_t frames = clip.frames();
    std::vector<int16_t> pcm(frames * static_cast<size_t>(ch));
    const std::vector<float>& s = clip.samples();
    const int srcCh = clip.channels();
    for (size_t f = 0; f < frames; ++f)
      for (int c = 0; c < ch; ++c) {
        float v;
        if (ch == 1 && srcCh > 1) {
          v = 0;
          for (int k = 0; k < srcCh; ++k) v += s[f * srcCh + k];
          v /= static_cast<float>(srcCh);
        } else {
          v = s[f * srcCh + c];
        }
        // Clamping first keeps loud samples inside 16 bits: 1.5 becomes 32767 and -1.5 becomes
        // -32767.
        pcm[f * ch + c] = static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
      }
    alBufferData(buf, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.sampleRate());
    if (alGetError() != AL_NO_ERROR) Log::Warning("Audio: could not upload clip '", clip.name(), "'");
    buffers[&clip] = buf;
    return buf;
  }

  // Takes a slot, sets it up, starts it and returns its index. Growing the vector can move the
  // voices, so a Voice reference must not be held across this call.
  int32_t Allocate(AudioSource* owner, std::shared_ptr<AudioClip> clip, bool oneShot, float scale) {
    int32_t i;
    if (!freeVoices.empty()) {
      i = freeVoices.back();
      freeVoices.pop_back();
    } else {
      i = static_cast<int32_t>(voices.size());
      voices.emplace_back();
    }
    Voice& v = voices[i];
    v.used = true;
    v.oneShot = oneShot;
    v.paused = false;
    v.owner = owner;
    v.clip = std::move(clip);
    v.oneShotScale = scale;
    v.time = 0;
    v.lastTick = Time::unscaledTimeAsDouble();
    // A recycled source still has its previous owner's settings, so the remembered values are
    // reset to make Push send everything again.
    v.pushedGain = v.pushedPitch = -1;
    v.pushedPos = glm::vec3(NAN);
    v.pushedRelative = -1;
    ++playing;
    if (al()) {
      if (!v.source) {
        alGenSources(1, &v.source);
        // With no source to be had, the voice keeps source 0 and is timed by the silent clock, so
        // it still finishes and frees its slot.
        if (alGetError() != AL_NO_ERROR) {
          Log::Warning("Audio: out of OpenAL sources");
          v.source = 0;
        }
      }
      if (v.source) {
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(*v.clip)));
        // OpenAL gets the loop flag only here, while the silent clock reads it whenever a voice
        // reaches its end.
        alSourcei(v.source, AL_LOOPING, !oneShot && owner->loop ? AL_TRUE : AL_FALSE);
      }
    }
    // Runs before playback starts, so the first samples already have the right gain, pitch and
    // position.
    Push(v);
    if (al() && v.source && !globallyPaused) alSourcePlay(v.source);
    return i;
  }

  // Stops a voice, updates its owner's bookkeeping and returns the slot. A second call does
  // nothing; otherwise the index would enter the free list twice and two sounds would share a
  // slot.
  void Free(int32_t i) {
    Voice& v = voices[i];
    if (!v.used) return;
    if (al() && v.source) {
      alSourceStop(v.source);
      // Detaches the buffer, since OpenAL refuses to delete one that is still attached to a
      // source.
      alSourcei(v.source, AL_BUFFER, 0);
    }
    if (v.owner) {
      if (v.oneShot) {
        --v.owner->oneShots_;
      } else if (v.owner->voice_ == i) {
        v.owner->voice_ = -1;
      }
    }
    v.used = false;
    v.owner = nullptr;
    v.clip.reset();
    ++v.gen;
    --playing;
    freeVoices.push_back(i);
  }

  // Final gain from volume, one-shot scale, distance and master volume. Linear rolloff with min 1,
  // max 11 and distance 6 gives 0.5, and a spatialBlend of 0.5 lifts that to 0.75. The inverse
  // rolloff gives 0.25 at distance 4 with min 1, and past max it holds at min/max instead of
  // reaching zero.
  float Gain(const Voice& v, glm::vec3 pos) const {
    const AudioSource& s = *v.owner;
    if (s.mute()) return 0;
    float att = 1;
    if (s.spatialBlend > 0) {
      const float d = glm::length(pos - listenerPos);
      // The floor avoids 0/0 at distance zero, and keeping max at or above min is what std::clamp
      // requires. If the two are equal, the linear branch returns 1 or 0 before it can divide by
      // zero.
      const float mn = std::max(s.minDistance, 1e-3f);
      const float mx = std::max(s.maxDistance, mn);
      float a3;
      if (s.rolloff == AudioRolloff::Linear)
        a3 = d <= mn ? 1.f : d >= mx ? 0.f : 1.f - (d - mn) / (mx - mn);
      else
        a3 = mn / std::clamp(d, mn, mx);
      const float blend = std::clamp(s.spatialBlend, 0.f, 1.f);
      att = (1 - blend) + blend * a3;
    }
    const float scale = v.oneShot ? v.oneShotScale : 1.f;
    return std::clamp(s.volume() * scale * att * g_masterVolume, 0.f, 4.f);
  }

  // Recomputes the gain on both backends, then sends OpenAL only what has changed.
  void Push(Voice& v) {
    const glm::vec3 pos = v.owner->gameObject() ? v.owner->transform().position() : glm::vec3(0);
    v.gain = Gain(v, pos);
    if (!al() || !v.source) return;
    if (v.gain != v.pushedGain) {
      alSourcef(v.source, AL_GAIN, v.gain);
      v.pushedGain = v.gain;
    }
    const float pitch = v.owner->pitch();
    if (pitch != v.pushedPitch) {
      alSourcef(v.source, AL_PITCH, pitch);
      v.pushedPitch = pitch;
    }
    // Mostly-2D sounds play centred; 3D ones are panned by OpenAL (attenuation is ours).
    const int relative = v.owner->spatialBlend < 0.5f ? 1 : 0;
    // The position means something else once this flag flips, so the remembered one is discarded
    // and sent again below.
    if (relative != v.pushedRelative) {
      alSourcei(v.source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
      v.pushedRelative = relative;
      v.pushedPos = glm::vec3(NAN);
    }
    const glm::vec3 p = relative ? glm::vec3(0) : ToAl(pos);
    if (!(p == v.pushedPos)) {
      alSource3f(v.source, AL_POSITION, p.x, p.y, p.z);
      v.pushedPos = p;
    }
  }

  // Advances one voice; false when it has finished.
  bool Advance(Voice& v, double now) {
    // OpenAL keeps its own playback position, so here it is only asked whether the source is still
    // going.
    if (al() && v.source) {
      ALint state = AL_STOPPED;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      v.lastTick = now;
      return state == AL_PLAYING || state == AL_PAUSED || (state == AL_INITIAL && globallyPaused);
    }
    const double dt = now - v.lastTick;
    // Moves on even while paused, so the paused time is not added in one jump later.
    v.lastTick = now;
    if (v.paused || globallyPaused) return true;
    v.time += dt * v.owner->pitch();
    const double len = v.clip->length();
    if (v.time < len) return true;
    if (!v.oneShot && v.owner->loop && len > 0) {
      // Keeps the overshoot, even over several loops: 2.3 s into a 1 s clip resumes at 0.3 s.
      v.time = std::fmod(v.time, len);
      return true;
    }
    return false;
  }
};

AudioSystem::AudioSystem(Options options) : impl_(std::make_unique<Impl>()) {
  const char* forced = std::getenv("QORM_AUDIO");
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  std::string reason;
  if (options.forceSilent || (forced && std::strcmp(forced, "silent") == 0)) {
    reason = "asked for";
  } else if (drivers && std::strcmp(drivers, "null") == 0 && !options.acceptNullDevice) {
    reason = "null output driver";
  } else {
    impl_->device = alcOpenDevice(nullptr);
    if (!impl_->device) {
      reason = "no output device";
    } else {
      impl_->context = alcCreateContext(impl_->device, nullptr);
      // On failure whatever was opened is closed again, context before device, and the null
      // context selects the silent backend below.
      if (!impl_->context || !alcMakeContextCurrent(impl_->context)) {
        reason = "no OpenAL context";
        if (impl_->context) alcDestroyContext(impl_->context);
        alcCloseDevice(impl_->device);
        impl_->context = nullptr;
        impl_->device = nullptr;
      }
    }
  }
  if (impl_->context) {
    impl_->backend = Backend::OpenAL;
    alDistanceModel(AL_NONE);  // attenuation is computed here, the same for both backends
    alDopplerFactor(0);
    const char* name = alcGetString(impl_->device, ALC_DEVICE_SPECIFIER);
    Log::Info("Audio: OpenAL backend on '", name ? name : "?", "'");
  } else {
    impl_->backend = Backend::Silent;
    Log::Info("Audio: silent backend (", reason, ")");
  }
  backend_ = impl_->backend;
}

// The order matters: voices are freed first, which detaches buffers and clears the owners'
// indices, then sources, buffers, context and device go.
AudioSystem::~AudioSystem() {
  for (size_t i = 0; i < impl_->voices.size(); ++i) impl_->Free(static_cast<int32_t>(i));
  if (impl_->al()) {
    for (auto& v : impl_->voices)
      if (v.source) alDeleteSources(1, &v.source);
    for (auto& [clip, buf] : impl_->buffers) alDeleteBuffers(1, &buf);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    alcCloseDevice(impl_->device);
  }
  if (g_instance == this) g_instance = nullptr;
}

// Returns the scene's existing system if it has one, in which case the options are not used.
AudioSystem* AudioSystem::Install(Scene& scene, Options options) {
  for (const auto& obj : scene.objects())
    if (auto* host = obj->GetComponent<AudioSystemHost>())
      if (host->system) return host->system.get();
  if (g_instance) {
    // One output at a time: a new scene takes it over from the old one.
    Log::Warning("Audio: a second audio system replaces the first");
  }
  GameObject* go = scene.CreateObject("AudioSystem");
  auto* host = go->AddComponent<AudioSystemHost>();
  host->system = std::make_shared<AudioSystem>(options);
  scene.AddSystem(host->system.get(), kOrder);
  g_instance = host->system.get();
  g_warnedNoSystem = false;
  g_warnedNoListener = false;
  return g_instance;
}

AudioSystem* AudioSystem::Instance() { return g_instance; }

const char* AudioSystem::backendName() const { return backend_ == Backend::OpenAL ? "OpenAL" : "silent"; }

int AudioSystem::playingVoices() const { return impl_->playing; }

// The listener is updated first because Push measures distance from it, and the pause state before
// Advance because the silent clock depends on it.
void AudioSystem::LateFrame() {
  Impl& m = *impl_;
  const auto& ls = Listeners();
  if (!ls.empty()) {
    const Transform& t = ls.back()->transform();
    m.listenerPos = t.position();
    if (m.al()) {
      const glm::vec3 p = ToAl(m.listenerPos), f = ToAl(t.forward()), u = ToAl(t.up());
      const float orient[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
      alListener3f(AL_POSITION, p.x, p.y, p.z);
      alListenerfv(AL_ORIENTATION, orient);
    }
  } else if (m.playing > 0 && !g_warnedNoListener) {
    g_warnedNoListener = true;
    Log::Warning("Audio: no AudioListener in the scene; hearing from the origin");
  }
  // Acts only on a change, and leaves individually paused voices alone so that lifting the global
  // pause does not start them.
  if (g_listenerPaused != m.globallyPaused) {
    m.globallyPaused = g_listenerPaused;
    if (m.al())
      for (auto& v : m.voices)
        if (v.used && v.source && !v.paused) {
          if (m.globallyPaused)
            alSourcePause(v.source);
          else
            alSourcePlay(v.source);
        }
  }
  const double now = Time::unscaledTimeAsDouble();
  for (size_t i = 0; i < m.voices.size(); ++i) {
    Impl::Voice& v = m.voices[i];
    if (!v.used) continue;
    if (!m.Advance(v, now)) {
      m.Free(static_cast<int32_t>(i));
      continue;
    }
    m.Push(v);
  }
}

// ---- AudioSource -----------------------------------------------------------------------------

namespace {
AudioSystem::Impl* Sys() { return g_instance ? g_instance->impl() : nullptr; }
}  // namespace

// Copies the settings but not the voice index or the one-shot count, so a copy never controls
// sounds the original started.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      rolloff(o.rolloff),
      volume_(o.volume_),
      pitch_(o.pitch_),
      mute_(o.mute_) {}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.f, 1.f);
  if (auto* m = Sys())
    for (auto& voice : m->voices)
      if (voice.used && voice.owner == this) m->Push(voice);
}

// The lower limit keeps pitch above zero, so a playing voice always moves towards its end.
void AudioSource::SetPitch(float p) {
  pitch_ = std::clamp(p, 0.01f, 4.f);
  if (auto* m = Sys())
    for (auto& voice : m->voices)
      if (voice.used && voice.owner == this) {
        // Time so far ran at the old pitch.
        if (!m->al() && !voice.paused) m->Advance(voice, Time::unscaledTimeAsDouble());
        m->Push(voice);
      }
}

void AudioSource::SetMute(bool on) {
  mute_ = on;
  // Setting the same volume again pushes the new mute state to the live voices at once.
  SetVolume(volume_);
}

// Restarts the main voice if it is already playing; one-shots from this source carry on.
void AudioSource::Play() {
  auto* m = Sys();
  if (!m) {
    if (!g_warnedNoSystem) Log::Warning("Audio: Play with no audio system installed");
    g_warnedNoSystem = true;
    return;
  }
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Audio: cannot play a disabled audio source on '", gameObject() ? gameObject()->name : "", "'");
    return;
  }
  if (voice_ >= 0) m->Free(voice_);
  voice_ = m->Allocate(this, clip, false, 1);
  voiceGen_ = m->voices[voice_].gen;
}

// Each call takes its own voice, so one-shots overlap. Their count goes up here and down when Free
// releases them.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  auto* m = Sys();
  if (!m || !oneShot || !isActiveAndEnabled()) return;
  m->Allocate(this, oneShot, true, std::max(volumeScale, 0.f));
  ++oneShots_;
}

void AudioSource::Pause() {
  auto* m = Sys();
  if (!m || voice_ < 0) return;
  auto& v = m->voices[voice_];
  if (v.paused) return;
  // Brings the silent clock up to date before the flag stops it, or the time since the last frame
  // would be lost.
  if (!m->al()) m->Advance(v, Time::unscaledTimeAsDouble());
  v.paused = true;
  if (m->al() && v.source) alSourcePause(v.source);
}

void AudioSource::UnPause() {
  auto* m = Sys();
  if (!m || voice_ < 0) return;
  auto& v = m->voices[voice_];
  if (!v.paused) return;
  v.paused = false;
  // Restarts the clock from now, leaving out the time spent paused.
  v.lastTick = Time::unscaledTimeAsDouble();
  if (m->al() && v.source && !m->globallyPaused) alSourcePlay(v.source);
}

// Ends the main voice and all one-shots of this source. The destructor, OnDisable and OnDestroy
// all come here, so the early return spares repeat calls a scan of the pool.
void AudioSource::Stop() {
  auto* m = Sys();
  if (!m) {
    voice_ = -1;
    oneShots_ = 0;
    return;
  }
  if (voice_ < 0 && oneShots_ == 0) return;
  for (size_t i = 0; i < m->voices.size(); ++i)
    if (m->voices[i].used && m->voices[i].owner == this) m->Free(static_cast<int32_t>(i));
  voice_ = -1;
  oneShots_ = 0;
}

// Live one-shots count as playing even if the main voice is paused, and the listener's global
// pause is not considered.
bool AudioSource::isPlaying() const {
  auto* m = Sys();
  if (!m) return false;
  if (oneShots_ > 0) return true;
  return voice_ >= 0 && !m->voices[voice_].paused;
}

bool AudioSource::isPaused() const {
  auto* m = Sys();
  return m && voice_ >= 0 && m->voices[voice_].paused;
}

float AudioSource::time() const {
  auto* m = Sys();
  if (!m || voice_ < 0) return 0;
  const auto& v = m->voices[voice_];
  if (m->al() && v.source) {
    ALfloat t = 0;
    alGetSourcef(v.source, AL_SEC_OFFSET, &t);
    return t;
  }
  return static_cast<float>(v.time);
}

// Has no effect without a main voice, so a position set before Play is not remembered.
void AudioSource::SetTime(float seconds) {
  auto* m = Sys();
  if (!m || voice_ < 0) return;
  auto& v = m->voices[voice_];
  const double t = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(v.clip->length()));
  v.time = t;
  v.lastTick = Time::unscaledTimeAsDouble();
  if (m->al() && v.source) alSourcef(v.source, AL_SEC_OFFSET, static_cast<float>(t));
}

float AudioSource::currentGain() const {
  auto* m = Sys();
  return m && voice_ >= 0 ? m->voices[voice_].gain : 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

// ---- AudioListener ---------------------------------------------------------------------------

void AudioListener::SetVolume(float v) {
  g_masterVolume = std::clamp(v, 0.f, 1.f);
  if (auto* m = Sys())
    for (auto& voice : m->voices)
      if (voice.used) m->Push(voice);
}
float AudioListener::volume() { return g_masterVolume; }
// Only records the request; the voices follow at the next LateFrame.
void AudioListener::SetPaused(bool p) { g_listenerPaused = p; }
bool AudioListener::paused() { return g_listenerPaused; }

void AudioListener::OnEnable() { Listeners().push_back(this); }
void AudioListener::OnDisable() {
  auto& l = Listeners();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// ---- clip buffers ----------------------------------------------------------------------------

void ForgetClipBuffer(const AudioClip* clip) {
  // Removes a clip's uploaded buffer and its map entry, so a later clip at the same address cannot
  // pick up the old samples.
  auto* m = Sys();
  if (!m || !m->al()) return;
  auto it = m->buffers.find(clip);
  if (it == m->buffers.end()) return;
  alDeleteBuffers(1, &it->second);
  m->buffers.erase(it);
}

}  // namespace qorm
