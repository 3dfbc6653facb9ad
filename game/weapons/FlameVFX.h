#pragma once
// A burning object's own flame: fades its emission out over the burn-out and then goes.
// The particle system's emission rate stands for the effect's "BurnOutMultiplier" property.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class ParticleSystem;

class FlameVFX : public Component {
  QORM_COMPONENT(FlameVFX)
 public:
  Ref<ParticleSystem> vfx;
  float burnoutLength = 0.35f;
  float onFireTimer = 0;
  float BurnOutMultiplier = 1;  // last value given to the effect

  void SetUp(ParticleSystem* visual);
  void Update() override;
};

}  // namespace qorm
