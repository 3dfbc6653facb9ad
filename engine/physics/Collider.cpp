
/*
 * Links collider components to the Bullet world and builds their box, sphere and capsule shapes.
 * Setters store a value and call Touch(), which marks the shape dirty and tells the world the
 * collider is in. OnEnable and OnDisable join and leave that world, with worldId 0 meaning
 * outside. MakeShape and Volume take the world scale as an argument, so a new scale needs a new
 * shape.
 */
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/detail/World.h"
#include "engine/time/Time.h"

namespace qorm {

using namespace detail;

// ---- Collider ---------------------------------------------------------------------------------

Collider::Collider() : impl_(std::make_unique<ColliderImpl>(this)) {}
// Copies the settings only. The copy gets its own ColliderImpl, so it shares neither collision
// object nor world membership with the source.
Collider::Collider(const Collider& o)
    : Component(o),
      isTrigger_(o.isTrigger_),
      center_(o.center_),
      friction_(o.friction_),
      bounciness_(o.bounciness_),
      rollingFriction_(o.rollingFriction_),
      impl_(std::make_unique<ColliderImpl>(this)) {}
// Leaves the world first, then hands over what Bullet may still point to. The derived part is
// already destroyed here, so nothing called from this point may reach MakeShape or Volume.
Collider::~Collider() {
  if (!impl_ || !gameObject()) return;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->DisableCollider(this);
  // Our object may wait in the removal batch, and bodies there may use our shape: the world
  // keeps both until the batch is out.
  if (PhysicsWorld* pw = PhysicsWorld::Of(gameObject()->scene())) {
    WorldImpl& w = pw->impl();
    if (impl_->pendingRemoval) w.Retire(std::unique_ptr<btCollisionObject>(std::move(impl_->object)));
    w.Hold(std::move(impl_->shape));
  }
}

void Collider::PrepareShape() {
  if (!impl_ || impl_->worldId != 0 || !gameObject()) return;
  ColliderImpl* ci = impl_.get();
  const glm::vec3 scale = transform().lossyScale();
  // The scale must match exactly, since it is baked into the shape.
  if (ci->shape && !ci->shapeDirty && ci->shapeScale == scale) return;
  if (PhysicsWorld* pw = PhysicsWorld::Of(gameObject()->scene())) pw->impl().Hold(std::move(ci->shape));
  ci->shape = std::static_pointer_cast<btCollisionShape>(MakeShape(scale));
  ci->shapeScale = scale;
  // If MakeShape returned null the shape stays dirty, so the next call tries again.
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
  // Cleared even when no world was found, so attachedRigidbody() and inSimulation() stop reporting
  // the old membership.
  impl_->worldId = 0;
}
void Collider::OnDestroy() { OnDisable(); }

void Collider::Touch() {
  if (!impl_) return;
  impl_->shapeDirty = true;
  if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->TouchCollider(this);
}

void Collider::SetIsTrigger(bool on) {
  // Setting the same value must not re-register the collider, as that would end its current pairs.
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

Rigidbody* Collider::attachedRigidbody() const { return impl_ && impl_->worldId ? impl_->body : nullptr; }
// True when the collider's own object is in the world, or when it is part of a body that is.
bool Collider::inSimulation() const {
  if (!impl_ || !impl_->worldId) return false;
  if (impl_->objectInWorld) return true;
  return impl_->partOfBody && impl_->body && impl_->body->inSimulation();
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& p) const {
  if (!impl_ || !impl_->shape || !impl_->shape->isConvex()) return p;
  // Where Bullet places this collider now.
  btTransform pose;
  if (impl_->partOfBody && impl_->body && impl_->body->impl()->body) {
    const BodyImpl* bi = impl_->body->impl();
    // Bullet's body transform sits at the centre of mass; comInv and then rel carry it to this
    // collider's pose.
    pose = bi->body->getWorldTransform() * bi->comInv * impl_->rel;
  } else if (impl_->object) {
    pose = impl_->object->getWorldTransform();
  } else {
    return p;
  }
  btGjkEpaSolver2::sResults r;
  const btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(p), 0, static_cast<btConvexShape*>(impl_->shape.get()), pose, r);
  // Inside, touching or unsolved queries all return p. Otherwise witness 0 is the world-space
  // point on the collider, the query having been a sphere of radius 0 at p.
  if (d <= 0 || r.status != btGjkEpaSolver2::sResults::Separated) return p;
  return ToGlm(r.witnesses[0]);
}

void BoxCollider::SetSize(const glm::vec3& s) {
  size_ = s;
  Touch();
}
std::shared_ptr<void> BoxCollider::MakeShape(const glm::vec3& scale) const {
  // abs() handles mirrored scales and the floor keeps flat boxes from having zero thickness: size
  // 1 with scale (-2, 1, 0) gives half extents (1, 0.5, 0.001).
  const glm::vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, glm::vec3(1e-3f));
  // Wrapped as btCollisionShape before becoming void, because PrepareShape casts the pointer back
  // to exactly that type.
  return std::shared_ptr<btCollisionShape>(new btBoxShape(ToBt(half)));
}
float BoxCollider::Volume(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(size_ * scale);
  return s.x * s.y * s.z;
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  Touch();
}
std::shared_ptr<void> SphereCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) becomes 1.5.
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
  // The axis indexes a three-component scale later, so it must stay within 0 to 2.
  direction_ = std::clamp(axis, 0, 2);
  Touch();
}
std::shared_ptr<void> CapsuleCollider::MakeShape(const glm::vec3& scale) const {
  const glm::vec3 a = glm::abs(scale);
  const int ax = direction_;
  const float along = a[ax];
  const float across = std::max(a[(ax + 1) % 3], a[(ax + 2) % 3]);
  const float r = std::max(1e-3f, radius_ * across);
  // Bullet's capsule height excludes the caps. Radius 0.5 and height 2 give h = 1 at scale 1; at
  // scale (3, 1, 1) along Y, r = 1.5 and 2 - 3 is clamped to 0, leaving a sphere.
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
  // Cylinder plus two half spheres: r = 0.5, h = 1 gives about 0.785 + 0.524 = 1.309.
  return 3.14159265f * r * r * h + 4.18879f * r * r * r;
}

}  // namespace qorm
