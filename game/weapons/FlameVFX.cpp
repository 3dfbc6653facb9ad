/*
 * Counts up a burn timer each frame, fades the particle emission along with it, and destroys the
 * whole object half a second after the burn-out length.
 */
#include "game/weapons/FlameVFX.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"

namespace qorm {

void FlameVFX::SetUp(ParticleSystem* visual) {
  if (!vfx) vfx = visual;
}

void FlameVFX::Update() {
  const float previous = onFireTimer;
  onFireTimer += Time::deltaTime();
  if (onFireTimer - burnoutLength > 0.5f) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  if (ParticleSystem* ps = vfx.Get()) {
    // Works from the time before this frame's step: at 0.175 of 0.35 seconds the factor is 0.5.
    BurnOutMultiplier = std::clamp(1 - previous / burnoutLength, 0.0f, 1.0f);
    ps->rateOverTimeMultiplier = BurnOutMultiplier;
  }
}

}  // namespace qorm
