/*
 * Plays one effect sound at a level agreed with the SoundManager and destroys its object when the
 * sound is due to end. Awake chooses the clip and the base level, then Initialize asks for
 * approval, schedules the destroy and starts playback. While it plays, Weight and Radius describe
 * its present share of the mix, and Add and Repos can strengthen or move it.
 */
#include "game/weapons/VolumeController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "game/weapons/SoundManager.h"

namespace qorm {

void VolumeController::Awake() {
  const float sfx = SoundManager::instance ? SoundManager::instance->SFXvolume : 0.35f;
  lastMult = type == 1 ? sfx * 0.6f : sfx;
  // Sounds too quiet to matter are dropped before any setup. An SFX volume of 0.04 drops type 1,
  // which gets 0.024, but keeps the other types.
  if (lastMult <= 0.03f) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  if (!AS) AS = GetComponent<AudioSource>();
  AudioSource* src = AS.Get();
  if (!src) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  // The pick relies on the integer Range leaving out its upper bound; otherwise it could index
  // past the end.
  if (!randomClips.empty()) src->clip = randomClips[static_cast<size_t>(Random::Range(0, static_cast<int>(randomClips.size())))];
  // These fields are set before Initialize hands this object to SoundApprove, because Weight
  // depends on them.
  stTime = Time::time();
  position = transform().position();
  duration = src->clipLength();
  Initialize();
}

void VolumeController::Initialize() {
  const float a = SoundManager::instance ? SoundManager::instance->SoundApprove(this) : 1.0f;
  AudioSource* src = AS.Get();
  if (a < 0.1f || !src) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  // Kind 0 (explosions) leaves the mix a little before its tail ends.
  gameObject()->scene()->Destroy(gameObject(), type != 0 ? duration : 0.85f * duration);
  src->SetVolume(a * lastMult);
  src->Play();
}

void VolumeController::Update() {
  const float ts = Time::timeScale();
  // Pitch follows slow motion, but at a near stop the last pitch is kept.
  if (ts > 0.05f)
    if (AudioSource* src = AS.Get()) src->SetPitch(ts);
}

float VolumeController::volume() const {
  AudioSource* src = AS.Get();
  return src ? src->volume() : 0;
}

void VolumeController::Add(float addit) {
  AudioSource* src = AS.Get();
  if (!src) return;
  const float v = src->volume();
  const float M = lastMult;
  // u is how far the sum goes past the full level M. With M 0.35, volume 0.175 and addit 0.25 it
  // is 0, and the volume rises linearly to 0.2625.
  const float u = std::clamp(v / M + addit - 1, 0.0f, 1.0f);
  const float k = std::clamp(addit, 0.0f, 5.0f);
  const float p = std::pow(10 * u, 0.1f);
  // Past full level the gain is small and shrinks to nothing as the volume nears 1: volume 0.35
  // with addit 0.5 reaches only about 0.363, and the minimum distance grows by 2.5 instead.
  const float e = M * p * k * (1 - v) / 10;
  if (u > 0) {
    src->SetVolume(M + e);
    src->minDistance += 5 * u;
  } else {
    src->SetVolume(v + e + M * addit);
  }
}

void VolumeController::Repos(const glm::vec3& newpos) {
  position = newpos;
  transform().SetPosition(newpos);
}

float VolumeController::Weight() const {
  const float now = Time::time();
  // Also keeps a zero duration out of the division below.
  if (now > stTime + duration || duration <= 0) return 0;
  const float r = (stTime + duration - now) / duration;
  // The cube makes a sound lose weight quickly: halfway through at full level it counts for 0.125.
  return volume() * r * r * r / lastMult;
}

float VolumeController::Radius() const {
  AudioSource* src = AS.Get();
  return src ? src->maxDistance : 0;
}

float VolumeController::TimePlayed() const { return Time::time() - stTime; }

void VolumeController::RemoveMe() {
  // Muted first, so it falls silent even if the object lingers until the destroy takes effect.
  if (AudioSource* src = AS.Get()) src->SetMute(true);
  if (SoundManager::instance) SoundManager::instance->RemoveFXSound(this);
  gameObject()->scene()->Destroy(gameObject());
}

void VolumeController::OnDestroy() {
  if (listed_ && SoundManager::instance) SoundManager::instance->RemoveFXSound(this);
}

void VolumeController::SetVolume(float vol) {
  if (lastMult <= 0) lastMult = 1;
  if (AudioSource* src = AS.Get()) src->SetVolume(src->volume() * vol / lastMult);
}

void VolumeController::SetState(bool state) {
  AudioSource* src = AS.Get();
  if (!src) return;
  if (!state) {
    lv = src->volume();
    src->SetVolume(0);
    // The source is passed as a parameter, not captured, because the routine resumes after this
    // temporary lambda is gone. Ref lets it notice a source destroyed in the meantime.
    StartRoutine([](Ref<AudioSource> s) -> Routine {
      co_await NextFrame();
      if (AudioSource* a = s.Get()) a->Pause();
    }(AS));
  } else {
    src->SetVolume(lv);
    StartRoutine([](Ref<AudioSource> s) -> Routine {
      co_await NextFrame();
      if (AudioSource* a = s.Get()) a->UnPause();
    }(AS));
  }
}

}  // namespace qorm
