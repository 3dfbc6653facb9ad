#include "game/weapons/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/maps/MapManager.h"

namespace qorm {

SoundManager* SoundManager::instance = nullptr;

SoundManager::~SoundManager() {
  if (instance == this) instance = nullptr;
}

void SoundManager::Awake() { instance = this; }

void SoundManager::PlayBreak(const Ref<GameObject>& prefab, const glm::vec3& pos) {
  if (SFXvolume == 0) return;
  const bool was = playSound;
  playSound = !playSound;
  if (was || !prefab) return;
  GameObject* root = MapManager::instance ? MapManager::instance->GetMapTransform() : nullptr;
  GameObject* s = gameObject()->scene()->Instantiate(prefab.Get(), pos, glm::quat(1, 0, 0, 0), root);
  ++breakSoundsPlayed;
  float length = 1;
  if (auto* src = s->GetComponent<AudioSource>()) {
    src->SetVolume(src->volume() * SFXvolume);
    length = src->clipLength();
  }
  gameObject()->scene()->Destroy(s, length + 0.1f);
}

void SoundManager::SetNewSFXVolume(float newVol) { SFXvolume = newVol <= 0.03f ? 0 : newVol; }

void SoundManager::SetNewMusVolume(float newVol) {
  Musvolume = newVol;
  AudioSource* mus = musSource.Get();
  if (mus) mus->SetEnabled(newVol > 0.03f);
  if (newVol <= 0.03f) Musvolume = 0;
  if (mus) {
    mus->SetVolume(Musvolume * 0.5f);
    if (!mus->isPlaying() && mus->enabled()) mus->Play();
  }
}

}  // namespace qorm
