/*
 * Pushes bodies out of, or with a negative force into, a sphere that grows from 0.1 to full size.
 * One InitializeExplosion overload must follow Awake to set size, force, duration and reserve;
 * FinalInit then adds the waking sphere. Trigger events keep the list of bodies, and FixedUpdate
 * grows the sphere and has PushObjects spend the reserve until that or the time runs out.
 */
#include "game/weapons/Explosion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "game/structure/Layers.h"
#include "game/structure/ExplosionRigid.h"
#include "game/weapons/Barrel.h"
#include "game/weapons/Gun.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

int Explosion::pushesThisStep = 0;

void Awaker::Awake() {
  if (!collider) {
    if (auto* existing = GetComponent<SphereCollider>()) {
      collider = existing;
    } else {
      auto* sc = gameObject()->AddComponent<SphereCollider>();
      sc->SetIsTrigger(true);
      collider = sc;
    }
  }
}

void Awaker::SetRadius(float r) {
  // The radius may be set before Awake has found or made the collider, so it is fetched here if
  // needed.
  if (!collider) Awake();
  if (SphereCollider* sc = collider.Get()) sc->SetRadius(r);
}

void Awaker::OnTriggerEnter(Collider& other) {
  if (auto* er = BodyOwner(other)->GetComponent<ExplosionRigid>()) er->TryAwake();
}

void Explosion::Awake() {
  SphereCollider* sc = GetComponent<SphereCollider>();
  if (!sc) {
    sc = gameObject()->AddComponent<SphereCollider>();
    sc->SetIsTrigger(true);
  }
  collider = sc;
  sc->SetRadius(0.1f);
  // The lifetime counts from here, not from InitializeExplosion.
  startTime = Time::time();
  _objects.reserve(64);
}

void Explosion::InitializeExplosion(float rad, float f, float _duration) {
  maxForce = f;
  maxRadius = rad;
  duration = _duration;
  maxRadTime = 0.18f * _duration + 0.06f;
  // The reserve is the total push that can be handed out: force 100 for 0.5 s gives 100 * 20 * 0.5
  // * 10 = 10000.
  potentialForce = std::fabs(f) * 20 * _duration * 10;
  FinalInit();
}

void Explosion::InitializeExplosion(const Gun& gun) {
  maxForce = static_cast<float>(gun.force);
  maxRadius = gun.radiusUnits() + 0.1f;
  duration = gun.durationSeconds();
  maxRadTime = 0.15f * gun.durationSeconds() + 0.09f;
  // The reserve is figured from the stored duration, not seconds.
  potentialForce = static_cast<float>(gun.force) * 15 * static_cast<float>(gun.duration) / 10;
  FinalInit();
}

void Explosion::InitializeExplosion(float rad) {
  maxForce = 8 * rad + 55;
  maxRadius = rad;
  duration = 0.4f;
  maxRadTime = 0.14f;
  potentialForce = 15 * maxForce;
  FinalInit();
}

void Explosion::FinalInit() {
  Scene* s = gameObject()->scene();
  GameObject* go = s->CreateObject("Awaker");
  go->transform().SetPosition(transform().position() + glm::vec3(0, maxRadius / 3 + 0.25f, 0));
  go->transform().SetParent(&transform(), true);
  auto* a = go->AddComponent<Awaker>();
  awaker = a;
  // The waking sphere encloses the whole push sphere although its centre is raised: for a radius
  // of 3 it sits 1.25 higher, and 1.25 + 3 is within its 4.75. Changing one of the two formulas
  // can break this.
  a->SetRadius(1.5f * maxRadius + 0.25f);
}

void Explosion::FixedUpdate() {
  const float e = Time::time() - startTime;
  if (e >= duration || potentialForce <= 1) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  const float p = e / maxRadTime;
  if (!reactivated && p >= 1) StartRoutine(ReactivateCollider());
  radius = std::clamp(p, 0.0f, 1.0f) * (maxRadius - 0.1f) + 0.1f;
  // The push per step scales with the step length: maxForce 60 at a 0.02 s step gives 100 * 0.02 *
  // 1.25 = 2.5.
  force = (maxForce + 40) * Time::fixedDeltaTime() * 5 * 0.25f;
  if (SphereCollider* sc = collider.Get()) sc->SetRadius(radius);
  PushObjects();
}

void Explosion::PushObjects() {
  const float k = std::pow(Time::timeScale() + 0.2f, 0.66f);
  // The lift weakens in slow motion, from about 0.62 at normal speed. An inward pull gets none.
  const float u = maxForce < 0 ? 0 : 0.55f * k;
  const glm::vec3 centre = transform().position();
  const float f = std::clamp(force, -1500.0f, 1500.0f);
  size_t i = 0;
  while (i < _objects.size()) {
    Rigidbody* rb = _objects[i].body.Get();
    if (!_objects[i].object || !rb) {
      // Erasing moves the next entry into slot i, so i must not advance here.
      _objects.erase(_objects.begin() + static_cast<long>(i));
      continue;
    }
    // Each push costs its full strength whatever the distance, so at 2.5 a reserve of 750 covers
    // about 300 pushes. When it runs out, bodies that entered last go without.
    potentialForce -= std::fabs(f);
    rb->AddExplosionForce(f, centre, radius, u, ForceMode::VelocityChange);
    ++pushesThisStep;
    if (potentialForce <= 1) break;
    ++i;
  }
}

void Explosion::OnTriggerEnter(Collider& other) {
  GameObject* body = BodyOwner(other);
  if (auto* er = body->GetComponent<ExplosionRigid>()) {
    if (er->Proceed()) {
      Rigidbody* rb = other.attachedRigidbody();
      if (!rb) rb = body->GetComponent<Rigidbody>();
      _objects.push_back({body, rb});
    }
  } else if (auto* barrel = body->GetComponent<Barrel>()) {
    barrel->BreakApart();
  }
}

void Explosion::OnTriggerExit(Collider& other) {
  Rigidbody* rb = other.attachedRigidbody();
  if (!rb) return;
  GameObject* body = rb->gameObject();
  // Bodies on the ground layer stay listed after leaving the sphere.
  if (body->layer == Layers::kGround) return;
  for (size_t i = 0; i < _objects.size(); ++i)
    if (_objects[i].object == body) {
      _objects.erase(_objects.begin() + static_cast<long>(i));
      return;
    }
}

Routine Explosion::ReactivateCollider() {
  reactivated = true;
  if (SphereCollider* sc = collider.Get()) sc->SetEnabled(false);
  co_await NextFixedStep();
  co_await EndOfFrame();
  // The collider is fetched afresh, since it may have gone during the waits.
  if (SphereCollider* sc = collider.Get()) sc->SetEnabled(true);
}

}  // namespace qorm
