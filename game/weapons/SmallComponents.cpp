/*
 * Implements three small components that break or remove objects: a trigger that breaks up a
 * Destructable entering it, a delayed destroy set at start, and a dissolver that shrinks its
 * object every frame until it is small enough to destroy.
 */
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "game/structure/Layers.h"
#include "game/structure/Destructable.h"
#include "game/weapons/DelayDestroy.h"
#include "game/weapons/LongBreaker.h"
#include "game/weapons/SimpleDissolver.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

void LongBreaker::OnTriggerEnter(Collider& other) {
  GameObject* body = BodyOwner(other);
  if (auto* d = body->GetComponent<Destructable>()) d->BreakApart();
}

void DelayDestroy::Start() { gameObject()->scene()->Destroy(gameObject(), destroyDelay); }

void SimpleDissolver::Dissolve(float spd) {
  speed = spd;
  // Two routines running together would shrink the object twice per frame.
  StopRoutine(routine_);
  routine_ = StartRoutine(DissolveRoutine());
}

namespace {
void SetLayerRecursive(GameObject* go, int layer) {
  go->layer = layer;
  for (Transform* c : go->transform().children()) SetLayerRecursive(c->gameObject(), layer);
}
}  // namespace

Routine SimpleDissolver::DissolveRoutine() {
  SetLayerRecursive(gameObject(), Layers::kIgnore);
  speed *= Random::Range(0.8f, 1.3f);
  // At speed 0.2 or more an object whose x scale is 7 or less goes on the first pass.
  const float vanish = speed < 0.2f ? 0.05f : 7.0f;
  for (;;) {
    Transform& t = transform();
    const glm::vec3 s = t.localScale();
    if (!(s.x > vanish)) {
      gameObject()->scene()->Destroy(gameObject());
      co_return;
    }
    // At speed 1 this takes off 50 per second, so scale 57 reaches 7 in one second.
    const float d = Time::deltaTime() * 50 * speed;
    t.SetLocalScale(s - glm::vec3(d));
    co_await NextFrame();
  }
}

}  // namespace qorm
