/*
 * Animates a scale from zero up to a size taken from the gun, holds it, then shrinks it and
 * destroys the object. Firing again replaces the running animation.
 */
#include "game/weapons/BlackHole.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/time/Time.h"
#include "game/weapons/Gun.h"

namespace qorm {

void BlackHole::Awake() { transform().SetLocalScale(glm::vec3(0)); }

void BlackHole::Fire(Gun* _gun) {
  gun = _gun;
  StopAllRoutines();
  StartRoutine(Life());
}

Routine BlackHole::Life() {
  const float r = gun ? static_cast<float>(gun->radius) : 20.0f;
  const float d = gun ? static_cast<float>(gun->duration) : 100.0f;
  // Radius 40 gives a full scale of 1, reached in about a second at one unit per second.
  const float full = 0.5f * std::sqrt(r / 10);
  while (transform().localScale().x < full) {
    transform().SetLocalScale(transform().localScale() + glm::vec3(Time::deltaTime()));
    co_await NextFrame();
  }
  co_await WaitSeconds(d / 100);
  for (;;) {
    transform().SetLocalScale(transform().localScale() - glm::vec3(Time::deltaTime()));
    if (!(transform().localScale().x > 0)) break;
    co_await NextFrame();
  }
  gameObject()->scene()->Destroy(gameObject());
}

}  // namespace qorm
