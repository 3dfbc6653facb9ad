/*
 * Answers weapon hits on a block or a piece and runs its fire from ignition to burnt-out. Start
 * fills the reaction chain that Proceed walks, and with the chain still empty Proceed returns
 * false. Fire begins through SetOnFire or through the flame trigger's listener; both start the
 * Burning routine, which sheds joints, counts the body and finally removes its Flammable.
 * setupFlammable marks the fire setup as done, and burnt marks the body as counted.
 */
#include "game/structure/ExplosionRigid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/fire/Flammable.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/structure/Connector.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"
#include "game/structure/Destructable.h"
#include "game/structure/MaterialType.h"

namespace qorm {

namespace {
int Resolution() { return DebriManager::instance ? DebriManager::instance->destructionResolution : 3; }
}

void ExplosionRigid::Start() {
  explosionProceed.clear();
  explosionAwake = false;
  debri = GetComponent<Debri>();
  destructable = GetComponent<Destructable>();
  connector = GetComponent<Connector>();
  // A body with both components is treated as a piece, since Debri is tested first. With a
  // Connector as well, the chain is Debri, Connector: the first Proceed ends on the connector and
  // returns false, later ones return true because that entry has gone.
  if (debri) {
    explosionProceed.push_back(Reaction::Debri);
    explosionAwake = true;
  } else if (destructable) {
    explosionProceed.push_back(Reaction::Destructable);
  }
  if (connector) explosionProceed.push_back(Reaction::Connector);
  ready_ = true;
  if (burnable && !setupFlammable) SetupFlamable();
}

bool ExplosionRigid::Proceed() {
  if (explosionProceed.empty()) return false;
  // A reaction may remove itself from the chain: walk a copy.
  const std::vector<Reaction> chain = explosionProceed;
  bool result = false;
  for (Reaction r : chain) {
    switch (r) {
      case Reaction::Destructable: result = ProceedDestructable(); break;
      case Reaction::Debri: result = ProceedDebri(); break;
      case Reaction::Connector: result = ProceedConnector(); break;
    }
  }
  return result;
}

void ExplosionRigid::TryAwake() {
  if (explosionAwake) AwakeRB();
}

bool ExplosionRigid::ProceedDestructable() {
  if (Destructable* d = destructable.Get()) d->BreakApart();
  return false;
}

bool ExplosionRigid::ProceedDebri() {
  if (burnable) SetOnFire(0, true);
  if (Debri* d = debri.Get()) d->Unfreeze();
  return true;
}

bool ExplosionRigid::ProceedConnector() {
  explosionProceed.erase(std::remove(explosionProceed.begin(), explosionProceed.end(), Reaction::Connector),
                         explosionProceed.end());
  if (Connector* c = connector.Get()) c->EaseJoints();
  return false;
}

void ExplosionRigid::AwakeRB() {
  // The shrink compounds with each call: two calls leave 0.97 * 0.97, about 0.94 of the starting
  // scale.
  transform().SetLocalScale(transform().localScale() * 0.97f);
  if (Debri* d = debri.Get()) d->Unfreeze();
}

void ExplosionRigid::SetBurnable() {
  burnable = true;
  if (!setupFlammable) SetupFlamable();
}

// Test setupFlammable before calling: a second run would add another FlameTrigger and listener.
void ExplosionRigid::SetupFlamable() {
  GameObject* go = gameObject();
  Flammable* f = go->GetComponent<Flammable>();
  if (!f) f = go->AddComponent<Flammable>();
  flammable = f;
  f->materialAnimation = FireSettings::shaderAnimation;
  f->fireCrawlSpeed = 0.8f;
  f->ignitionTime = 0.3f;
  // At resolution 3, v starts as 8 / 8 = 1, which puts burnOutStart between 1.8 and 2.475. A
  // piece's 0.27 shortens that to about 0.49 to 0.67, before the two 1.5 factors.
  float v = 8.0f / static_cast<float>(Resolution() + 5);
  if (GetComponent<Debri>()) v *= 0.27f;
  if (!f->materialAnimation) v *= 1.5f;
  if (FireSettings::effectMultiplier == 0) v *= 1.5f;
  f->burnOutStart = Random::Range(0.8f, 1.1f) * v * 2.25f;
  f->burnOutLength = v * 1.75f * Random::Range(0.8f, 1.1f);
  // Looks and volume come from the body's material.
  MaterialType* mat = nullptr;
  if (auto* d = GetComponent<Debri>()) mat = d->materialType;
  if (auto* b = GetComponent<Destructable>()) mat = b->materialType;
  if (mat) {
    f->burningAnimatedMaterial = mat->flammable_BurningMat_Animated;
    f->burningMaterial = mat->fire_Burning;
    f->burntMaterial = mat->fire_Burnt;
  }
  float volume = Prefs::Current() ? Prefs::GetFloat("FXV", 0.15f) : 0.15f;
  // Pieces get quieter as resolution rises: at 3 the factor is (1/4)^0.83, about 0.32, so 0.15
  // becomes about 0.047.
  if (GetComponent<Debri>()) volume *= std::pow(1.0f / static_cast<float>(Resolution() + 1), 0.83f);
  f->soundVolume = volume;
  if (!flameCollider) {
    BoxCollider* box = go->GetComponent<BoxCollider>();
    if (!box) {
      box = go->AddComponent<BoxCollider>();
      box->SetIsTrigger(true);
      if (auto* r = go->GetComponent<MeshRenderer>(); r && r->mesh) {
        box->SetCenter(r->mesh->bounds().center);
        box->SetSize(r->mesh->bounds().size());
      }
    }
    flameCollider = box;
    f->flameColliders.emplace_back(box);
  }
  auto* trigger = go->AddComponent<FlameTrigger>();
  trigger->delay = 0;
  // The listener holds a Ref instead of a raw this, so a call after the component is gone finds
  // null and does nothing.
  trigger->listeners.push_back([self = Ref<ExplosionRigid>(this)] {
    if (ExplosionRigid* r = self.Get()) r->BurnStart();
  });
  f->smokeOpacity = 0.27f;
  setupFlammable = true;
}

void ExplosionRigid::SetOnFire(float startState, bool setOnFire) {
  if (!setupFlammable) SetupFlamable();
  Flammable* f = flammable.Get();
  if (!f) {
    Log::Error("Null flam, setup:", setupFlammable ? "True" : "False", " (", gameObject()->name, ")");
    return;
  }
  // A body already alight is left alone, so a repeated call neither resets its fire nor starts
  // another Burning.
  if (f->onFire()) return;
  if (setOnFire) {
    f->IgniteFromCenter();
    StartRoutine(Burning());
  }
  // startState is a share of burnOutStart: 0.5 with burnOutStart 2 sets both values to 1. Zero
  // leaves them as they are.
  if (startState != 0) {
    f->timeOnFire = f->fireSpread = f->burnOutStart * startState;
    f->RefreshShaders();
  }
}

void ExplosionRigid::BurnStart() { StartRoutine(Burning()); }

void ExplosionRigid::CountBurnt() {
  // Burning can reach this twice for one body, in its loop and again after it; the flag lets only
  // the first call count.
  if (burnt) return;
  burnt = true;
  if (DebriManager* m = DebriManager::instance) GetComponent<Debri>() ? m->NewBurntDebri() : m->NewBurntBlock();
}

Routine ExplosionRigid::Burning() {
  if (!flammable) co_return;
  auto firstJoint = [this]() -> FixedJoint* { return GetComponent<FixedJoint>(); };
  while (Flammable* f = flammable.Get()) {
    if (!f->onFire()) break;
    co_await WaitSeconds(1.0f);
    // The Flammable may have been destroyed during the wait, so the pointer is fetched again.
    f = flammable.Get();
    if (!f) co_return;
    if (FixedJoint* j = firstJoint()) {
      const int r = Random::Range(0, 100);
      // The chance grows with the burn: at BurnState 0.5 the limit is 22.5, so draws of 0 to 22
      // cut one joint this second.
      if (f->BurnState() * 45 > static_cast<float>(r)) gameObject()->scene()->DestroyImmediate(j);
    }
    if (f->burntOut()) {
      CountBurnt();
      if (FixedJoint* j = firstJoint()) gameObject()->scene()->DestroyImmediate(j);
      break;
    }
  }
  Flammable* f = flammable.Get();
  // A block whose fire stopped early keeps its Flammable and stays burnable; a burnt-out one
  // passes the burnt look on to its debris.
  if (Destructable* d = destructable.Get(); d && !debri) {
    if (f && f->burntOut()) {
      CountBurnt();
      burnable = false;
      d->ResetDebrisMaterial(FireSettings::BurntWoodMaterial());
      gameObject()->scene()->Destroy(f);
      flammable.Reset();
    }
    co_return;
  }
  if (debri) {
    co_await NextFrame();
    if (!flammable || !debri) co_return;
    CountBurnt();
    burnable = false;
    co_await WaitSeconds(0.5f);
    if (Flammable* ff = flammable.Get()) gameObject()->scene()->Destroy(ff);
    flammable.Reset();
  }
}

}  // namespace qorm
