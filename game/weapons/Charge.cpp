/*
 * Arms a placed weapon and turns its end into an explosion. Initialize copies the gun's numbers
 * and FinalInit picks the trigger: a Cascade that takes over, the shared stopwatch, or contacts
 * alone. Timer and contacts all lead to Detonate, whose detonated_ flag lets just the first one
 * through. The preview sphere is separate and is reused once made.
 */
#include "game/weapons/Charge.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "game/structure/Layers.h"
#include "game/maps/MapManager.h"
#include "game/weapons/Breaker.h"
#include "game/weapons/Cascade.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/TimerClock.h"
#include "game/weapons/TimerController.h"
#include "game/weapons/Velcro.h"

namespace qorm {

int Charge::detonations = 0;

void Charge::Initialize(Gun* _gun) {
  gun = _gun;
  if (gun) {
    radius = gun->radius;
    force = gun->force;
    duration = gun->duration;
  }
  detonationTime = TimerController::Instance ? TimerController::Instance->Timer : 0;
  FinalInit();
}

void Charge::FinalInit() {
  if (!gun) return;
  switch (gun->type) {
    case Gun::WeaponType::Missile:
      if (auto* c = GetComponent<Cascade>()) {
        c->InitializeSplitter(true, 1);
        // Only this component goes, not the object: the Cascade now owns the timing, and a Charge
        // left beside it could set the weapon off a second time.
        gameObject()->scene()->Destroy(this);
        return;
      }
      break;
    case Gun::WeaponType::Velcro:
    case Gun::WeaponType::Lightning:
    case Gun::WeaponType::Blackhole:
      gameObject()->AddComponent<Velcro>();
      break;
    default: break;
  }
  if (!gun->affectedByTimer) return;
  TimerController* tc = TimerController::Instance;
  qorm::TimerClock* clock = tc ? tc->TimerClock.Get() : nullptr;
  if (!clock || !clock->IsOn()) {
    if (tc) tc->AddCharge(this);
    return;
  }
  // The stopwatch is already running, so only the rest is waited: set to 5 with the clock at 3
  // leaves 2 s, while a clock at 6 gives -1 and detonates at once.
  const float r = detonationTime - clock->timerSec;
  if (r <= 0) {
    Detonate();
    return;
  }
  detonationTime = r;
  StartTimer();
}

void Charge::StartTimer() {
  if (detonationTime < 0) return;
  // Dropping the running timer first means a repeated start restarts the wait instead of adding a
  // second one.
  StopAllRoutines();
  timer_ = StartRoutine(DetonationTimer());
}

void Charge::StopTimer() { StopAllRoutines(); }

Routine Charge::DetonationTimer() {
  co_await WaitSeconds(detonationTime);
  Detonate();
}

void Charge::OnCollisionEnter(const Collision& collision) {
  if (detonated_) return;
  // Contacts add up, because detonationForce is a budget that is never refilled here: from 25,
  // impulses of 10, 10 and 6 leave 15, 5 and -1, and the third sets it off. Exactly 0 does not.
  detonationForce -= glm::length(collision.impulse);
  if (detonationForce < 0) Detonate();
}

void Charge::Detonate() {
  if (detonated_) return;
  detonated_ = true;
  ++detonations;
  Scene* s = gameObject()->scene();
  if (gun && gun->affectedByTimer && TimerController::Instance) TimerController::Instance->RemoveCharge(this);
  glm::vec3 pos = transform().position();
  if (gun && gun->preoceduralExplosion) {
    if (ExplosionManager::instance) ExplosionManager::instance->ProcessNewExplosion(radius, force, duration, pos, gun);
  } else {
    if (gun && gun->type == Gun::WeaponType::Lightning) {
      glm::quat r = transform().rotation();
      GetGunHitPoint(gun, pos, r);
    }
    GameObject* root = MapManager::MapRoot();
    // This direct path does not enter the breaker in the manager's list, so later requests cannot
    // merge with it.
    GameObject* go = s->CreateObject("Breaker", root);
    go->transform().SetPosition(pos);
    auto* b = go->AddComponent<Breaker>();
    b->SetGun(gun);
    b->Fire();
  }
  s->Destroy(gameObject());
}

bool Charge::GetGunHitPoint(const Gun* g, glm::vec3& spawnpos, glm::quat&) const {
  if (!g || g->type != Gun::WeaponType::Lightning) return true;
  const uint32_t mask = ~(1u << Layers::kAimSkip);
  // The ray starts 100 above the charge and runs 200 down, so it finds a surface up to 100 below.
  // On a miss spawnpos is left alone, and Detonate then keeps the charge's own position.
  auto hit = Physics::Raycast(transform().position() + glm::vec3(0, 100, 0), glm::vec3(0, -1, 0), 200, mask);
  if (!hit) return false;
  spawnpos = hit->point;
  return true;
}

void Charge::PreviewExpl(bool preview) {
  if (preview)
    VisualizeRadius();
  else
    DisableVisualizationRadius();
}

void Charge::VisualizeRadius() {
  const float r = static_cast<float>(radius);
  if (!visualizer) {
    GameObject* go = gameObject()->scene()->CreateObject("Radius preview");
    go->transform().SetPosition(transform().position());
    go->transform().SetLocalScale(glm::vec3(r));
    go->transform().SetParent(&transform(), true);
    auto mat = Material::Create("Radius preview", {1.0f, 0.35f, 0.2f, 0.25f});
    mat->blend = BlendMode::Transparent;
    go->AddComponent<MeshRenderer>(Mesh::Sphere(0.5f, 20, 12), mat)->castShadows = false;
    visualizer = go;
    return;
  }
  GameObject* v = visualizer.Get();
  const float own = transform().lossyScale().x;
  // Dividing by the parent's scale keeps the world size: 6 under a scale of 2 becomes a local 3. A
  // nearly zero parent scale keeps the last size.
  if (own > 0.05f) v->transform().SetLocalScale(glm::vec3(r / own));
  v->SetActive(true);
}

void Charge::DisableVisualizationRadius() {
  if (GameObject* v = visualizer.Get()) v->SetActive(false);
}

}  // namespace qorm
