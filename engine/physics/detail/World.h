#pragma once
// Bullet-side state of the physics service. Included by the physics .cpp files only.
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/FreshBodies.h"

namespace qorm::detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform Pose(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }
inline bool Finite(const btVector3& v) { return std::isfinite(v.x() + v.y() + v.z()); }

template <typename T>
T* Resolve(HandleId h) {
  return static_cast<T*>(HandleTable::Resolve(h));
}

inline bool IsTriggerObject(const btCollisionObject* o) {
  return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Manifold bookkeeping (PhysicsContacts.cpp): Bullet's process-wide start and end callbacks, the
// world inside stepSimulation (0 outside), and forgetting a world's trigger manifolds.
void ManifoldStarted(btPersistentManifold* const& m);
void ManifoldEnded(btPersistentManifold* const& m);
extern uint32_t g_steppingWorld;
void ForgetTriggerManifolds(uint32_t world);

// What a collision object's user index says its user pointer is.
enum : int { kOwnerNone = 0, kOwnerBody = 1, kOwnerCollider = 2 };
// User index 2 of an object waiting in the world's removal batch: queries skip it.
constexpr int kLeaving = 1;

// A hull's shape. Bullet grows a convex shape by its collision margin, so the points it is given are
// the hull pulled in by the margin (less for a piece too thin for it): what collides is the hull
// itself, not a shell 4 cm around it. It also knows a point inside it (the mean of its points) and
// how far its points reach from there: most overlap queries among debris are settled by those two.
constexpr int kHullShapeMark = 0x4811;
struct HullShape : btConvexPointCloudShape {
  HullShape(const btAlignedObjectArray<btVector3>& points, const btVector3& scale, float margin);
  btAlignedObjectArray<btVector3> core;  // the points Bullet sees, at the collider's scale
  btVector3 inner;
  float reach = 0;  // without the margin
};

struct HullData {
  btAlignedObjectArray<btVector3> points;
  float volume = 0;  // of the unscaled hull
  // Shapes made from these points, one per scale and margin, shared by every collider using them.
  struct CachedShape {
    glm::vec3 scale;
    float margin;
    std::weak_ptr<btCollisionShape> shape;
  };
  mutable std::vector<CachedShape> shapes;
};

struct ColliderImpl {
  explicit ColliderImpl(Collider* c) : self(c) {}
  Collider* self;
  uint32_t worldId = 0;  // the world this collider is registered with (0 = none)
  std::shared_ptr<btCollisionShape> shape;
  glm::vec3 shapeScale{NAN};
  bool shapeDirty = true;
  std::unique_ptr<btCollisionObject> object;  // own object: static collider or trigger
  bool objectInWorld = false;
  bool pendingRemoval = false;
  int objIndex = -1;          // in WorldImpl::objColliders
  Rigidbody* body = nullptr;  // body it is part of (non-trigger) or follows (trigger)
  bool partOfBody = false;    // in body->colliders
  uint32_t serial = 0;        // identity for pair bookkeeping, new on every enable
  bool queued = false;
  int layer = 0;
  btTransform rel = btTransform::getIdentity();  // pose in the body's object frame (unscaled)
};

struct BodyImpl {
  // The Bullet body is made with the component (Instantiate time), so switching a prepared copy
  // on later allocates nothing of ours.
  explicit BodyImpl(Rigidbody* b)
      : self(b), body(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, nullptr))) {
    body->setUserPointer(b);
    body->setUserIndex(kOwnerBody);
  }
  Rigidbody* self;
  uint32_t worldId = 0;
  bool built = false;  // shape and mass set up at least once
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<Collider*> colliders;  // non-trigger colliders making up the shape (compound order)
  bool compoundShape = false;
  std::vector<FixedJoint*> joints;  // built joints involving this body
  btTransform com = btTransform::getIdentity();  // body frame in the object's frame
  btTransform comInv = btTransform::getIdentity();
  btTransform prev = btTransform::getIdentity(), curr = btTransform::getIdentity();
  btVector3 preVel{0, 0, 0};
  glm::vec3 scale{1};
  int index = -1;  // in WorldImpl::bodies while in the Bullet world
  bool inWorld = false;  // simulated: in Bullet's world, or waiting in WorldImpl::fresh for the step
  int freshSlot = -1;
  bool pendingRemoval = false;
  bool queued = false;
  bool kinematicInWorld = false;
  bool nonFinite = false;
  bool hasMovePos = false, hasMoveRot = false;
  glm::vec3 movePos{0};
  glm::quat moveRot{1, 0, 0, 0};
  int layer = 0;
};

struct JointImpl {
  explicit JointImpl(FixedJoint* j) : self(j) {}
  FixedJoint* self;
  uint32_t worldId = 0;
  std::unique_ptr<btFixedConstraint> constraint;
  btJointFeedback feedback;
  Rigidbody* a = nullptr;
  Rigidbody* b = nullptr;
  int index = -1;
  bool queued = false;
  uint32_t dtVersion = 0;
};

// Filters broadphase pairs by layer matrix, and keeps static-static and kinematic-kinematic
// solid pairs out of the narrow phase.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Pair cache whose per-proxy scans (O(all pairs) each) can be skipped while a batch of objects
// leaves: the batch removes its pairs in one pass first.
// Bullet's pair cache, with a bound on what a heap of moving bodies can cost: every pair of two
// moving (non-static, non-trigger) objects holds a manifold and an algorithm, so bodies spawned
// on one spot would want every pair of them. Each moving object keeps at most
// kMaxMovingPairs such pairs; more are refused (and asked again as the bodies move). Pairs with
// static objects and triggers are never refused.
struct PairCache : btHashedOverlappingPairCache {
  static constexpr int kMaxMovingPairs = 96;
  bool skipProxyScans = false;
  size_t refusedPairs = 0;  // pairs refused by the bound so far
  std::unordered_map<const btBroadphaseProxy*, int> movingPairs;

  static bool Moving(const btBroadphaseProxy* p) {
    const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    return !o->isStaticObject() && !IsTriggerObject(o);
  }
  void Forget(const btBroadphaseProxy* p) {
    auto it = movingPairs.find(p);
    if (it != movingPairs.end() && --it->second <= 0) movingPairs.erase(it);
  }
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    // Only a new pair of two moving objects is counted (an existing one is found, not added).
    if (!pair || getNumOverlappingPairs() == before || !Moving(a) || !Moving(b)) return pair;
    int& na = movingPairs[a];
    int& nb = movingPairs[b];
    if (na >= kMaxMovingPairs || nb >= kMaxMovingPairs) {
      if (na == 0) movingPairs.erase(a);
      if (nb == 0) movingPairs.erase(b);
      // New: no algorithm or manifold yet, so no dispatcher is needed to take it out.
      btHashedOverlappingPairCache::removeOverlappingPair(a, b, nullptr);
      ++refusedPairs;
      return nullptr;
    }
    ++na;
    ++nb;
    return pair;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* d) override {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, d);
    if (getNumOverlappingPairs() < before && Moving(a) && Moving(b)) {
      Forget(a);
      Forget(b);
    }
    return info;
  }
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) override {
    if (!skipProxyScans) btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, d);
  }
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) override {
    if (!skipProxyScans) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, d);
  }
};

// Bullet's world with a removal of many objects in one pass.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // This step's contacts ahead of fast (continuous) bodies; Bullet fills them without its
  // contact-start callback.
  const btAlignedObjectArray<btPersistentManifold*>& predictiveManifolds() const { return m_predictiveManifolds; }
  void RemoveMany(std::vector<btCollisionObject*>& objects, PairCache& cache, btDispatcher* dispatcher);
};

struct PairEntry {
  uint64_t key;
  HandleId a, b;  // a has the lower serial
};
// Bullet's solver, keeping the joints it solved this step: only joints of awake islands can break.
struct Solver : btSequentialImpulseConstraintSolver {
  std::vector<btTypedConstraint*> solvedJoints;
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override {
    const btScalar r = btSequentialImpulseConstraintSolver::solveGroup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer, dispatcher);
    solvedJoints.insert(solvedJoints.end(), constraints, constraints + numConstraints);
    return r;
  }
};

struct PendingEvent {
  enum Kind : uint8_t { Contact, TriggerEnter, TriggerExit } kind;
  HandleId a, b;
  // Contact data, seen from a.
  glm::vec3 impulse{0};
  glm::vec3 relVelocity{0};  // b's velocity minus a's
  uint32_t firstContact = 0, contactCount = 0;
};

struct WorldImpl {
  WorldImpl(PhysicsWorld* owner, Scene* scene);
  ~WorldImpl();

  PhysicsWorld* owner;
  Scene* scene;
  uint32_t id;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  PairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  Solver solver;
  DynamicsWorld world;
  LayerFilter filter;

  std::vector<Rigidbody*> bodies;       // in the Bullet world
  std::vector<Collider*> objColliders;  // own objects in the Bullet world
  std::vector<FixedJoint*> joints;      // built
  std::vector<HandleId> dirtyColliders, dirtyBodies, dirtyJoints, waitingJoints;
  std::vector<Rigidbody*> toAdd;  // rebuilt in this flush, waiting for their Bullet add
  // Built between steps, simulated from the next one: Bullet's broadphase gets them all then.
  FreshBodies fresh;
  std::vector<Rigidbody*> admitting;
  std::vector<const btCollisionObject*> queryObjects;  // an overlap query's candidates
  std::vector<uint32_t> forgotten;  // serials whose pairs end without exit events
  uint32_t nextSerial = 1;
  uint32_t dtVersion = 0;
  float stepDt = 0.02f;
  double fixedTime = 0;  // mirrors the fixed clock for interpolation
  bool bodiesAdded = false;
  // Bodies added between steps leave their broadphase pairs to the next step, which finds them
  // for all of them in one tree-against-tree pass instead of one search per add.
  bool pairsDeferred = false;
  // Objects leaving the Bullet world stay in it, marked kLeaving and ignored by queries, until
  // the next step takes them all out in one pass. One that must come back before then is left
  // behind and replaced by a fresh Bullet object.
  std::vector<btCollisionObject*> pendingRemoval;
  int immediate = 0;  // > 0: remove at once (inside the step)
  void FlushRemovals();
  // Bullet objects (and shapes they may point at) of components gone or rebuilt while their
  // objects wait in the batch; freed right after it.
  std::vector<std::unique_ptr<btCollisionObject>> retiredObjects;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<std::shared_ptr<btCollisionShape>> heldShapes;
  void Retire(std::unique_ptr<btCollisionObject> object);
  void Retire(std::unique_ptr<btCollisionShape> shape) {
    if (shape) retiredShapes.push_back(std::move(shape));
  }
  // Keeps a collider's dropped shape alive while objects that may use it wait in the batch.
  void Hold(std::shared_ptr<btCollisionShape> shape) {
    if (shape && !pendingRemoval.empty()) heldShapes.push_back(std::move(shape));
  }
  void FreshBody(Rigidbody* b);      // body waiting in the batch: a new btRigidBody takes over
  void FreshObject(Collider* c);     // same for a collider's own object

  std::vector<PairEntry> prevTriggers, curTriggers;
  std::vector<std::pair<uint64_t, btPersistentManifold*>> newContacts;
  std::vector<PendingEvent> events;
  std::vector<ContactPoint> contactBuffer;
  std::vector<HandleId> brokenJoints;
  std::vector<Rigidbody*> nonFiniteBodies;

  // Registration from components.
  void EnableCollider(Collider* c);
  void DisableCollider(Collider* c);
  void TouchCollider(Collider* c);
  void EnableBody(Rigidbody* b);
  void DisableBody(Rigidbody* b);
  void TouchBody(Rigidbody* b);
  void EnableJoint(FixedJoint* j);
  void DisableJoint(FixedJoint* j);
  void TouchJoint(FixedJoint* j);

  // Builds and adds what is pending; objects leaving stay in the batch (see pendingRemoval).
  // Queries and body calls need bodies only: joints then wait for the step's flush.
  void Flush(bool withJoints = true);
  void ResolveCollider(Collider* c);
  void RebuildBody(Rigidbody* b);
  bool BuildJoint(FixedJoint* j);
  void DetachCollider(Collider* c);
  void RemoveBodyFromBullet(Rigidbody* b);
  void AddBodyToBullet(Rigidbody* b, bool defer);
  void AdmitFresh();  // the waiting bodies into Bullet's broadphase, in one sorted pass
  void RemoveObjectFromBullet(Collider* c);
  void RemoveJointFromBullet(FixedJoint* j);
  void ApplyBodyFlags(Rigidbody* b);
  void UpdateJointThreshold(FixedJoint* j);
  void ReaddAllForFilters();

  void PreStep();
  void PostStep();
  void ScanPairs();
  void Dispatch();

  Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
  uint32_t SerialOf(const btCollisionObject* o, const btPersistentManifold* m, bool second) const {
    // Single-collider bodies and collider objects carry their collider's serial: the contact
    // point (another cache line) is read for compound bodies only.
    if (o->getUserIndex3() != 0) return static_cast<uint32_t>(o->getUserIndex3());
    const btManifoldPoint& p = m->getContactPoint(0);
    const Collider* c = ColliderOf(o, second ? p.m_index1 : p.m_index0);
    return c ? c->impl_->serial : 0;
  }
  uint32_t GroupOf(int layer) const { return 1u << (layer & 31); }
  uint32_t MaskOf(int layer) const { return owner->LayerCollisionMask(layer); }
  btTransform ObjectPose(const Transform& t) const;
  Rigidbody* FindBody(Collider* c) const;
};

// What a component is to the physics layer, from its dynamic type (one dynamic_cast per type).
enum class Kind : uint8_t { Other, Body, Collider, Joint };
Kind KindOf(const Component* c);
// The object's Rigidbody, if any (GetComponent without a dynamic_cast per component).
Rigidbody* BodyOn(const GameObject* go);

// The world a component of this scene is registered with, when it still exists.
WorldImpl* WorldFor(const Component* c, uint32_t worldId);
// The world a component should join now.
WorldImpl* WorldToJoin(const Component* c);

}  // namespace qorm::detail
