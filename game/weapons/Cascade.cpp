/*
 * Times a charge and breaks it up at the end. InitializeSplitter arms the timer, DetonationTimer
 * waits it out, and Detonate acts once: a charge that can split is replaced by fragments that are
 * armed the same way, while one that cannot sends a single request to the explosion manager. The
 * gun pointer must be set by then, or the object just disappears.
 */
#include "game/weapons/Cascade.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/maps/MapManager.h"
#include "game/weapons/ExplosionManager.h"
#include "game/weapons/Gun.h"

namespace qorm {

int Cascade::fragmentsMade = 0;

void Cascade::InitializeSplitter(bool, float _detTime) {
  // The spread of 5 percent either way keeps fragments from all going off together: 0.85 s becomes
  // 0.8075 to 0.8925 s.
  detonationTime = _detTime * Random::Range(0.95f, 1.05f);
  StopRoutine(timer_);
  timer_ = StartRoutine(DetonationTimer());
}

Routine Cascade::DetonationTimer() {
  co_await WaitSeconds(detonationTime);
  Detonate();
}

void Cascade::Detonate() {
  if (detonated_) return;
  detonated_ = true;
  Scene* s = gameObject()->scene();
  const glm::vec3 pos = transform().position();
  const glm::quat rot = transform().rotation();
  if (!canSplit && gun && ExplosionManager::instance)
    ExplosionManager::instance->ProcessNewExplosion(gun->radius, gun->force, gun->duration, pos, gun);
  s->Destroy(gameObject());
  if (!canSplit || !gun) return;
  if (GameObject* broken = gun->brokenPrefab.Get()) s->Instantiate(broken, pos, rot, nullptr);
  GameObject* frag = gun->splitExplosionPrefab.Get();
  if (!frag) return;
  GameObject* root = MapManager::MapRoot();
  std::vector<Collider*> earlier;
  earlier.reserve(static_cast<size_t>(splitAmount));
  for (int i = 0; i < splitAmount; ++i) {
    GameObject* copy = s->Instantiate(frag, pos, glm::quat(1, 0, 0, 0), root);
    ++fragmentsMade;
    Collider* c = copy->GetComponentInChildren<Collider>();
    if (c) {
      // Fragments start at the same point, so each new collider ignores the earlier ones, or
      // contacts would shove them apart; six fragments make 15 pairs.
      for (Collider* e : earlier) Physics::IgnoreCollision(c, e, true);
      earlier.push_back(c);
    }
    if (auto* rb = copy->GetComponent<Rigidbody>())
      rb->AddForce(glm::vec3(10 * Random::Range(-1.f, 1.f), 10 * Random::Range(-1.f, 1.f), 10 * Random::Range(-1.f, 1.f)),
                   ForceMode::VelocityChange);
    if (auto* cc = copy->GetComponent<Cascade>()) cc->InitializeSplitter(true, 0.85f);
  }
}

}  // namespace qorm
