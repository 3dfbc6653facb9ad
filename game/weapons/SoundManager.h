#pragma once
// Effect and music volumes, the block-break sounds (thinned to every other one) and the mixing
// rule every effect sound goes through.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AudioSource;
class VolumeController;

class SoundManager : public Component {
  QORM_COMPONENT(SoundManager)
 public:
  static SoundManager* instance;

  std::vector<Ref<VolumeController>> fxSounds;
  Ref<GameObject> glassBreakPrefab, stoneBreakPrefab, metalBreakPrefab, woodBreakPrefab;
  Ref<AudioSource> musSource;
  float SFXvolume = 0.35f;
  float Musvolume = 0.1f;
  bool playSound = false;
  int breakSoundsPlayed = 0;

  // Mixing counters (scenarios, tests, benchmarks).
  int soundsApproved = 0, soundsAbsorbed = 0, soundsDropped = 0;
  int peakPlaying = 0;
  int peakPlayingOfKind[4] = {0, 0, 0, 0};  // kinds 0 (explosions) to 3
  int peakLoud = 0;                          // most loud explosion sounds at once

  ~SoundManager() override;
  void Awake() override;

  void PlayGlassBreakSound(const glm::vec3& pos) { PlayBreak(glassBreakPrefab, pos); }
  void PlayStoneBreakSound(const glm::vec3& pos) { PlayBreak(stoneBreakPrefab, pos); }
  void PlayMetalBreakSound(const glm::vec3& pos) { PlayBreak(metalBreakPrefab, pos); }
  void PlayWoodBreakSound(const glm::vec3& pos) { PlayBreak(woodBreakPrefab, pos); }
  void SetNewSFXVolume(float newVol);
  void SetNewMusVolume(float newVol);

  float SoundApprove(VolumeController* vol);
  void RemoveFXSound(VolumeController* vol);
  void ClearSounds();
  // Listed effect sounds still alive (each one is playing or about to).
  int PlayingCount(int kind = -1) const;
  // Listed sounds still at half their full volume or more (what the ear picks out).
  int LoudCount(int kind = -1) const;

 private:
  void PlayBreak(const Ref<GameObject>& prefab, const glm::vec3& pos);
};

}  // namespace qorm
