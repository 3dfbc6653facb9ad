
/*
 * Connects the component to a Bullet body kept in impl_, while a WorldImpl looked up by worldId
 * does the building, adding and removing. Setters store their value first, then either ask for a
 * rebuild through Touch or push the change at once through ApplyFlags. Methods that read or drive
 * the Bullet body pass through Ready, which flushes pending work; without a built body, getters
 * fall back to transform, stored or zero values and the force calls do nothing. Bullet's body
 * origin is the centre of mass, so object poses are derived with impl_->comInv.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/detail/World.h"
#include "engine/time/Time.h"

namespace qorm {

using namespace detail;

// ---- Rigidbody --------------------------------------------------------------------------------

Rigidbody::Rigidbody() : impl_(std::make_unique<BodyImpl>(this)) {}
// The copy gets a BodyImpl of its own, so it shares settings but no Bullet state with the source.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      interpolate(o.interpolate),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      isKinematic_(o.isKinematic_),
      ccd_(o.ccd_),
      solverIterations_(o.solverIterations_),
      customCom_(o.customCom_),
      customComLocal_(o.customComLocal_),
      impl_(std::make_unique<BodyImpl>(this)) {}
Rigidbody::~Rigidbody() {
  if (!impl_ || !gameObject()) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableBody(this);
  // Our body may still wait in the world's removal batch: the world frees it after the batch.
  if (impl_->pendingRemoval)
    if (PhysicsWorld* pw = PhysicsWorld::Of(gameObject()->scene())) {
      // The shapes go along with the body because a Bullet object holds its shape by raw pointer;
      // freeing them here would leave the waiting body with a dangling one.
      WorldImpl& w = pw->impl();
      w.Retire(std::unique_ptr<btCollisionObject>(std::move(impl_->body)));
      w.Retire(std::move(impl_->compound));
      w.Retire(std::move(impl_->empty));
    }
}

void Rigidbody::OnEnable() {
  WorldImpl* w = WorldToJoin(this);
  if (!w) return;
  if (!impl_) impl_ = std::make_unique<BodyImpl>(this);
  w->EnableBody(this);
}

void Rigidbody::OnDisable() {
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableBody(this);
  // Cleared last, since the lookup above needs the id.
  impl_->worldId = 0;
}

void Rigidbody::OnDestroy() { OnDisable(); }

void Rigidbody::Touch() {
  if (impl_)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->TouchBody(this);
}

// A true result is what lets callers dereference impl_->body without a check of their own.
// Although const, it may run pending world work, so even a plain getter can trigger a rebuild.
bool Rigidbody::Ready() const {
  if (!impl_) return false;
  WorldImpl* w = WorldFor(this, impl_->worldId);
  if (w) w->Flush(false);
  return impl_->built;
}

void Rigidbody::ApplyFlags() {
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) {
    w->ApplyBodyFlags(this);
    // A sleeping body is not integrated, so new gravity or damping would have no effect until
    // something woke it.
    if (impl_->body) impl_->body->activate(true);
  }
}

bool Rigidbody::inSimulation() const { return impl_ && impl_->inWorld; }

void Rigidbody::SetMass(float m) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(m > 0)) {
    Log::Warning("Rigidbody: mass must be positive on '", gameObject() ? gameObject()->name : "?", "'");
    return;
  }
  if (m == mass_) return;
  mass_ = m;
  Touch();
}
void Rigidbody::SetDrag(float d) {
  // The argument order matters: with 0 first, a NaN compares false and the result is 0.
  drag_ = std::max(0.0f, d);
  ApplyFlags();
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = std::max(0.0f, d);
  ApplyFlags();
}
void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  ApplyFlags();
}
void Rigidbody::SetIsKinematic(bool on) {
  if (on == isKinematic_) return;
  if (impl_ && impl_->body && impl_->inWorld) {
    // Keep the simulated pose: the object already holds it.
    if (!isKinematic_) {
      // Bullet's transform sits at the centre of mass, and comInv takes it back to the object's
      // origin. This must run before isKinematic_ flips, as the test above reads the old value.
      const btTransform obj = impl_->body->getWorldTransform() * impl_->comInv;
      transform().SetWorldPoseFromSimulation(ToGlm(obj.getOrigin()), ToGlm(obj.getRotation()));
    }
  }
  // Set ahead of the flush below, so that work done there sees the new mode.
  isKinematic_ = on;
  if (impl_) {
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) {
      // Bullet wants a body out of the world while its mass and flags change.
      w->RemoveBodyFromBullet(this);
      w->TouchBody(this);
      w->Flush();
    }
  }
}
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  ccd_ = mode;
  ApplyFlags();
}
// Reaches only joints that already have a constraint. Bullet reads -1 as "use the solver's own
// count", so 0 or less maps to that.
void Rigidbody::SetSolverIterations(int n) {
  solverIterations_ = std::max(0, n);
  if (impl_)
    for (FixedJoint* j : impl_->joints)
      if (j->impl()->constraint) j->impl()->constraint->setOverrideNumSolverIterations(n > 0 ? n : -1);
}

glm::vec3 Rigidbody::velocity() const { return Ready() ? ToGlm(impl_->body->getLinearVelocity()) : glm::vec3(0); }
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (!Ready() || isKinematic_) return;
  impl_->body->setLinearVelocity(ToBt(v));
  impl_->body->activate(true);
}
glm::vec3 Rigidbody::angularVelocity() const { return Ready() ? ToGlm(impl_->body->getAngularVelocity()) : glm::vec3(0); }
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (!Ready() || isKinematic_) return;
  impl_->body->setAngularVelocity(ToBt(w));
  impl_->body->activate(true);
}
// Example: with the centre of mass 1 m above the object's origin and no rotation, a Bullet origin
// at y = 5 gives an object position of y = 4.
glm::vec3 Rigidbody::position() const {
  if (!Ready()) return gameObject() ? transform().position() : glm::vec3(0);
  return ToGlm((impl_->body->getWorldTransform() * impl_->comInv).getOrigin());
}
glm::quat Rigidbody::rotation() const {
  if (!Ready()) return gameObject() ? transform().rotation() : glm::quat(1, 0, 0, 0);
  return ToGlm((impl_->body->getWorldTransform() * impl_->comInv).getRotation());
}
glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (!Ready()) return gameObject() ? transform().position() : glm::vec3(0);
  return ToGlm(impl_->body->getWorldTransform().getOrigin());
}
glm::vec3 Rigidbody::centerOfMass() const {
  if (!Ready()) return customComLocal_;
  return ToGlm(impl_->com.getOrigin());
}
void Rigidbody::SetCenterOfMass(const glm::vec3& local) {
  customCom_ = true;
  customComLocal_ = local;
  Touch();
}
void Rigidbody::ResetCenterOfMass() {
  customCom_ = false;
  Touch();
}
glm::vec3 Rigidbody::inertiaTensor() const {
  if (!Ready()) return glm::vec3(0);
  const btVector3 inv = impl_->body->getInvInertiaDiagLocal();
  // Bullet stores inverse moments, where 0 means the axis cannot be turned. An inverse of 0.25
  // gives 4, and 0 is reported as 0 instead of dividing by it.
  return {inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0};
}

namespace {
// Force-mode conversion: what to hand Bullet as a force (integrated over the step) or an impulse.
struct Applied {
  btVector3 v;
  bool impulse;
};
// Bullet divides by mass when it applies the result, so the mass-independent modes multiply by it
// first. With mass 2 and f = 3, VelocityChange yields an impulse of 6 and a speed change of 3.
Applied Convert(const glm::vec3& f, ForceMode mode, float mass) {
  switch (mode) {
    case ForceMode::Force: return {ToBt(f), false};
    case ForceMode::Acceleration: return {ToBt(f * mass), false};
    case ForceMode::Impulse: return {ToBt(f), true};
    case ForceMode::VelocityChange: return {ToBt(f * mass), true};
  }
  return {ToBt(f), false};
}
// Torque counterpart: acceleration-like modes scale by the inertia tensor.
Applied ConvertTorque(btRigidBody* body, const glm::vec3& t, ForceMode mode) {
  // Works in world axes, hence the world inverse tensor. With an inverse moment of 0.5 about an
  // axis, a wanted change of 3 rad/s becomes an impulse of 6, which Bullet scales back to 3.
  btVector3 v = ToBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    const btMatrix3x3 invI = body->getInvInertiaTensorWorld();
    // I = invI^-1; fine for bodies with a full inertia tensor.
    if (invI.determinant() != 0) v = invI.inverse() * v;
  }
  return {v, mode == ForceMode::Impulse || mode == ForceMode::VelocityChange};
}
}  // namespace

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  // One NaN or infinite component makes the sum non-finite, so a single test covers all three and
  // keeps bad values out of the solver.
  if (!std::isfinite(f.x + f.y + f.z)) return;
  const Applied a = Convert(f, mode, mass_);
  if (a.impulse)
    impl_->body->applyCentralImpulse(a.v);
  else
    impl_->body->applyCentralForce(a.v);
  impl_->body->activate(true);
}
void Rigidbody::AddRelativeForce(const glm::vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }
void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  if (!std::isfinite(t.x + t.y + t.z)) return;
  const Applied a = ConvertTorque(impl_->body.get(), t, mode);
  if (a.impulse)
    impl_->body->applyTorqueImpulse(a.v);
  else
    impl_->body->applyTorque(a.v);
  impl_->body->activate(true);
}
void Rigidbody::AddRelativeTorque(const glm::vec3& t, ForceMode mode) { AddTorque(rotation() * t, mode); }
void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& point, ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  if (!std::isfinite(f.x + f.y + f.z + point.x + point.y + point.z)) return;
  const Applied a = Convert(f, mode, mass_);
  // Bullet expects the lever arm from the centre of mass in world axes, not the world point
  // itself.
  const btVector3 rel = ToBt(point) - impl_->body->getWorldTransform().getOrigin();
  if (a.impulse)
    impl_->body->applyImpulse(a.v, rel);
  else
    impl_->body->applyForce(a.v, rel);
  impl_->body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  if (!std::isfinite(force + centre.x + centre.y + centre.z + radius + upwardsModifier)) return;
  const glm::vec3 com = worldCenterOfMass();
  // The closest point of our colliders; the centre of mass when the centre is inside.
  glm::vec3 p = com;
  // Finds the nearest surface point over all colliders. A distance of about zero means the centre
  // lies in or on a collider, which ends the search and selects the centre of mass.
  float best = std::numeric_limits<float>::infinity();
  bool inside = false;
  for (Collider* c : impl_->colliders) {
    const glm::vec3 q = c->ClosestPoint(centre);
    const float d = glm::length(q - centre);
    if (d <= 1e-6f) {
      inside = true;
      break;
    }
    if (d < best) {
      best = d;
      p = q;
    }
  }
  if (inside || impl_->colliders.empty()) p = com;
  const float d = glm::length(p - centre);
  if (radius > 0 && d > radius) return;
  // A radius of 0 or less means no range limit and no falloff. With force 100 and radius 10, a
  // point 4 m away gets 60.
  const float strength = radius > 0 ? force * (1.0f - d / radius) : force;
  glm::vec3 dir = p - (centre - glm::vec3(0, 1, 0) * upwardsModifier);
  const float len = glm::length(dir);
  // No direction exists when p coincides with the lowered centre, so nothing is applied; the
  // negated test also stops NaN.
  if (!(len > 1e-9f)) return;
  dir /= len;
  AddForceAtPosition(dir * strength, p, mode);
}

void Rigidbody::Sleep() {
  if (!Ready() || !impl_->inWorld || isKinematic_) return;
  // Velocities are zeroed first, otherwise the body would resume its old motion on waking.
  impl_->body->setLinearVelocity(btVector3(0, 0, 0));
  impl_->body->setAngularVelocity(btVector3(0, 0, 0));
  impl_->body->setActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
  if (Ready() && impl_->inWorld) impl_->body->activate(true);
}
bool Rigidbody::IsSleeping() const {
  return Ready() && impl_->inWorld && !isKinematic_ && impl_->body->getActivationState() == ISLAND_SLEEPING;
}

// The target is stored in impl_ for either kind of body; a non-kinematic one also has its
// transform set right away.
void Rigidbody::MovePosition(const glm::vec3& p) {
  if (!impl_) return;
  impl_->hasMovePos = true;
  impl_->movePos = p;
  if (!isKinematic_) transform().SetPosition(p);
}
void Rigidbody::MoveRotation(const glm::quat& q) {
  if (!impl_) return;
  impl_->hasMoveRot = true;
  impl_->moveRot = glm::normalize(q);
  if (!isKinematic_) transform().SetRotation(q);
}

}  // namespace qorm
