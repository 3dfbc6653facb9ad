/*
 * Holds decoded sound as interleaved float samples, reads and writes it through libsndfile, and
 * builds clips from samples made on a worker thread. For the last, a detached thread fills a
 * shared state under a mutex, and the loader component polls it once per update. When the samples
 * are there, the loader takes them, makes the clip on its own thread and hands it to the audio
 * source beside it.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qorm {

void ForgetClipBuffer(const AudioClip* clip);  // AudioSystem.cpp

AudioClip::AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name)
    : samples_(std::move(samples)), channels_(std::max(channels, 1)), sampleRate_(std::max(sampleRate, 1)),
      name_(std::move(name)) {
  // Drops a trailing partial frame, so seven stereo samples become six. The channel count is
  // already raised to at least 1, so the remainder cannot divide by zero.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

// The clip is known by its address, which a later clip may be given again, so it is reported
// before the memory goes.
AudioClip::~AudioClip() { ForgetClipBuffer(this); }

float AudioClip::length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels, int sampleRate,
                                                  std::string name) {
  // Refused here because the constructor would quietly raise a zero to 1.
  if (channels < 1 || sampleRate < 1) {
    Log::Error("Audio: clip '", name, "' needs at least one channel and a positive sample rate");
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(samples), channels, sampleRate, std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  // Zeroed because libsndfile expects an empty format field when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    Log::Error("Audio: cannot read '", path, "': ", sf_strerror(nullptr));
    return nullptr;
  }
  std::vector<float> data(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(f, data.data(), info.frames);
  sf_close(f);
  // Keeps only what was decoded: if 1000 stereo frames are announced and 900 arrive, 2000 samples
  // shrink to 1800. A count of zero or less gives an empty clip, not null.
  data.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * static_cast<size_t>(info.channels));
  std::string name = path;
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return std::make_shared<AudioClip>(std::move(data), info.channels, info.samplerate, std::move(name));
}

bool AudioClip::WriteWav(const std::string& path) const {
  SF_INFO info{};
  info.channels = channels_;
  info.samplerate = sampleRate_;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    Log::Error("Audio: cannot write '", path, "': ", sf_strerror(nullptr));
    return false;
  }
  // Clip rather than wrap on overs.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t n = static_cast<sf_count_t>(frames());
  // Counted in frames, not samples. After a short write the partial file stays on disk.
  const bool ok = sf_writef_float(f, samples_.data(), n) == n;
  sf_close(f);
  if (!ok) Log::Error("Audio: short write to '", path, "'");
  return ok;
}

// Owned jointly by the worker and the pending clip, so either may let go first. The mutex guards
// both other fields.
struct PendingClip::State {
  std::mutex mutex;
  bool done = false;
  std::vector<float> samples;
};

std::shared_ptr<PendingClip> PendingClip::Start(std::string name, std::function<std::vector<float>()> make,
                                                int channels, int sampleRate) {
  auto p = std::make_shared<PendingClip>();
  p->name = std::move(name);
  p->channels = channels;
  p->sampleRate = sampleRate;
  p->state = std::make_shared<State>();
  // The worker touches nothing but its own state, so the game may exit before it ends.
  std::thread([st = p->state, make = std::move(make)] {
    // Runs outside the lock, so Ready never waits for the long computation.
    std::vector<float> samples = make();
    std::lock_guard<std::mutex> lock(st->mutex);
    st->samples = std::move(samples);
    st->done = true;
  }).detach();
  return p;
}

bool PendingClip::Ready() const {
  if (!state) return false;
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->done;
}

// Gives the clip once: the state is dropped afterwards, so later calls return null. The lock is
// released between Ready and the move, which is harmless because done never goes back to false.
std::shared_ptr<AudioClip> PendingClip::Take() {
  if (!Ready()) return nullptr;
  std::vector<float> samples;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    samples = std::move(state->samples);
  }
  state.reset();
  return AudioClip::FromSamples(std::move(samples), channels, sampleRate, name);
}

void AudioClipLoader::Update() {
  if (!pending || !pending->Ready()) return;
  // Without a source the samples are discarded, and the loader still removes itself.
  if (auto* src = GetComponent<AudioSource>()) {
    src->clip = pending->Take();
    // A disabled source keeps the clip but is not started.
    if (play && src->enabled()) src->Play();
  }
  pending.reset();
  gameObject()->scene()->Destroy(this);
}

}  // namespace qorm
