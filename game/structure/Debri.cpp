/*
 * Carries a fracture piece from template to removal. PreInitialize fits out the template's pieces
 * with a collider, a body and a connector; Initialize brings a piece to life and asks DebriManager
 * for a place. From there it can be frozen, woken, dissolved or removed at once. listID records
 * whether the manager granted a place, with -1 for none, and decides whether leaving has to be
 * reported back.
 */
#include "game/structure/Debri.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/flow/GameManager.h"
#include "game/structure/Connector.h"
#include "game/structure/DebriManager.h"
#include "game/structure/MaterialType.h"

namespace qorm {

void Debri::PreInitialize() {
  GameObject* go = gameObject();
  connector = go->GetComponent<Connector>() ? go->GetComponent<Connector>() : go->AddComponent<Connector>();
  if (sphereColliders) {
    // The piece carries one collider kind, so the other kind is removed before mycollider is set.
    if (auto* mc = go->GetComponent<MeshCollider>()) go->scene()->DestroyImmediate(mc);
    auto* sc = go->GetComponent<SphereCollider>();
    if (!sc) {
      sc = go->AddComponent<SphereCollider>();
      // Fitted to the piece's mesh, then shrunk a little.
      if (auto* r = go->GetComponent<MeshRenderer>(); r && r->mesh) {
        const Bounds& b = r->mesh->bounds();
        sc->SetCenter(b.center);
        sc->SetRadius(std::max({b.extents.x, b.extents.y, b.extents.z}));
      }
      sc->SetRadius(sc->radius() * 0.88f);
    }
    mycollider = sc;
  } else {
    if (auto* sc = go->GetComponent<SphereCollider>()) go->scene()->DestroyImmediate(sc);
    auto* mc = go->GetComponent<MeshCollider>();
    if (!mc) {
      mc = go->AddComponent<MeshCollider>();
      mc->convex = true;
    }
    mycollider = mc;
  }
  mycollider->SetEnabled(true);
  mycollider->SetRollingFriction(0.1f);  // rounded pieces stop rolling, so heaps can sleep
  auto* rb = go->GetComponent<Rigidbody>();
  if (!rb) {
    rb = go->AddComponent<Rigidbody>();
    const int res = DebriManager::instance ? DebriManager::instance->destructionResolution : 3;
    // More pieces per block means lighter ones: resolution 3 gives about 3.17. A body that already
    // exists keeps its mass.
    rb->SetMass(9.5f / static_cast<float>(res));
  }
  myrigidbody = rb;
  if (DebriManager::instance && DebriManager::instance->interpolate) rb->interpolate = true;
  if (sphereColliders) {
    rb->SetAngularDrag(3.25f);
    rb->SetDrag(1.0f);
  } else {
    rb->SetAngularDrag(0.5f);
    rb->SetDrag(0.25f);
  }
  rb->SetSolverIterations(4);
  // The shrink leaves a small gap between neighbouring pieces. It multiplies the current scale, so
  // preparing a piece twice would shrink it twice.
  transform().SetLocalScale(transform().localScale() * 0.96f);
}

void Debri::SetMassMultiplier(MaterialType* mat) {
  materialType = mat;
  // Multiplies the present mass, so this belongs once per piece.
  if (Rigidbody* rb = myrigidbody.Get(); rb && mat) rb->SetMass(rb->mass() * mat->massMultiplier);
}

void Debri::SetupMaterials(std::shared_ptr<Material> outer, std::shared_ptr<Material> inner) {
  if (auto* r = GetComponent<MeshRenderer>()) r->materials = {std::move(outer), std::move(inner)};
}

void Debri::SetupMaterials(std::shared_ptr<Material> mat) {
  if (auto* r = GetComponent<MeshRenderer>()) r->materials = {std::move(mat)};
}

void Debri::Initialize() {
  // The range yields 0 to 9, so four pieces in ten try to join their neighbours and the rest start
  // loose.
  if (Random::Range(0, 10) <= 3 && connector)
    connector->ConnectToNeighbors(true, materialType ? materialType->connectionMultiplier : 1.0f);
  // The old value of activated is passed on before it is set, so that the manager tracks a piece
  // just on its first activation.
  listID = DebriManager::instance ? DebriManager::instance->DebriApprove(this, activated) : -1;
  activated = true;
  if (GameManager::Interpolate && myrigidbody) myrigidbody->interpolate = true;
  ActivateDebri();
}

void Debri::ActivateDebri() {
  if (mycollider) mycollider->SetEnabled(true);
}

void Debri::Freeze() {
  frozen = true;
  if (myrigidbody) myrigidbody->SetIsKinematic(true);
  // The piece gives up its place among the active ones but stays tracked; the freezer pass adds it
  // to the frozen list itself.
  if (listID != -1 && DebriManager::instance) DebriManager::instance->DeactivateDebri(this);
}

void Debri::Unfreeze() {
  if (!frozen) return;
  frozen = false;
  DebriManager* m = DebriManager::instance;
  // Waking needs a new place under the limit, and activated is true by now for an initialised
  // piece, so it is not tracked a second time.
  listID = m ? m->DebriApprove(this, activated) : -1;
  if (m) m->RemoveFromForzen(this);
  if (myrigidbody) myrigidbody->SetIsKinematic(false);
  // A woken piece the limit refused falls through the world.
  if (listID == -1 && mycollider) mycollider->SetEnabled(false);
}

void Debri::Dissolve() {
  if (dissolving_) return;
  // A caller that has already cleared listID keeps its lists untouched by this step.
  if (listID != -1 && DebriManager::instance) DebriManager::instance->RemoveDebri(this);
  if (mycollider) mycollider->SetEnabled(false);
  // Routines need an active object, so an inactive piece is destroyed without the shrinking.
  if (!gameObject()->activeInHierarchy()) {
    gameObject()->scene()->Destroy(gameObject());
    return;
  }
  dissolving_ = true;
  StartRoutine(DissolveRoutine());
}

Routine Debri::DissolveRoutine() {
  for (;;) {
    glm::vec3 s = transform().localScale();
    // Only x is tested; from a scale of 0.96 the shrink at 0.6 per second takes about 1.6 seconds.
    if (s.x > 0.02f) {
      transform().SetLocalScale(s - glm::vec3(Time::deltaTime() * 0.6f));
    } else {
      gameObject()->scene()->Destroy(gameObject());
      co_return;
    }
    co_await NextFrame();
  }
}

void Debri::Vanish() {
  // The manager is told first, because the piece no longer exists after the next line.
  if (listID != -1 && DebriManager::instance) DebriManager::instance->RemoveDebri(this);
  gameObject()->scene()->DestroyImmediate(gameObject());
}

}  // namespace qorm
