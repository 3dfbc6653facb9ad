/*
 * Links rigid bodies, colliders, convex hulls and fixed joints to the Bullet objects behind them,
 * which a per-scene WorldImpl manages. Setters store the value in the component, then either mark
 * it with Touch() for a later rebuild or push the change at once. Body getters and forces pass
 * through Ready(), which flushes pending work before Bullet state is read. Colliders make their
 * shape from the object's world scale, and a hull shares its shapes between colliders. An impl's
 * worldId records the world joined and goes back to 0 on disable. Destructors hand over Bullet
 * objects and shapes that the world may still need.
 */
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>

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
// Copies settings only. The copy gets its own BodyImpl, so it never shares a Bullet body, velocity
// or pending move with the source.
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
      WorldImpl& w = pw->impl();
      // Body and shapes go together: a Bullet body keeps raw pointers to its shape, so freeing a
      // shape before the body would leave that pointer dangling.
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
  impl_->worldId = 0;
}

void Rigidbody::OnDestroy() { OnDisable(); }

// For settings that need the body rebuilt, such as mass or centre of mass. Nothing is recomputed
// here, so several setters in a row can share one flush.
void Rigidbody::Touch() {
  if (impl_)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->TouchBody(this);
}

// Flushing first means a body enabled or touched a moment ago is built before the caller uses it.
// True says only that the body exists, not that it is in the world, so force methods also test
// inWorld.
bool Rigidbody::Ready() const {
  if (!impl_) return false;
  WorldImpl* w = WorldFor(this, impl_->worldId);
  if (w) w->Flush(false);
  return impl_->built;
}

// For settings that can change on the existing body without a rebuild. The wake-up matters because
// a sleeping body would otherwise not react, for example to gravity being switched on.
void Rigidbody::ApplyFlags() {
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) {
    w->ApplyBodyFlags(this);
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
  // With 0 as the first argument, NaN ends up as 0 too, because the comparison inside max fails.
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
      // Bullet puts a body's origin at its centre of mass, and comInv leads back to the object's
      // origin. With the centre of mass at local (0, 1, 0) and an unrotated body at (5, 3, 0), the
      // object is at (5, 2, 0).
      const btTransform obj = impl_->body->getWorldTransform() * impl_->comInv;
      transform().SetWorldPoseFromSimulation(ToGlm(obj.getOrigin()), ToGlm(obj.getRotation()));
    }
  }
  // Must change after the pose is saved, since that step tests the old value, and before the
  // flush, so that the rebuild sees the new one.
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
void Rigidbody::SetSolverIterations(int n) {
  // Zero means no override. For n = 20 each built joint constraint gets 20; for n = 0 or -3 the
  // stored value is 0 and the constraints get -1, which makes Bullet use the solver's own count.
  solverIterations_ = std::max(0, n);
  if (impl_)
    for (FixedJoint* j : impl_->joints)
      if (j->impl()->constraint) j->impl()->constraint->setOverrideNumSolverIterations(n > 0 ? n : -1);
}

glm::vec3 Rigidbody::velocity() const { return Ready() ? ToGlm(impl_->body->getLinearVelocity()) : glm::vec3(0); }
void Rigidbody::SetVelocity(const glm::vec3& v) {
  // Kinematic bodies are moved by their target pose, so a velocity set on one is ignored.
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
glm::vec3 Rigidbody::position() const {
  if (!Ready()) return gameObject() ? transform().position() : glm::vec3(0);
  // Reads the pose from Bullet, not from the transform, which serves only as the fallback while no
  // body is built.
  return ToGlm((impl_->body->getWorldTransform() * impl_->comInv).getOrigin());
}
glm::quat Rigidbody::rotation() const {
  if (!Ready()) return gameObject() ? transform().rotation() : glm::quat(1, 0, 0, 0);
  return ToGlm((impl_->body->getWorldTransform() * impl_->comInv).getRotation());
}
glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (!Ready()) return gameObject() ? transform().position() : glm::vec3(0);
  // No comInv here: the Bullet body's origin already is the centre of mass.
  return ToGlm(impl_->body->getWorldTransform().getOrigin());
}
glm::vec3 Rigidbody::centerOfMass() const {
  // Before the body is built only the stored custom value is known; afterwards the result is the
  // centre the body really uses, in local space.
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
  // Bullet stores the inverse, so 0.5 comes back as 2. An inverse of 0 means the axis cannot be
  // turned by torque; it is reported as 0 to avoid dividing by zero.
  return {inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0};
}

namespace {
// Force-mode conversion: what to hand Bullet as a force (integrated over the step) or an impulse.
struct Applied {
  btVector3 v;
  bool impulse;
};
// Bullet divides by mass, so the modes that ignore mass multiply by it first. With mass 2, a
// VelocityChange of (0, 3, 0) becomes an impulse of (0, 6, 0), which changes the velocity by
// exactly 3.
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
  btVector3 v = ToBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // The world-space tensor is used because the torque is in world axes. Bullet multiplies by the
    // inverse inertia, so multiplying by the inertia here cancels it. When the inverse is
    // singular, as with a locked axis, the torque stays unscaled.
    const btMatrix3x3 invI = body->getInvInertiaTensorWorld();
    // I = invI^-1; fine for bodies with a full inertia tensor.
    if (invI.determinant() != 0) v = invI.inverse() * v;
  }
  return {v, mode == ForceMode::Impulse || mode == ForceMode::VelocityChange};
}
}  // namespace

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  // One test covers all three components, as a NaN or infinity in any of them makes the sum
  // non-finite. A NaN that got into the body would spread to its pose. Finite values so large that
  // the sum overflows are dropped as well.
  if (!std::isfinite(f.x + f.y + f.z)) return;
  const Applied a = Convert(f, mode, mass_);
  if (a.impulse)
    impl_->body->applyCentralImpulse(a.v);
  else
    impl_->body->applyCentralForce(a.v);
  impl_->body->activate(true);
}
// Turns the local vector into world axes with the simulated rotation, then leaves all checks to
// AddForce.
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
  // Bullet expects the lever arm from the centre of mass in world axes. An impulse of (0, 1, 0)
  // applied 1 m along x from the centre adds an angular impulse of (0, 0, 1). The
  // acceleration-like modes scale by mass only, so the resulting spin still depends on the
  // inertia.
  const btVector3 rel = ToBt(point) - impl_->body->getWorldTransform().getOrigin();
  if (a.impulse)
    impl_->body->applyImpulse(a.v, rel);
  else
    impl_->body->applyForce(a.v, rel);
  impl_->body->activate(true);
}

// Finds the point of the body nearest to the blast, weakens the force linearly with that distance
// and pushes at that point, so an off-centre hit also spins the body.
void Rigidbody::AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!Ready() || isKinematic_ || !impl_->inWorld) return;
  if (!std::isfinite(force + centre.x + centre.y + centre.z + radius + upwardsModifier)) return;
  const glm::vec3 com = worldCenterOfMass();
  // The closest point of our colliders; the centre of mass when the centre is inside.
  glm::vec3 p = com;
  float best = std::numeric_limits<float>::infinity();
  bool inside = false;
  for (Collider* c : impl_->colliders) {
    const glm::vec3 q = c->ClosestPoint(centre);
    const float d = glm::length(q - centre);
    // ClosestPoint returns its argument both for a point inside and for a collider it cannot
    // measure, so either case gives distance 0 and falls back to the centre of mass.
    if (d <= 1e-6f) {
      inside = true;
      break;
    }
    if (d < best) {
      best = d;
      p = q;
    }
  }
  // Needed even after the loop set p, since an earlier collider may have left its own nearest
  // point there before a later one proved to contain the centre.
  if (inside || impl_->colliders.empty()) p = com;
  const float d = glm::length(p - centre);
  if (radius > 0 && d > radius) return;
  // With force 100 and radius 10, a distance of 4 gives 60 and the rim gives 0. A radius of 0 or
  // less means unlimited reach at full force.
  const float strength = radius > 0 ? force * (1.0f - d / radius) : force;
  // Lowering the centre tilts the push upwards but leaves the distance and strength alone. For p =
  // (3, 0, 0), a centre at the origin and a modifier of 4, the direction is (3, 4, 0) / 5 = (0.6,
  // 0.8, 0).
  glm::vec3 dir = p - (centre - glm::vec3(0, 1, 0) * upwardsModifier);
  const float len = glm::length(dir);
  // A point that coincides with the lowered centre has no direction, and dividing by its length
  // would give NaN.
  if (!(len > 1e-9f)) return;
  dir /= len;
  AddForceAtPosition(dir * strength, p, mode);
}

void Rigidbody::Sleep() {
  if (!Ready() || !impl_->inWorld || isKinematic_) return;
  // Velocities are cleared first, or the body would carry on with its old motion when woken.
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

// The target is kept in the impl for the world to pick up. A dynamic body's transform also jumps
// there at once, while a kinematic one's is left alone here.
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

// ---- Collider ---------------------------------------------------------------------------------

Collider::Collider() : impl_(std::make_unique<ColliderImpl>(this)) {}
// The shape is not shared with the source: the copy starts with an empty impl and makes or looks
// up its own shape.
Collider::Collider(const Collider& o)
    : Component(o),
      isTrigger_(o.isTrigger_),
      center_(o.center_),
      friction_(o.friction_),
      bounciness_(o.bounciness_),
      rollingFriction_(o.rollingFriction_),
      impl_(std::make_unique<ColliderImpl>(this)) {}
Collider::~Collider() {
  if (!impl_ || !gameObject()) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableCollider(this);
  // Our object may wait in the removal batch, and bodies there may use our shape: the world
  // keeps both until the batch is out.
  if (PhysicsWorld* pw = PhysicsWorld::Of(gameObject()->scene())) {
    WorldImpl& w = pw->impl();
    if (impl_->pendingRemoval) w.Retire(std::unique_ptr<btCollisionObject>(std::move(impl_->object)));
    // Done whether or not the collider's own object is waiting, because a compound body can use
    // this shape while the collider has no object of its own.
    w.Hold(std::move(impl_->shape));
  }
}

// Makes the shape ahead of joining a world. It does nothing once worldId is set, as replacing a
// shape in use would pull it from under live Bullet objects.
void Collider::PrepareShape() {
  if (!impl_ || impl_->worldId != 0 || !gameObject()) return;
  ColliderImpl* ci = impl_.get();
  const glm::vec3 scale = transform().lossyScale();
  if (ci->shape && !ci->shapeDirty && ci->shapeScale == scale) return;
  if (PhysicsWorld* pw = PhysicsWorld::Of(gameObject()->scene())) pw->impl().Hold(std::move(ci->shape));
  ci->shape = std::static_pointer_cast<btCollisionShape>(MakeShape(scale));
  ci->shapeScale = scale;
  // If MakeShape gave nothing, as for a mesh collider without a hull, the flag stays set and the
  // next call tries again.
  ci->shapeDirty = !ci->shape;
}

void Collider::OnEnable() {
  WorldImpl* w = WorldToJoin(this);
  if (!w) return;
  if (!impl_) impl_ = std::make_unique<ColliderImpl>(this);
  w->EnableCollider(this);
}
void Collider::OnDisable() {
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableCollider(this);
  impl_->worldId = 0;
}
void Collider::OnDestroy() { OnDisable(); }

void Collider::Touch() {
  if (!impl_) return;
  // Set even outside a world, so that PrepareShape does not reuse the old shape at an unchanged
  // scale.
  impl_->shapeDirty = true;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->TouchCollider(this);
}

void Collider::SetIsTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) {
    // A collider that changes kind starts over: its old pairs end without events.
    w->DisableCollider(this);
    w->EnableCollider(this);
  }
}
void Collider::SetCenter(const glm::vec3& c) {
  center_ = c;
  Touch();
}
void Collider::SetFriction(float f) {
  friction_ = std::max(0.0f, f);
  Touch();
}
void Collider::SetRollingFriction(float f) {
  rollingFriction_ = std::max(0.0f, f);
  Touch();
}
void Collider::SetBounciness(float b) {
  bounciness_ = std::clamp(b, 0.0f, 1.0f);
  Touch();
}

// The body pointer counts only while the collider belongs to a world; resetting worldId in
// OnDisable is enough to make this null.
Rigidbody* Collider::attachedRigidbody() const { return impl_ && impl_->worldId ? impl_->body : nullptr; }
// A collider is simulated either through its own Bullet object or as part of a body's compound, in
// which case the body's state decides.
bool Collider::inSimulation() const {
  if (!impl_ || !impl_->worldId) return false;
  if (impl_->objectInWorld) return true;
  return impl_->partOfBody && impl_->body && impl_->body->inSimulation();
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& p) const {
  // Returning p means "no answer" as well as "inside"; callers cannot tell the two apart. The
  // convex test also guards the cast to btConvexShape below.
  if (!impl_ || !impl_->shape || !impl_->shape->isConvex()) return p;
  // Where Bullet places this collider now.
  btTransform pose;
  if (impl_->partOfBody && impl_->body && impl_->body->impl()->body) {
    const BodyImpl* bi = impl_->body->impl();
    // Read right to left: collider to object origin through rel, then to the centre-of-mass frame
    // through comInv, then to the world.
    pose = bi->body->getWorldTransform() * bi->comInv * impl_->rel;
  } else if (impl_->object) {
    pose = impl_->object->getWorldTransform();
  } else {
    return p;
  }
  btGjkEpaSolver2::sResults r;
  // Treats p as a sphere of radius 0. The result is positive only outside the shape, and
  // witnesses[0] is then the nearest point on the collider, witnesses[1] the one on the sphere.
  const btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(p), 0, static_cast<btConvexShape*>(impl_->shape.get()), pose, r);
  if (d <= 0 || r.status != btGjkEpaSolver2::sResults::Separated) return p;
  return ToGlm(r.witnesses[0]);
}

void BoxCollider::SetSize(const glm::vec3& s) {
  size_ = s;
  Touch();
}
std::shared_ptr<void> BoxCollider::MakeShape(const glm::vec3& scale) const {
  // Bullet takes half extents. The absolute value handles mirrored scales, and the floor keeps a
  // flat box from having no thickness: size 2 on each axis with scale (1, -3, 0) gives (1, 3,
  // 0.001).
  const glm::vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, glm::vec3(1e-3f));
  return std::shared_ptr<btCollisionShape>(new btBoxShape(ToBt(half)));
}
float BoxCollider::Volume(const glm::vec3& scale) const {
  // No minimum size here, unlike in MakeShape, so a flat box has volume 0.
  const glm::vec3 s = glm::abs(size_ * scale);
  return s.x * s.y * s.z;
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  Touch();
}
std::shared_ptr<void> SphereCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  // A sphere must stay round, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
  // becomes 1.5.
  const float r = std::max(1e-3f, radius_ * std::max(a.x, std::max(a.y, a.z)));
  return std::shared_ptr<btCollisionShape>(new btSphereShape(r));
}
float SphereCollider::Volume(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  const float r = radius_ * std::max(a.x, std::max(a.y, a.z));
  return 4.18879f * r * r * r;
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  Touch();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  Touch();
}
void CapsuleCollider::SetDirection(int axis) {
  // The value indexes a vector's components and must stay within 0 to 2 (x, y, z).
  direction_ = std::clamp(axis, 0, 2);
  Touch();
}
std::shared_ptr<void> CapsuleCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  const int ax = direction_;
  const float along = a[ax];
  // The modulo picks the two other axes: for y (1) these are z (2) and x (0).
  const float across = std::max(a[(ax + 1) % 3], a[(ax + 2) % 3]);
  const float r = std::max(1e-3f, radius_ * across);
  // height_ includes both round caps, while Bullet wants the cylinder part alone. Height 2 with
  // radius 0.5 leaves 1; height 1 with radius 2 would be negative and becomes 0, a plain sphere.
  const float h = std::max(0.0f, height_ * along - 2 * r);
  if (ax == 0) return std::shared_ptr<btCollisionShape>(new btCapsuleShapeX(r, h));
  if (ax == 2) return std::shared_ptr<btCollisionShape>(new btCapsuleShapeZ(r, h));
  return std::shared_ptr<btCollisionShape>(new btCapsuleShape(r, h));
}
float CapsuleCollider::Volume(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  const int ax = direction_;
  const float r = radius_ * std::max(a[(ax + 1) % 3], a[(ax + 2) % 3]);
  const float h = std::max(0.0f, height_ * a[ax] - 2 * r);
  // Cylinder plus the two caps as one sphere. Radius 0.5 and cylinder height 1 give about 0.785 +
  // 0.524 = 1.309.
  return 3.14159265f * r * r * h + 4.18879f * r * r * r;
}

// ---- ConvexHull / MeshCollider ----------------------------------------------------------------

ConvexHull::~ConvexHull() = default;

namespace {
// The `limit` most spread-out points: farthest-point picking from the most extreme one.
std::vector<glm::vec3> SpreadPoints(std::span<const glm::vec3> pts, int limit) {
  std::vector<glm::vec3> out;
  if (pts.empty()) return out;
  glm::vec3 centre(0);
  for (const auto& p : pts) centre += p;
  centre /= static_cast<float>(pts.size());
  // Squared distance from each point to the closest one already chosen. Each round takes the point
  // where this is largest. For 0, 1, 2 and 10 on a line with limit 3, the mean is 3.25, so 10 goes
  // first, then 0, then 2. The cost is the number of points times the limit.
  std::vector<float> nearest(pts.size(), std::numeric_limits<float>::infinity());
  size_t pick = 0;
  float far = -1;
  for (size_t i = 0; i < pts.size(); ++i) {
    const float d = glm::dot(pts[i] - centre, pts[i] - centre);
    if (d > far) far = d, pick = i;
  }
  while (static_cast<int>(out.size()) < limit) {
    out.push_back(pts[pick]);
    float best = -1;
    size_t next = pick;
    for (size_t i = 0; i < pts.size(); ++i) {
      nearest[i] = std::min(nearest[i], glm::dot(pts[i] - pts[pick], pts[i] - pts[pick]));
      if (nearest[i] > best) best = nearest[i], next = i;
    }
    // Every point left coincides with a chosen one, so the result holds no duplicates and may be
    // shorter than the limit.
    if (best <= 0) break;
    pick = next;
  }
  return out;
}

float HullVolume(const std::vector<glm::vec3>& pts) {
  // Volume of the AABB scaled by the share a random convex blob typically fills.
  if (pts.empty()) return 0;
  glm::vec3 mn = pts[0], mx = pts[0];
  for (const auto& p : pts) mn = glm::min(mn, p), mx = glm::max(mx, p);
  const glm::vec3 e = mx - mn;
  // Only an estimate: a 2 x 3 x 4 box counts as 12, not 24.
  return e.x * e.y * e.z * 0.5f;
}
}  // namespace

// A vertexLimit of 0 or less keeps every point. Points are stored as given, inner ones included,
// and converted to Bullet vectors once so that each shape made from this hull can reuse them.
std::shared_ptr<const ConvexHull> ConvexHull::Create(std::span<const glm::vec3> points, int vertexLimit) {
  std::shared_ptr<ConvexHull> h(new ConvexHull());
  if (vertexLimit > 0 && static_cast<int>(points.size()) > vertexLimit)
    h->points_ = SpreadPoints(points, vertexLimit);
  else
    h->points_.assign(points.begin(), points.end());
  h->data_ = std::make_unique<HullData>();
  h->data_->points.reserve(static_cast<int>(h->points_.size()));
  for (const auto& p : h->points_) h->data_->points.push_back(ToBt(p));
  h->data_->volume = HullVolume(h->points_);
  return h;
}

// Null means the hull is already small enough and should be used itself. Only the last limit is
// cached, so alternating between two limits would redo the reduction each time.
std::shared_ptr<const ConvexHull> ConvexHull::Reduced(int limit) const {
  if (limit <= 0 || static_cast<int>(points_.size()) <= limit) return nullptr;
  if (!reduced_ || reducedLimit_ != limit) {
    reduced_ = Create(points_, limit);
    reducedLimit_ = limit;
  }
  return reduced_;
}

void MeshCollider::SetHull(std::shared_ptr<const ConvexHull> hull) {
  hull_ = std::move(hull);
  Touch();
}

namespace detail {
// Builds a smaller core whose margin restores the size, so the collision surface stays close to
// the original hull instead of growing by the margin.
HullShape::HullShape(const btAlignedObjectArray<btVector3>& points, const btVector3& scale, float margin) {
  setUserIndex(kHullShapeMark);
  std::vector<float> coords;
  coords.reserve(static_cast<size_t>(points.size()) * 3);
  for (int i = 0; i < points.size(); ++i) {
    const btVector3 p = points[i] * scale;
    coords.insert(coords.end(), {p.x(), p.y(), p.z()});
  }
  // Each face moves in by the margin, by at most half the distance from the centre to the nearest
  // face; the margin then is what the hull actually shrank.
  btConvexHullComputer shrunk;
  const btScalar by = margin > 0 ? shrunk.compute(coords.data(), 3 * sizeof(float), points.size(), margin, 0.5f) : 0;
  // Fewer than four vertices enclose no volume, so such a result is discarded.
  if (by > 0 && shrunk.vertices.size() >= 4) {
    margin = by;
    // For a box with 8 corners, up to 16 shrunk vertices are kept as they are; 17 or more are cut
    // to 8.
    if (shrunk.vertices.size() <= 2 * points.size()) {
      core = shrunk.vertices;
    } else {
      // Corners where many faces meet split as the faces move in. GJK's cost grows with the
      // points: past twice the hull's, keep as many as it had, the most spread out (they lie inside
      // the shape, so it can only get a little smaller).
      std::vector<glm::vec3> all;
      for (int i = 0; i < shrunk.vertices.size(); ++i) all.push_back(ToGlm(shrunk.vertices[i]));
      for (const glm::vec3& p : SpreadPoints(all, points.size())) core.push_back(ToBt(p));
    }
  } else {  // flat or degenerate: as given
    core.resize(points.size());
    for (int i = 0; i < points.size(); ++i) core[i] = points[i] * scale;
  }
  setMargin(margin);
  // The point cloud shape stores this pointer without copying, so core must not be resized
  // afterwards. The margin is set first because the bounding box computed here includes it.
  setPoints(&core[0], core.size(), true);
  btVector3 sum(0, 0, 0);
  for (int i = 0; i < core.size(); ++i) sum += core[i];
  // The mean of the core points lies inside their hull; reach then covers the distance from it to
  // the farthest one, without the margin.
  inner = core.size() > 0 ? sum / static_cast<btScalar>(core.size()) : sum;
  for (int i = 0; i < core.size(); ++i) reach = std::max(reach, (core[i] - inner).length());
}
}  // namespace detail

std::shared_ptr<void> MeshCollider::MakeShape(const glm::vec3& scale) const {
  if (!hull_ || hull_->points().empty()) {
    Log::Warning("MeshCollider: no hull on '", gameObject() ? gameObject()->name : "?", "'");
    return nullptr;
  }
  const ConvexHull* h = hull_.get();
  // Used when there is no physics world: 0 makes Reduced return null, so the full hull is kept.
  int limit = 0;
  float margin = 0.04f;
  if (PhysicsWorld* w = gameObject() ? PhysicsWorld::Of(gameObject()->scene()) : nullptr) {
    limit = w->hullVertexLimit();
    margin = w->hullMargin();
  }
  if (auto reduced = hull_->Reduced(limit)) h = reduced.get();  // cached inside hull_, outlives us
  // Points stay in the shared hull; copies of a piece at the same scale share one shape.
  const HullData& data = h->data();
  for (auto& cached : data.shapes)
    if (cached.scale == scale && cached.margin == margin)
      if (auto shape = cached.shape.lock()) return shape;
  auto shape = std::make_shared<HullShape>(data.points, ToBt(scale), margin);
  // The cache holds weak references, so it never keeps a shape alive. Dead entries are cleared
  // only when a new shape is added, which is enough to stop the list growing with past scales.
  std::erase_if(data.shapes, [](const HullData::CachedShape& c) { return c.shape.expired(); });
  data.shapes.push_back({scale, margin, shape});
  return shape;
}

float MeshCollider::Volume(const glm::vec3& scale) const {
  if (!hull_) return 0;
  const glm::vec3 a = glm::abs(scale);
  // Uses the full hull's estimate even when the shape comes from a reduced one, so the vertex
  // limit does not affect it.
  return hull_->data().volume * a.x * a.y * a.z;
}

// ---- FixedJoint -------------------------------------------------------------------------------

FixedJoint::FixedJoint() = default;
// broken_ is left out, so a copy of a broken joint starts whole. The connected body is the same
// one the source refers to.
FixedJoint::FixedJoint(const FixedJoint& o)
    : Component(o),
      anchor(o.anchor),
      autoConfigureConnectedAnchor(o.autoConfigureConnectedAnchor),
      connectedBody_(o.connectedBody_),
      connectedAnchor_(o.connectedAnchor_),
      breakForce_(o.breakForce_),
      breakTorque_(o.breakTorque_),
      enableCollision_(o.enableCollision_) {}
FixedJoint::~FixedJoint() {
  if (impl_ && impl_->worldId)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableJoint(this);
}

void FixedJoint::OnEnable() {
  // A broken joint does not come back when its object is disabled and enabled again.
  if (broken_) return;
  WorldImpl* w = WorldToJoin(this);
  if (!w) return;
  if (!impl_) impl_ = std::make_unique<JointImpl>(this);
  w->EnableJoint(this);
}
void FixedJoint::OnDisable() {
  if (!impl_) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableJoint(this);
  impl_->worldId = 0;
}
void FixedJoint::OnDestroy() { OnDisable(); }

void FixedJoint::Touch() {
  if (impl_)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->TouchJoint(this);
}

void FixedJoint::SetConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  Touch();
}
void FixedJoint::SetConnectedAnchor(const glm::vec3& a) {
  connectedAnchor_ = a;
  // Otherwise the anchor given here could be replaced by one computed from this object's anchor.
  autoConfigureConnectedAnchor = false;
  Touch();
}
void FixedJoint::SetBreakForce(float f) {
  breakForce_ = f;
  if (impl_)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->UpdateJointThreshold(this);
}
void FixedJoint::SetBreakTorque(float t) {
  // Only a switch between finite and infinite needs a rebuild: infinity to 50 touches the joint,
  // 50 to 80 just stores the number.
  const bool feedbackChanged = std::isfinite(t) != std::isfinite(breakTorque_);
  breakTorque_ = t;
  if (feedbackChanged) Touch();
}
void FixedJoint::SetEnableCollision(bool on) {
  if (on == enableCollision_) return;
  enableCollision_ = on;
  Touch();
}

bool FixedJoint::inSimulation() const { return impl_ && impl_->index >= 0; }
glm::vec3 FixedJoint::currentForce() const {
  // Bullet fills the feedback only when it is attached to the constraint; without it the result is
  // zero even under load.
  return impl_ && impl_->constraint && impl_->constraint->getJointFeedback() ? ToGlm(impl_->feedback.m_appliedForceBodyA)
                                                                            : glm::vec3(0);
}
glm::vec3 FixedJoint::currentTorque() const {
  return impl_ && impl_->constraint && impl_->constraint->getJointFeedback() ? ToGlm(impl_->feedback.m_appliedTorqueBodyA)
                                                                            : glm::vec3(0);
}

}  // namespace qorm
