#pragma once
// An effect sound that asks the sound manager for its share of the mix: a sound of the same kind
// that started a moment ago at almost the same spot absorbs it, nearby ones are turned down for
// it, and a sound left too quiet never plays.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class AudioSource;
class AudioClip;

class VolumeController : public Component {
  QORM_COMPONENT(VolumeController)
 public:
  uint8_t explosionsIncluded = 1;
  uint8_t type = 0;
  Ref<AudioSource> AS;
  std::vector<std::shared_ptr<AudioClip>> randomClips;
  glm::vec3 position{0};
  float stTime = 0;
  float duration = 0;
  float lastMult = 0.5f;
  float lv = 0;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Initialize();
  void Add(float addit);
  void Repos(const glm::vec3& newpos);
  float Weight() const;
  float Radius() const;
  float TimePlayed() const;
  void RemoveMe();
  void SetVolume(float vol);
  void SetState(bool state);
  float volume() const;

 private:
  bool listed_ = false;
  friend class SoundManager;
};

}  // namespace qorm
