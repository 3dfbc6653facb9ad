/*
 * Welds a charge to a body it collides with by adding a breakable joint, then removes itself.
 * Awake prepares the rigidbody and opens a short window; the first suitable collision or the end
 * of Starter closes it, and either sets force to 0 to mark the component as spent.
 */
#include "game/weapons/Velcro.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/Charge.h"

namespace qorm {

void Velcro::Awake() {
  auto* box = GetComponent<BoxCollider>();
  auto* charge = GetComponent<Charge>();
  if (!box || !charge) {
    // Only this component goes; the object itself stays.
    gameObject()->scene()->Destroy(this);
    return;
  }
  charge->detonationForce = 24;
  Rigidbody* body = GetComponent<Rigidbody>();
  if (!body) {
    body = gameObject()->AddComponent<Rigidbody>();
    // A rigidbody that was already there keeps its own mass.
    body->SetMass(0.15f);
  }
  rb = body;
  body->interpolate = true;
  box->SetEnabled(true);
  if (force > 0) StartRoutine(Starter());
}

Routine Velcro::Starter() {
  co_await WaitSeconds(0.05f);
  // Cleared before the destroy, so a collision that still arrives is ignored.
  force = 0;
  gameObject()->scene()->Destroy(this);
}

void Velcro::OnCollisionEnter(const Collision& collision) {
  if (!(force > 0)) return;
  // The other side's body; a collider can report none while its body is being re-added.
  Rigidbody* other = collision.rigidbody;
  if (!other && collision.gameObject) other = collision.gameObject->GetComponentInParent<Rigidbody>();
  if (!other || other == rb.Get()) return;
  auto* j = gameObject()->AddComponent<FixedJoint>();
  j->SetConnectedBody(other);
  // The limits are read from force before it is cleared: the default 45 gives 1125.
  j->SetBreakForce(force * 25);
  j->SetBreakTorque(force * 25);
  force = 0;
  StopAllRoutines();
  gameObject()->scene()->Destroy(this);
}

}  // namespace qorm
