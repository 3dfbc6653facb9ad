/*
 * Decides which effect sounds may play and how loudly, and also plays break sounds and sets the
 * music volume. SoundApprove compares a new sound with the listed ones of its type, merges or
 * quietens those that overlap, and lists the newcomer if enough gain is left. RemoveFXSound and
 * ClearSounds take entries out and clear listed_ with them.
 */
#include "game/weapons/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "game/maps/MapManager.h"
#include "game/weapons/VolumeController.h"

namespace qorm {

SoundManager* SoundManager::instance = nullptr;

SoundManager::~SoundManager() {
  if (instance == this) instance = nullptr;
}

void SoundManager::Awake() {
  instance = this;
  fxSounds.reserve(64);
}

void SoundManager::PlayBreak(const Ref<GameObject>& prefab, const glm::vec3& pos) {
  if (SFXvolume == 0) return;
  // Lets through every second request; the flag flips even for a null prefab, but not while
  // effects are muted.
  const bool was = playSound;
  playSound = !playSound;
  if (was || !prefab) return;
  GameObject* root = MapManager::MapRoot();
  GameObject* s = gameObject()->scene()->Instantiate(prefab.Get(), pos, glm::quat(1, 0, 0, 0), root);
  ++breakSoundsPlayed;
  // Templates with a volume controller mix themselves; bare sources play at the effects volume.
  if (s->GetComponent<VolumeController>()) return;
  float length = 1;
  if (auto* src = s->GetComponent<AudioSource>()) {
    src->SetVolume(src->volume() * SFXvolume);
    length = src->clipLength();
  }
  gameObject()->scene()->Destroy(s, length + 0.1f);
}

// Snaps low settings to exactly 0, the value PlayBreak tests for.
void SoundManager::SetNewSFXVolume(float newVol) { SFXvolume = newVol <= 0.03f ? 0 : newVol; }

void SoundManager::SetNewMusVolume(float newVol) {
  Musvolume = newVol;
  AudioSource* mus = musSource.Get();
  if (mus) mus->SetEnabled(newVol > 0.03f);
  if (newVol <= 0.03f) Musvolume = 0;
  if (mus) {
    // The source gets half the setting: 0.8 plays at 0.4.
    mus->SetVolume(Musvolume * 0.5f);
    if (mus->clip && !mus->isPlaying() && mus->enabled()) mus->Play();
  }
}

float SoundManager::SoundApprove(VolumeController* vol) {
  fxSounds.erase(std::remove_if(fxSounds.begin(), fxSounds.end(), [](const Ref<VolumeController>& r) { return !r; }),
                 fxSounds.end());
  float g = 1;
  const float now = Time::time();
  for (const Ref<VolumeController>& ref : fxSounds) {
    VolumeController* c = ref.Get();
    if (c == vol || c->type != vol->type) continue;
    const float d = glm::distance(c->position, vol->position);
    const float R = c->Radius() + vol->Radius();
    if (d > R) continue;
    // Two sounds at nearly the same place and time become one: the listed sound takes the
    // remaining gain and moves to the midpoint, and the newcomer ends with 0.
    if (d < 0.75f && now - c->stTime < 0.1f && c->explosionsIncluded <= 4) {
      c->explosionsIncluded += 1;
      c->Add(g);
      c->Repos((c->position + vol->position) * 0.5f);
      g = 0;
      break;
    }
    // Both sides lose b: with d half of R and a weight of 1 it is about 0.66, leaving a fresh
    // newcomer 0.33.
    const float b = std::pow((d / R) * c->Weight(), 0.6f);
    c->Add(-b);
    g = g - b - 0.01f;
  }
  if (g < 0.06f) {
    // The merge assigns exactly 0, which tells absorbed sounds from those that were merely too
    // quiet.
    if (g == 0)
      ++soundsAbsorbed;
    else
      ++soundsDropped;
    return 0;
  }
  fxSounds.push_back(vol);
  vol->listed_ = true;
  // The caller has not received g yet, so the newcomer's loudness is judged by g here.
  if (vol->type == 0) peakLoud = std::max(peakLoud, LoudCount(0) + (g >= 0.5f ? 1 : 0));
  ++soundsApproved;
  peakPlaying = std::max(peakPlaying, static_cast<int>(fxSounds.size()));
  if (vol->type < 4) peakPlayingOfKind[vol->type] = std::max(peakPlayingOfKind[vol->type], PlayingCount(vol->type));
  return g;
}

void SoundManager::RemoveFXSound(VolumeController* vol) {
  vol->listed_ = false;
  for (size_t i = 0; i < fxSounds.size(); ++i)
    if (fxSounds[i].Get() == vol) {
      fxSounds.erase(fxSounds.begin() + static_cast<long>(i));
      return;
    }
}

// A negative kind counts all types; loud means at least half of the sound's lastMult.
int SoundManager::LoudCount(int kind) const {
  int n = 0;
  for (const Ref<VolumeController>& r : fxSounds)
    if (VolumeController* v = r.Get())
      if ((kind < 0 || v->type == kind) && v->lastMult > 0 && v->volume() >= 0.5f * v->lastMult) ++n;
  return n;
}

void SoundManager::ClearSounds() {
  Scene* s = gameObject()->scene();
  for (Ref<VolumeController>& r : fxSounds)
    if (VolumeController* v = r.Get()) {
      // The list is emptied directly below, without RemoveFXSound, so the flag has to be cleared
      // here.
      v->listed_ = false;
      s->Destroy(v->gameObject());
    }
  fxSounds.clear();
}

int SoundManager::PlayingCount(int kind) const {
  int n = 0;
  for (const Ref<VolumeController>& r : fxSounds)
    if (r && (kind < 0 || r->type == kind)) ++n;
  return n;
}

}  // namespace qorm
