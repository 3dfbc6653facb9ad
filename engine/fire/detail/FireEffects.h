#pragma once
// The particle and sound set-up of a fire, and the component that lets detached effects burn on
// by themselves and clean up.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {
class ParticleSystem;
class AudioSource;
namespace fire {

// Flames (orange tongues going red, blended so they read on a bright sky), their core
// (additive yellow glow), embers (small bright sparks) and smoke (dark, widening as it rises),
// sized for a body of half-size `half`.
void SetupFlames(ParticleSystem& ps, const glm::vec3& half);
void SetupFlameCore(ParticleSystem& ps, const glm::vec3& half);
void SetupEmbers(ParticleSystem& ps, const glm::vec3& half);
void SetupSmoke(ParticleSystem& ps, const glm::vec3& half, float opacity);

// On the root of fire effects that no body drives any more: keeps the flames going for `hold`
// seconds, fades emission and sound over `fade` seconds, then destroys its object once the
// last particle is gone (or after `fade` + 5 s at the latest).
class FireFade : public Component {
  QORM_COMPONENT(FireFade)
 public:
  float hold = 0.0f;
  float fade = 1.0f;

  void Start() override;
  void Update() override;

 private:
  static constexpr int kMaxSystems = 4;
  float age_ = 0.0f;
  float startVolume_ = 0.0f;
  Ref<AudioSource> audio_;
  // The particle systems of the tree and their emission rates when the fade began.
  Ref<ParticleSystem> systems_[kMaxSystems];
  float startRates_[kMaxSystems] = {0, 0, 0, 0};
};

}  // namespace fire
}  // namespace qorm
