// Queries: rays, sphere overlaps and touches, and ignored pairs. Triggers are never hit.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/World.h"

namespace qorm {

using namespace detail;

namespace {

// Shared filter of the ray callbacks and the sphere candidates. The mask is compared with the
// proxy's group bits alone, so the layer collision matrix has no say in queries, and a mask of 0
// accepts nothing.
bool QueryAccepts(const btBroadphaseProxy* proxy, uint32_t layerMask) {
  if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  // Objects waiting in the removal batch are gone as far as queries go.
  return !IsTriggerObject(o) && (o->getUserIndex() == kOwnerBody || o->getUserIndex() == kOwnerCollider) &&
         o->getUserIndex2() != kLeaving;
}

// Bullet's closest-hit callback plus two things: our filter, and the index of the child shape hit,
// which ColliderOf needs to tell apart the colliders of one compound.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& a, const btVector3& b, uint32_t mask) : ClosestRayResultCallback(a, b), mask(mask) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAccepts(proxy, mask); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet puts the child's index in m_triangleIndex; -1 stands for a shape
    // without parts. Bullet calls this only for hits nearer than the last one kept, so the final
    // value belongs to the closest hit.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  uint32_t mask;
  int child = -1;
};

// Keeps every hit in the order Bullet finds them. RaycastAll works out points and distances from
// the fractions and does the sorting.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& a, const btVector3& b, uint32_t mask) : from(a), to(b), mask(mask) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return QueryAccepts(proxy, mask); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    Hit h;
    h.object = r.m_collisionObject;
    h.fraction = r.m_hitFraction;
    // Bullet may give the normal in the object's own space; the object's rotation then brings it
    // to world space.
    h.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    hits.push_back(h);
    // Still the initial 1, because nothing here lowers it. Returning the hit's own fraction would
    // shorten the ray and lose the hits behind it.
    return m_closestHitFraction;
  }
  struct Hit {
    const btCollisionObject* object;
    float fraction;
    btVector3 normal;
    int child;
  };
  btVector3 from, to;
  uint32_t mask;
  std::vector<Hit> hits;
};

// Overlap needs a yes or no, not contact points: candidates come from the broadphase and each
// (child) shape gets an exact test, without Bullet's contact algorithms and penetration depth.
struct SphereCandidates : btBroadphaseAabbCallback {
  // Clearing keeps the vector's capacity, so repeated queries seldom allocate. The candidates last
  // only until the next query on the same world.
  SphereCandidates(uint32_t mask, std::vector<const btCollisionObject*>& objects) : mask(mask), objects(objects) {
    objects.clear();
  }
  // Only bounding boxes have been compared at this point, so a candidate may still be clear of the
  // sphere; ShapeTouchesSphere decides.
  bool process(const btBroadphaseProxy* proxy) override {
    if (QueryAccepts(proxy, mask)) objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  uint32_t mask;
  std::vector<const btCollisionObject*>& objects;  // the world's, kept between queries
};

// Whether a sphere touches a convex shape, margins included (as Bullet's contacts count them).
bool ShapeTouchesSphere(const btCollisionShape* shape, const btTransform& pose, const btVector3& centre, float r) {
  // Spheres and boxes have closed-form answers; other convex shapes go on to the hull shortcuts or
  // GJK. Exact contact counts as touching.
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      const float reach = static_cast<const btSphereShape*>(shape)->getRadius() + r;
      return (pose.getOrigin() - centre).length2() <= reach * reach;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      const btVector3 p = pose.invXform(centre);
      // Clamping gives the box point nearest to the centre. With half extents of 1 and p = (3, 0,
      // 0), q is (1, 0, 0), so a radius of 2 just touches. A centre inside the box clamps to
      // itself, at distance 0.
      const btVector3 q(btClamped(p.x(), -half.x(), half.x()), btClamped(p.y(), -half.y(), half.y()),
                        btClamped(p.z(), -half.z(), half.z()));
      return (p - q).length2() <= r * r;
    }
    default: break;
  }
  // Concave shapes, such as triangle meshes, answer no here, so sphere queries do not report them.
  if (!shape->isConvex()) return false;
  // The shape type alone does not prove that this is our HullShape; the mark must match before the
  // downcast.
  if (shape->getShapeType() == CONVEX_POINT_CLOUD_SHAPE_PROXYTYPE && shape->getUserIndex() == kHullShapeMark) {
    const auto* hull = static_cast<const HullShape*>(shape);
    const float d = (pose(hull->inner) - centre).length();
    if (d <= r) return true;
    // Bounding sphere around the inner point. With r = 1, reach = 0.5 and a margin of 0.04, a
    // centre more than 1.54 away cannot touch.
    if (d > r + hull->reach + hull->getMargin()) return false;
    // Cheaper than GJK for the rest: a corner inside the sphere, the hull wholly behind the plane
    // facing the sphere across the inner point, or the sphere off the box.
    const btVector3 local = pose.invXform(centre);
    // Unit vector from the inner point to the sphere's centre, in hull space. d is greater than r
    // here, and both callers raise r to at least 1e-4, so the division never meets zero.
    const btVector3 axis = (local - hull->inner) / d;
    float reach = -BT_LARGE_FLOAT;
    for (int i = 0; i < hull->core.size(); ++i) {
      const btVector3& q = hull->core[i];
      if ((q - local).length2() <= r * r) return true;
      reach = std::max(reach, q.dot(axis));
    }
    // The sphere's near side lies beyond the hull's farthest extent along the axis. With the inner
    // point at the origin, the centre 3 away, r = 1.5 and reach = 1, 1.5 exceeds 1.04, so there is
    // a gap.
    if (local.dot(axis) - r > reach + hull->getMargin()) return false;
    btVector3 mn, mx;
    hull->getAabb(pose, mn, mx);
    // Clamps the centre into the hull's world box. If even that nearest point is out of range, so
    // is the hull inside the box.
    btVector3 q = centre;
    q.setMax(mn);
    q.setMin(mx);
    if ((q - centre).length2() > r * r) return false;
  }
  // GJK between the cores (the sphere's is its centre); inside means touching.
  const auto* convex = static_cast<const btConvexShape*>(shape);
  btSphereShape probe(r);
  btGjkEpaSolver2::sResults res;
  const btTransform at(btQuaternion::getIdentity(), centre);
  // The distance is between cores, without margins, so the radius and the hull's margin are added
  // back: a distance of 1.02 touches with r = 1 and a margin of 0.04.
  if (btGjkEpaSolver2::Distance(convex, pose, &probe, at, centre - pose.getOrigin(), res))
    return res.distance <= r + convex->getMargin();
  // Distance also returns false when GJK fails to converge; only overlapping cores count as a
  // touch.
  return res.status == btGjkEpaSolver2::sResults::Penetrating;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                uint32_t layerMask) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is turned away along with zero and negative values.
  if (!(len > 0) || !(maxDistance > 0)) return std::nullopt;
  impl_->Flush(false);
  impl_->AdmitFresh();  // rays walk Bullet's tree only
  // Keeps the end point in a range floats can handle, as the default of 1e30 would overflow once
  // squared. Hits beyond 100 km are not found.
  const float dist = std::min(maxDistance, 1e5f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + direction / len * dist);
  ClosestRay cb(from, to, layerMask);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.point = ToGlm(cb.m_hitPointWorld);
  hit.normal = ToGlm(cb.m_hitNormalWorld.normalized());
  // The fraction runs along the capped ray: 0.25 of a 40 m ray is 10 m. The direction's length
  // does not matter, as it was normalized above.
  hit.distance = cb.m_closestHitFraction * dist;
  hit.collider = impl_->ColliderOf(cb.m_collisionObject, cb.child);
  hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
  return hit;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 uint32_t layerMask) {
  std::vector<RaycastHit> out;
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return out;
  impl_->Flush(false);
  impl_->AdmitFresh();  // rays walk Bullet's tree only
  const float dist = std::min(maxDistance, 1e5f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + direction / len * dist);
  AllRay cb(from, to, layerMask);
  impl_->world.rayTest(from, to, cb);
  for (auto& h : cb.hits) {
    RaycastHit hit;
    hit.point = ToGlm(from.lerp(to, h.fraction));
    hit.normal = ToGlm(h.normal.normalized());
    hit.distance = h.fraction * dist;
    hit.collider = impl_->ColliderOf(h.object, h.child);
    hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    out.push_back(hit);
  }
  // Bullet reports hits in tree order, not by distance. Hits are not merged: two children of one
  // compound on the ray give two entries.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask,
                                                   const Transform* skipChildrenOf) {
  std::vector<Collider*> out;
  if (!(radius >= 0)) return out;
  impl_->Flush(false);
  // A radius of 0 is allowed and acts as a tiny probe. The floor also keeps the hull test's
  // divisor above zero.
  const float r = std::max(radius, 1e-4f);
  const btVector3 c = ToBt(centre), extent(r, r, r);
  SphereCandidates cb(layerMask, impl_->queryObjects);
  impl_->broadphase.aabbTest(c - extent, c + extent, cb);
  // Bodies in the fresh set are not in Bullet's tree yet. Rays admit them first; here they are
  // searched separately, with the same layer test as QueryAccepts.
  impl_->fresh.Query(c - extent, c + extent, [&](Rigidbody* b) {
    if (impl_->GroupOf(b->impl_->layer) & layerMask) cb.objects.push_back(b->impl_->body.get());
  });
  auto report = [&](const btCollisionObject* o, int child) {
    // Several child shapes may lead to the same collider, so each collider is listed once, at its
    // first touch.
    if (Collider* col = impl_->ColliderOf(o, child))
      if (std::find(out.begin(), out.end(), col) == out.end()) out.push_back(col);
  };
  for (const btCollisionObject* o : cb.objects) {
    if (skipChildrenOf) {
      // The user index tells which type the user pointer holds, so it must be checked before the
      // cast.
      const Transform* owner = o->getUserIndex() == kOwnerBody
                                   ? &static_cast<const Rigidbody*>(o->getUserPointer())->transform()
                                   : &static_cast<const Collider*>(o->getUserPointer())->transform();
      // Compares the direct parent only; deeper descendants are still tested.
      if (owner->parent() == skipChildrenOf) continue;
    }
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    if (!shape->isCompound()) {
      if (ShapeTouchesSphere(shape, pose, c, r)) report(o, -1);
      continue;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btTransform childPose = pose * compound->getChildTransform(i);
      const btCollisionShape* child = compound->getChildShape(i);
      btVector3 mn, mx;
      child->getAabb(childPose, mn, mx);
      // The broadphase saw only the box around the whole compound, so each child's own box is
      // checked before the costlier exact test.
      if (mn.x() > c.x() + r || mx.x() < c.x() - r || mn.y() > c.y() + r || mx.y() < c.y() - r ||
          mn.z() > c.z() + r || mx.z() < c.z() - r)
        continue;
      if (ShapeTouchesSphere(child, childPose, c, r)) report(o, i);
    }
  }
  return out;
}

bool PhysicsWorld::SphereTouches(const Collider* collider, const glm::vec3& centre, float radius) {
  if (!collider || !collider->impl() || !(radius >= 0)) return false;
  impl_->Flush(false);
  const ColliderImpl* ci = collider->impl();
  if (ci->worldId == 0 || !ci->shape || ci->shapeDirty || collider->isTrigger()) return false;
  // Where the simulation has it (an interpolated object may be drawn a step behind).
  btTransform pose;
  // The body's pose is that of its centre of mass: comInv leads back to the object's origin, and
  // rel from there to the collider.
  if (ci->partOfBody && ci->body && ci->body->impl_->inWorld) {
    const BodyImpl* bi = ci->body->impl_.get();
    pose = bi->body->getWorldTransform() * bi->comInv * ci->rel;
  } else if (ci->objectInWorld) {
    pose = ci->object->getWorldTransform();
  } else {
    return false;
  }
  // Same radius floor and shape test as OverlapSphere, so the two agree.
  return ShapeTouchesSphere(ci->shape.get(), pose, ToBt(centre), std::max(radius, 1e-4f));
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || a == b) return;
  impl_->Flush();
  // A collider that is part of a body has no object of its own in the world, so the body's object
  // stands in and the ignore covers all of that body's colliders.
  auto objectOf = [](Collider* c) -> btCollisionObject* {
    if (!c->impl()) return nullptr;
    if (c->impl()->objectInWorld) return c->impl()->object.get();
    if (c->impl()->partOfBody && c->impl()->body) return c->impl()->body->impl()->body.get();
    return nullptr;
  };
  btCollisionObject* oa = objectOf(a);
  btCollisionObject* ob = objectOf(b);
  if (!oa || !ob) {
    Log::Warning("Physics: IgnoreCollision on a collider that is not in the world");
    return;
  }
  // Each Bullet object keeps its own ignore list, so both sides are updated together.
  oa->setIgnoreCollisionCheck(ob, ignore);
  ob->setIgnoreCollisionCheck(oa, ignore);
  // Drops the existing pair along with its cached contacts, which would otherwise outlive the
  // change.
  if (ignore && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
    impl_->world.getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(),
                                                         &impl_->dispatcher);
  // A sleeping body would not notice the change: one resting on the other would stay hanging there
  // until something else woke it.
  oa->activate(true);
  ob->activate(true);
}

// ---- Physics (current world) ------------------------------------------------------------------

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& o, const glm::vec3& d, float maxDistance, uint32_t mask) {
  // The current scene's world is looked up on each call and not kept, so these functions follow a
  // scene change.
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->Raycast(o, d, maxDistance, mask) : std::nullopt;
}
std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& o, const glm::vec3& d, float maxDistance, uint32_t mask) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->RaycastAll(o, d, maxDistance, mask) : std::vector<RaycastHit>{};
}
std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& c, float r, uint32_t mask, const Transform* skip) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->OverlapSphere(c, r, mask, skip) : std::vector<Collider*>{};
}
bool Physics::SphereTouches(const Collider* collider, const glm::vec3& c, float r) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->SphereTouches(collider, c, r);
}
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->IgnoreCollision(a, b, ignore);
}
}  // namespace qorm
