/*
 * Runs one explosion from trigger to blast. SetGun or SetStats must come before Fire, whose
 * routine shows the visual, waits for physics, spawns a separate Explosion object and removes the
 * breaker. While the trigger sphere exists, bodies entering it are told about the blast.
 * StopExplosion cuts the sequence short at whatever point it has reached.
 */
#include "game/weapons/Breaker.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"
#include "game/maps/MapManager.h"
#include "game/player/PlayerController.h"
#include "game/structure/ExplosionRigid.h"
#include "game/weapons/BlackHole.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/ExplosionVisualization.h"
#include "game/weapons/Gun.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

int Breaker::fired = 0;

void Breaker::Awake() {
  // A collider that is already assigned or present is kept as it is; only a newly added sphere is
  // made a trigger with a small starting radius.
  if (!collider) {
    SphereCollider* sc = GetComponent<SphereCollider>();
    if (!sc) {
      sc = gameObject()->AddComponent<SphereCollider>();
      sc->SetIsTrigger(true);
      sc->SetRadius(0.1f);
    }
    collider = sc;
  }
}

void Breaker::SetGun(Gun* _gun) {
  gun = _gun;
  if (!gun) return;
  radius = gun->radius;
  // The black hole's force is negated, so 100 becomes -100; the particle scaling in Dissolve,
  // which needs at least 1, then does not apply.
  force = gun->type == Gun::WeaponType::Blackhole ? -gun->force : gun->force;
  duration = gun->duration;
  if (SphereCollider* sc = collider.Get()) sc->SetRadius(Gun::Units(radius));
}

void Breaker::SetStats(int rad, int _force, int _duration) {
  radius = rad;
  force = _force;
  duration = _duration;
  if (SphereCollider* sc = collider.Get()) sc->SetRadius(Gun::Units(radius));
}

void Breaker::Fire() {
  // StopExplosion measures the age from here to choose between an instant and a delayed removal.
  startTime = Time::time();
  ++fired;
  dissolve_ = StartRoutine(Dissolve());
}

float Breaker::TimeExist() const { return Time::time() - startTime; }

void Breaker::OnTriggerEnter(Collider& other) {
  GameObject* body = BodyOwner(other);
  // ExplosionRigid is tested first, so a body with both components only proceeds as a structure
  // and the player is not thrown.
  if (auto* er = body->GetComponent<ExplosionRigid>()) {
    er->Proceed();
  } else if (body->GetComponent<PhysicsPlayerController>()) {
    if (PlayerController* pc = PlayerController::instance)
      pc->StartExploding(transform().position(), static_cast<float>(force), Gun::Units(radius));
  }
}

namespace {
// The template's own particle look, scaled to the explosion.
void ScaleParticleVisual(GameObject* copy, int radius, int duration) {
  auto* ps = copy->GetComponent<ParticleSystem>();
  const float r = Gun::Units(radius);
  // The floor keeps the division by sqrt(dur) below finite when the duration is 0.
  const float dur = std::max(0.01f, Gun::Seconds(duration));
  if (copy->transform().childCount() >= 2)
    if (auto* flash = copy->transform().GetChild(1)->gameObject()->GetComponent<ParticleSystem>()) {
      // Radius 30 gives a flash size of 7.8.
      flash->startSize = MinMax(static_cast<float>(radius) * 2.6f / 10);
      flash->Emit(1);
    }
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetime = Curve::Linear(1, 0.5f);
  ps->sizeOverLifetimeMultiplier = std::sqrt(r) * 1.1f;
  // Lifetime times start speed comes to 0.7 * r whatever the duration, so a longer blast moves
  // slower but is scaled to the same reach.
  ps->startLifetime = MinMax(std::sqrt(r) * 0.1f * std::sqrt(dur));
  ps->startSpeed = MinMax(std::sqrt(r) * 7 / std::sqrt(dur));
  // The count grows with r to the power 1.5: 4 units give 4 * 2 * 2.25 = 18 particles.
  ps->Emit(static_cast<int>(r * std::sqrt(r) * 2.25f));
}
}  // namespace

Routine Breaker::Dissolve() {
  Scene* s = gameObject()->scene();
  GameObject* root = MapManager::MapRoot();
  if (gun) {
    if (GameObject* prefab = gun->explosionPrefab.Get()) {
      GameObject* copy = s->Instantiate(prefab, transform().position(), glm::quat(1, 0, 0, 0), root);
      visual = copy;
      // The first matching component decides how the copy is driven, so the order of these tests
      // matters when a prefab carries several.
      if (gun->type == Gun::WeaponType::Blackhole && copy->GetComponent<BlackHole>()) {
        copy->GetComponent<BlackHole>()->Fire(gun);
      } else if (auto* ev = copy->GetComponent<ExplosionVisualization>()) {
        // A duration of 100, one second, shows for 0.2 + 0.5 = 0.7 seconds.
        ev->SetExplosion(Gun::Units(radius), Gun::Seconds(duration) * 0.2f + 0.5f);
      } else if (copy->GetComponent<ParticleSystem>()) {
        if (force >= 1) ScaleParticleVisual(copy, radius, duration);
      } else if (copy->GetComponent<LineRenderer>()) {
        s->Destroy(copy, 0.13f);
      }
    }
  } else {
    Log::Info("gun is null ", gameObject()->name);
  }
  // The visual is already up during these waits, and the trigger sphere is still there for physics
  // steps to report overlaps to OnTriggerEnter.
  co_await NextFixedStep();
  co_await EndOfFrame();
  co_await NextFixedStep();
  // The blast gets its own object under the map root, so destroying the breaker does not take it
  // along.
  GameObject* go = s->CreateObject("Explosion", root);
  go->transform().SetPosition(transform().position());
  auto* ex = go->AddComponent<Explosion>();
  explosionPhys = ex;
  // Zero force means no explicit stats: the gun's own values are used, or the radius alone without
  // a gun.
  if (force != 0)
    ex->InitializeExplosion(Gun::Units(radius), static_cast<float>(force), Gun::Seconds(duration));
  else if (gun)
    ex->InitializeExplosion(*gun);
  else
    ex->InitializeExplosion(Gun::Units(radius));
  if (SphereCollider* sc = collider.Get()) s->Destroy(sc);
  s->Destroy(gameObject());
  if (ExplosionManager* m = ExplosionManager::instance) {
    for (size_t i = 0; i < m->breakers.size(); ++i)
      if (m->breakers[i].Get() == this) {
        // Erasing shifts the later entries, so the loop ends right after it.
        m->breakers.erase(m->breakers.begin() + static_cast<long>(i));
        break;
      }
  }
}

void Breaker::StopExplosion() {
  Scene* s = gameObject()->scene();
  if (Explosion* ex = explosionPhys.Get()) s->Destroy(ex);
  const float e = Time::time() - startTime;
  if (GameObject* v = visual.Get())
    if (auto* ev = v->GetComponent<ExplosionVisualization>()) ev->ShutDown(e < 0.1f);
  // Stopping the routine during its waits keeps it from spawning an Explosion afterwards.
  StopRoutine(dissolve_);
  // A breaker younger than 0.1 seconds goes at once; an older one lingers for another 0.1.
  s->Destroy(gameObject(), e < 0.1f ? 0.0f : 0.1f);
}

}  // namespace qorm
