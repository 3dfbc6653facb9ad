
/*
 * Keeps a Bullet dynamics world in step with the colliders, bodies and joints of a scene. Enabling
 * or changing a component queues its handle, and Flush works through the queues in the order
 * colliders, bodies, joints, because a body's shape is built from its colliders and a joint needs
 * its bodies in the world. FixedStep runs PreStep to apply queued changes and moved transforms,
 * lets Bullet take one step, then runs PostStep, ScanPairs and Dispatch; LateFrame blends the last
 * two poses for display. Removals outside a step are batched: the objects stay alive in
 * pendingRemoval until FlushRemovals takes them out. While the counter immediate is above zero,
 * additions and removals reach Bullet at once.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/World.h"
#include "engine/time/Time.h"

namespace qorm {

using namespace detail;

namespace {

// Built on first use, so it does not depend on static initialisation order. The pointers are not
// owned: the PhysicsWorld constructor adds itself and the destructor erases itself.
std::vector<PhysicsWorld*>& Worlds() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}
// Starts at 1 because a worldId of 0 means "in no world".
uint32_t g_nextWorldId = 1;

}  // namespace

// The component that owns a scene's world: the world goes when the scene destroys it.
class PhysicsWorldHost : public Component {
  QORM_COMPONENT(PhysicsWorldHost)
 public:
  PhysicsWorldHost() = default;
  PhysicsWorldHost(const PhysicsWorldHost& o) : Component(o) {}  // copies own no world
  ~PhysicsWorldHost() override = default;
  // The world's destructor calls back into the scene to remove itself as a system, so it has to
  // run while the scene is still alive.
  void OnDestroy() override { world.reset(); }
  std::unique_ptr<PhysicsWorld> world;
};

// ---- filter ----------------------------------------------------------------------------------

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Both directions must agree: each object's group bit has to be in the other's mask.
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) {
    // Bullet flags mass-0 kinematic bodies static too.
    if (!o0->isKinematicObject() && !o1->isKinematicObject()) return false;
    // Kinematic against static or kinematic: only triggers care.
    if (!IsTriggerObject(o0) && !IsTriggerObject(o1)) return false;
  }
  // Each object keeps its own ignore list, so both are asked.
  return o0->checkCollideWith(o1) && o1->checkCollideWith(o0);
}

// ---- registry ---------------------------------------------------------------------------------

namespace detail {

// The dynamic_cast chain runs once per component type and thread; later calls find the answer in
// the table. This matters because BodyOn and EnableBody ask for each component they walk over.
Kind KindOf(const Component* c) {
  // Open addressing on the type_info address; a game has a few dozen component types.
  struct Slot {
    const std::type_info* type;
    Kind kind;
  };
  // One table per thread, so no lock is needed. It starts zeroed, and a null type marks a free
  // slot.
  static thread_local Slot table[256] = {};
  const std::type_info* t = &typeid(*c);
  // The low four address bits vary little because of alignment, so they are dropped. An address
  // ending in 0x5010 becomes 0x501, and the mask leaves slot 1.
  size_t i = (reinterpret_cast<uintptr_t>(t) >> 4) & 255;
  for (size_t probes = 0; probes < 256; ++probes, i = (i + 1) & 255) {
    if (table[i].type == t) return table[i].kind;
    if (!table[i].type) break;
  }
  const Kind kind = dynamic_cast<const Rigidbody*>(c)  ? Kind::Body
                    : dynamic_cast<const Collider*>(c) ? Kind::Collider
                    : dynamic_cast<const FixedJoint*>(c) ? Kind::Joint
                                                         : Kind::Other;
  // With all 256 slots taken the probe loop ends back at its first slot, which is occupied; the
  // answer is then returned without being stored.
  if (!table[i].type) table[i] = {t, kind};
  return kind;
}

// Gives the first Rigidbody in component order, whether or not it is registered in a world;
// callers check impl_ and worldId or inWorld themselves.
Rigidbody* BodyOn(const GameObject* go) {
  for (const auto& comp : go->components())
    if (KindOf(comp.get()) == Kind::Body) return static_cast<Rigidbody*>(comp.get());
  return nullptr;
}

// Comparing ids and not just scenes means a component registered with an earlier world of the same
// scene gets null, not the newer world.
WorldImpl* WorldFor(const Component* c, uint32_t worldId) {
  if (worldId == 0 || !c->gameObject()) return nullptr;
  PhysicsWorld* w = PhysicsWorld::Of(c->gameObject()->scene());
  return w && w->impl().id == worldId ? &w->impl() : nullptr;
}

// Used before a component has a worldId, so the scene alone decides. The warning is given once per
// process, not once per component.
WorldImpl* WorldToJoin(const Component* c) {
  if (!c->gameObject()) return nullptr;
  PhysicsWorld* w = PhysicsWorld::Of(c->gameObject()->scene());
  if (!w) {
    static bool warned = false;
    if (!warned) Log::Warning("Physics: no PhysicsWorld installed in the scene; bodies and colliders stay out");
    warned = true;
    return nullptr;
  }
  return &w->impl();
}

WorldImpl::WorldImpl(PhysicsWorld* o, Scene* s)
    : owner(o),
      scene(s),
      id(g_nextWorldId++),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config) {
  // Replaces Bullet's default group and mask test with LayerFilter, which also lets kinematic
  // objects pair with static ones when a trigger is involved.
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // These two callbacks are Bullet globals shared by all worlds; each new world sets the same
  // functions again.
  gContactStartedCallback = ManifoldStarted;
  gContactEndedCallback = ManifoldEnded;
  world.setGravity(btVector3(0, -9.81f, 0));
  // Bullet then refreshes bounding boxes for active objects only, which is why PreStep calls
  // updateSingleAabb for a static collider it has moved.
  world.setForceUpdateAllAabbs(false);
}

// Joints go first: a body removed while still jointed would queue those joints for rebuilding.
WorldImpl::~WorldImpl() {
  // Components outlive the world only during scene teardown: take everything out, leave them
  // owning their Bullet objects.
  while (!joints.empty()) RemoveJointFromBullet(joints.back());
  while (!bodies.empty()) RemoveBodyFromBullet(bodies.back());
  while (!objColliders.empty()) RemoveObjectFromBullet(objColliders.back());
  // Outside a step the loops above only queue the objects. They must leave Bullet here, while the
  // owners behind their user pointers can still be reached.
  FlushRemovals();
  // Whatever Bullet frees without telling (nothing, normally) must not stay listed.
  ForgetTriggerManifolds(id);
}

// Removing objects one by one would search the pair cache and the body list again for each of
// them. Here both are walked once for the whole batch, and what is left per object is Bullet's
// basic removal.
void DynamicsWorld::RemoveMany(std::vector<btCollisionObject*>& objects, PairCache& cache, btDispatcher* dispatcher) {
  std::vector<btBroadphaseProxy*> proxies;
  proxies.reserve(objects.size());
  for (btCollisionObject* o : objects)
    if (o->getBroadphaseHandle()) proxies.push_back(o->getBroadphaseHandle());
  // Sorted so that the test below is a binary search for each end of a pair.
  std::sort(proxies.begin(), proxies.end());
  auto leaving = [&](btBroadphaseProxy* p) { return std::binary_search(proxies.begin(), proxies.end(), p); };
  // Their pairs, in one pass over the cache.
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> pairs;
  // The pairs are copied out first because removing one reorders the cache's array, which would
  // upset a loop still walking it.
  btBroadphasePairArray& all = cache.getOverlappingPairArray();
  for (int i = 0; i < all.size(); ++i)
    if (leaving(all[i].m_pProxy0) || leaving(all[i].m_pProxy1)) pairs.emplace_back(all[i].m_pProxy0, all[i].m_pProxy1);
  for (auto& [a, b] : pairs) cache.removeOverlappingPair(a, b, dispatcher);
  // Dynamic bodies, in one pass over Bullet's list.
  for (btCollisionObject* o : objects) o->setUserIndex2(kLeaving);
  // Compacts in place and keeps the order: with X leaving, [A, X, B] becomes [A, B] and w ends at
  // 2.
  int w = 0;
  for (int r = 0; r < m_nonStaticRigidBodies.size(); ++r)
    if (m_nonStaticRigidBodies[r]->getUserIndex2() != kLeaving) m_nonStaticRigidBodies[w++] = m_nonStaticRigidBodies[r];
  m_nonStaticRigidBodies.resize(w);
  // The pairs of these proxies are already gone, so searching for them again is switched off while
  // the objects leave.
  cache.skipProxyScans = true;
  for (btCollisionObject* o : objects) {
    // The mark must not stay: an object that was not replaced can be added to the world again
    // later.
    o->setUserIndex2(0);
    // The base class version is called on purpose. The dynamics world's own would search
    // m_nonStaticRigidBodies once more for each body.
    btCollisionWorld::removeCollisionObject(o);
  }
  cache.skipProxyScans = false;
}

// Takes the whole batch out of Bullet first and only then frees retired objects and shapes,
// because until that moment Bullet still holds raw pointers to them.
void WorldImpl::FlushRemovals() {
  if (!pendingRemoval.empty()) {
    world.RemoveMany(pendingRemoval, pairCache, &dispatcher);
    // Retired objects carry no owner: their components may be gone.
    for (btCollisionObject* o : pendingRemoval) {
      // Clearing the flag tells FreshBody and FreshObject that the existing object may be reused.
      if (o->getUserIndex() == kOwnerBody)
        static_cast<Rigidbody*>(o->getUserPointer())->impl_->pendingRemoval = false;
      else if (o->getUserIndex() == kOwnerCollider)
        static_cast<Collider*>(o->getUserPointer())->impl_->pendingRemoval = false;
    }
    pendingRemoval.clear();
  }
  retiredObjects.clear();
  retiredShapes.clear();
  heldShapes.clear();
}

namespace {
// Ignore-collision marks follow an object onto its replacement.
void MoveIgnores(btCollisionObject* from, btCollisionObject* to) {
  // Only the lists of the other object and of the replacement change inside the loop, so walking
  // the old object's list by index stays valid.
  for (int i = 0; i < from->getNumObjectsWithoutCollision(); ++i) {
    auto* other = const_cast<btCollisionObject*>(from->getObjectWithoutCollision(i));
    other->setIgnoreCollisionCheck(from, false);
    other->setIgnoreCollisionCheck(to, true);
    to->setIgnoreCollisionCheck(other, true);
  }
}
}  // namespace

// Takes over an object that its component has replaced. Bullet and pendingRemoval may still name
// its address, so it lives until FlushRemovals, and the cleared owner keeps that function from
// following a pointer to a destroyed component.
void WorldImpl::Retire(std::unique_ptr<btCollisionObject> o) {
  if (!o) return;
  o->setUserPointer(nullptr);
  o->setUserIndex(kOwnerNone);
  // The others drop their ignore entry for this object, so none keeps the address once it is
  // freed.
  for (int i = 0; i < o->getNumObjectsWithoutCollision(); ++i)
    const_cast<btCollisionObject*>(o->getObjectWithoutCollision(i))->setIgnoreCollisionCheck(o.get(), false);
  retiredObjects.push_back(std::move(o));
}

// Gives a body whose old object is still queued for removal a new btRigidBody, so it can be set up
// while Bullet still lists the old one. A body that is not pending keeps its object.
void WorldImpl::FreshBody(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  if (!bi->pendingRemoval) return;
  btRigidBody* old = bi->body.get();
  auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, nullptr));
  body->setUserPointer(b);
  body->setUserIndex(kOwnerBody);
  // What RebuildBody does not set again.
  body->setCollisionFlags(old->getCollisionFlags());
  body->setLinearVelocity(old->getLinearVelocity());
  body->setAngularVelocity(old->getAngularVelocity());
  // Forces gathered since the last step move over too, so a rebuild between steps does not swallow
  // a push.
  body->applyCentralForce(old->getTotalForce());
  body->applyTorque(old->getTotalTorque());
  body->setFriction(old->getFriction());
  body->setRestitution(old->getRestitution());
  body->setRollingFriction(old->getRollingFriction());
  body->setWorldTransform(old->getWorldTransform());
  MoveIgnores(old, body.get());
  Retire(std::move(bi->body));
  Retire(std::move(bi->compound));  // the old body's shapes; RebuildBody makes new ones
  Retire(std::move(bi->empty));
  bi->body = std::move(body);
  bi->pendingRemoval = false;
}

// Does for a collider's own object what FreshBody does for a body. Flags and ignore marks are
// carried over; shape, pose and material are set afterwards by ResolveCollider.
void WorldImpl::FreshObject(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  if (!ci->pendingRemoval) return;
  auto o = std::make_unique<btCollisionObject>();
  o->setUserPointer(c);
  o->setUserIndex(kOwnerCollider);
  o->setCollisionFlags(ci->object->getCollisionFlags());
  MoveIgnores(ci->object.get(), o.get());
  Retire(std::move(ci->object));
  ci->object = std::move(o);
  ci->pendingRemoval = false;
}

// Scale is left out because it is built into the shape by MakeShape.
btTransform WorldImpl::ObjectPose(const Transform& t) const { return Pose(t.position(), t.rotation()); }

// Climbs from the collider's own object to the root and returns the nearest body. One that is not
// registered in this world is passed over, so a body further up can take the collider.
Rigidbody* WorldImpl::FindBody(Collider* c) const {
  for (const Transform* t = &c->transform(); t; t = t->parent()) {
    Rigidbody* rb = BodyOn(t->gameObject());
    if (rb && rb->impl_ && rb->impl_->worldId == id) return rb;
  }
  return nullptr;
}

// Maps a Bullet object, and a child index if it is a compound, back to the collider. This works
// because RebuildBody adds the children in the order of bi->colliders. A body with a single plain
// shape ignores the index; an index out of range in a compound gives null.
Collider* WorldImpl::ColliderOf(const btCollisionObject* o, int child) const {
  if (o->getUserIndex() == kOwnerCollider) return static_cast<Collider*>(o->getUserPointer());
  if (o->getUserIndex() != kOwnerBody) return nullptr;
  BodyImpl* bi = static_cast<Rigidbody*>(o->getUserPointer())->impl_.get();
  if (bi->colliders.empty()) return nullptr;
  if (!bi->compoundShape) return bi->colliders[0];
  return child >= 0 && child < static_cast<int>(bi->colliders.size()) ? bi->colliders[static_cast<size_t>(child)] : nullptr;
}

// ---- registration -----------------------------------------------------------------------------

void WorldImpl::EnableCollider(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  ci->worldId = id;
  // Each enabling takes a new serial, so a collider that is disabled and enabled again counts as a
  // different one wherever serials are compared.
  ci->serial = nextSerial++;
  TouchCollider(c);
}

// The queued flag keeps a collider from being listed twice. A handle is stored, not a pointer,
// because the component may be destroyed before Flush, which then skips it.
void WorldImpl::TouchCollider(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  if (ci->queued) return;
  ci->queued = true;
  dirtyColliders.push_back(c->Handle());
}

void WorldImpl::DisableCollider(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  DetachCollider(c);
  forgotten.push_back(ci->serial);
  // Cleared last. If the collider is still in the dirty queue, Flush sees that the id no longer
  // matches and leaves it alone.
  ci->worldId = 0;
}

void WorldImpl::DetachCollider(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  // A trigger riding on a body has body set but partOfBody false; the body's shape does not
  // contain it, so the body can stay in the world.
  if (ci->partOfBody && ci->body) {
    BodyImpl* bi = ci->body->impl_.get();
    // The body's shape points at ours: it leaves the world until it is rebuilt.
    RemoveBodyFromBullet(ci->body);
    auto& v = bi->colliders;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    // The body is rebuilt from the colliders it has left, or with an empty shape if there are
    // none.
    TouchBody(ci->body);
  }
  ci->partOfBody = false;
  ci->body = nullptr;
  RemoveObjectFromBullet(c);
}

void WorldImpl::EnableBody(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  bi->worldId = id;
  bi->nonFinite = false;
  TouchBody(b);
  // Colliders already in the world on or below us now belong to this body; our joints wait for it.
  GameObject* go = b->gameObject();
  auto touchCollider = [&](Component* comp) {
    auto* c = static_cast<Collider*>(comp);
    if (c->impl_ && c->impl_->worldId == id && c->impl_->body != b) TouchCollider(c);
  };
  for (const auto& comp : go->components()) {
    const Kind kind = KindOf(comp.get());
    if (kind == Kind::Collider) {
      touchCollider(comp.get());
    } else if (kind == Kind::Joint) {
      auto* j = static_cast<FixedJoint*>(comp.get());
      if (j->impl_ && j->impl_->worldId == id) TouchJoint(j);
    }
  }
  // Active children's colliders, all the way down.
  auto below = [&](auto& self, const Transform& t) -> void {
    for (Transform* child : t.children()) {
      GameObject* cg = child->gameObject();
      if (!cg->activeInHierarchy()) continue;
      for (const auto& comp : cg->components())
        if (KindOf(comp.get()) == Kind::Collider) touchCollider(comp.get());
      self(self, *child);
    }
  };
  below(below, go->transform());
}

void WorldImpl::TouchBody(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  if (bi->queued) return;
  bi->queued = true;
  dirtyBodies.push_back(b->Handle());
}

void WorldImpl::DisableBody(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  RemoveBodyFromBullet(b);
  // Its colliders fall back to being static (or to a body further up).
  for (Collider* c : bi->colliders) {
    c->impl_->partOfBody = false;
    c->impl_->body = nullptr;
    if (c->impl_->worldId == id) TouchCollider(c);
  }
  bi->colliders.clear();
  for (size_t i = 0; i < objColliders.size(); ++i) {
    Collider* c = objColliders[i];
    // Triggers riding on the body are not in bi->colliders, so they are found by their body
    // pointer and queued to look for another.
    if (c->impl_->body == b) TouchCollider(c);
  }
  // With the id cleared, FindBody passes over this body when the queued colliders are resolved.
  bi->worldId = 0;
}

// Nothing is built here. The bodies may not be in the world yet, so BuildJoint runs from Flush and
// may put the joint on the waiting list.
void WorldImpl::EnableJoint(FixedJoint* j) {
  j->impl_->worldId = id;
  TouchJoint(j);
}

void WorldImpl::TouchJoint(FixedJoint* j) {
  JointImpl* ji = j->impl_.get();
  if (ji->queued) return;
  ji->queued = true;
  dirtyJoints.push_back(j->Handle());
}

void WorldImpl::DisableJoint(FixedJoint* j) {
  RemoveJointFromBullet(j);
  // A handle left in the dirty or waiting list is dropped by the id test in Flush.
  j->impl_->worldId = 0;
}

// ---- Bullet membership ------------------------------------------------------------------------

void WorldImpl::RemoveBodyFromBullet(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  if (!bi->inWorld) return;
  // Joints hold the body: take them out first, rebuild them when the body is back.
  while (!bi->joints.empty()) {
    // RemoveJointFromBullet erases the joint from this list, which is what ends the loop.
    FixedJoint* j = bi->joints.back();
    RemoveJointFromBullet(j);
    if (j->impl_->worldId == id && !j->broken()) TouchJoint(j);
  }
  // There are three ways out: a body in fresh was never handed to Bullet and is just dropped from
  // there, one removed during a step leaves at once, and any other joins the batch.
  if (bi->freshSlot >= 0) {
    fresh.Remove(bi->freshSlot);
    bi->freshSlot = -1;
  } else if (immediate) {
    world.removeRigidBody(bi->body.get());
  } else {
    bi->pendingRemoval = true;
    bi->body->setUserIndex2(kLeaving);
    pendingRemoval.push_back(bi->body.get());
  }
  const int i = bi->index;
  // The last body moves into the gap: removing A from [A, B, C] gives [C, B], and C gets index 0.
  // When b is itself the last entry it is written over itself, so its own index may be set to -1
  // only after the swap.
  bodies[static_cast<size_t>(i)] = bodies.back();
  bodies[static_cast<size_t>(i)]->impl_->index = i;
  bodies.pop_back();
  bi->index = -1;
  bi->inWorld = false;
  // Trigger colliders riding on this body stay where they are until it is back.
}

// Puts the body into the bodies list either way. With defer set Bullet does not have it yet: it
// waits in fresh with its bounding box until AdmitFresh. Code that hands entries of bodies to
// Bullet must therefore admit the fresh ones first.
void WorldImpl::AddBodyToBullet(Rigidbody* b, bool defer) {
  BodyImpl* bi = b->impl_.get();
  if (bi->inWorld) return;
  if (bi->pendingRemoval) FlushRemovals();  // RebuildBody gave it a fresh object; never expected here
  bi->layer = b->gameObject()->layer;
  btRigidBody* body = bi->body.get();
  if (defer) {
    btVector3 mn, mx;
    body->getCollisionShape()->getAabb(body->getWorldTransform(), mn, mx);
    bi->freshSlot = fresh.Add(b, mn, mx);
  } else {
    world.addRigidBody(body, static_cast<int>(GroupOf(bi->layer)), static_cast<int>(MaskOf(bi->layer)));
    // Tells the next Flush with joints that waiting joints are worth another try.
    bodiesAdded = true;
  }
  bi->index = static_cast<int>(bodies.size());
  bodies.push_back(b);
  bi->inWorld = true;
}

void WorldImpl::AdmitFresh() {
  if (fresh.empty()) return;
  fresh.Take(admitting);
  if (admitting.empty()) return;
  // Their pairs are left to the step, which finds them tree against tree.
  if (!immediate) {
    // The flag is switched off again below; pairsDeferred carries the choice over to FixedStep,
    // which turns it back on for the step itself.
    broadphase.m_deferedcollide = true;
    pairsDeferred = true;
  }
  for (Rigidbody* b : admitting) {
    BodyImpl* bi = b->impl_.get();
    bi->freshSlot = -1;
    world.addRigidBody(bi->body.get(), static_cast<int>(GroupOf(bi->layer)), static_cast<int>(MaskOf(bi->layer)));
  }
  broadphase.m_deferedcollide = false;
  bodiesAdded = true;
}

void WorldImpl::RemoveObjectFromBullet(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  if (!ci->objectInWorld) return;
  // The same choice as for bodies: at once inside a step, otherwise the object stays alive and
  // marked until the batch is flushed.
  if (immediate) {
    world.removeCollisionObject(ci->object.get());
  } else {
    ci->pendingRemoval = true;
    ci->object->setUserIndex2(kLeaving);
    pendingRemoval.push_back(ci->object.get());
  }
  const int i = ci->objIndex;
  objColliders[static_cast<size_t>(i)] = objColliders.back();
  objColliders[static_cast<size_t>(i)]->impl_->objIndex = i;
  objColliders.pop_back();
  ci->objIndex = -1;
  ci->objectInWorld = false;
}

void WorldImpl::RemoveJointFromBullet(FixedJoint* j) {
  JointImpl* ji = j->impl_.get();
  // An index below zero means there is no built constraint, so calling this twice does no harm.
  if (ji->index < 0) return;
  world.removeConstraint(ji->constraint.get());
  const int i = ji->index;
  joints[static_cast<size_t>(i)] = joints.back();
  joints[static_cast<size_t>(i)]->impl_->index = i;
  joints.pop_back();
  ji->index = -1;
  // Both ends must forget the joint. The b side is null when the joint is fixed to the world.
  for (Rigidbody* rb : {ji->a, ji->b})
    if (rb) {
      auto& v = rb->impl_->joints;
      v.erase(std::remove(v.begin(), v.end(), j), v.end());
    }
  ji->a = ji->b = nullptr;
  // Inside a step (a body leaving as non-finite) the solver's list still names it: drop it there
  // before it is freed, so the break scan never reads a freed joint.
  if (!solver.solvedJoints.empty()) std::erase(solver.solvedJoints, ji->constraint.get());
  ji->constraint.reset();
}

// ---- flush ------------------------------------------------------------------------------------

void WorldImpl::Flush(bool withJoints) {
  // Leaves early when no queue holds work for this kind of flush. Without joints, dirty joints and
  // fresh bodies do not count, as they would not be touched; waiting joints count only once a body
  // has been added.
  if (dirtyColliders.empty() && dirtyBodies.empty() &&
      (!withJoints || (dirtyJoints.empty() && fresh.empty() && !(bodiesAdded && !waitingJoints.empty()))))
    return;
  // Colliders come first because resolving one can queue its body. The loops go by index, so an
  // entry appended during the pass does not break them.
  for (size_t i = 0; i < dirtyColliders.size(); ++i) {
    Collider* c = Resolve<Collider>(dirtyColliders[i]);
    if (!c || !c->impl_) continue;
    // Cleared before the work, so a touch made while resolving queues the collider again instead
    // of being lost.
    c->impl_->queued = false;
    if (c->impl_->worldId == id) ResolveCollider(c);
  }
  dirtyColliders.clear();
  for (size_t i = 0; i < dirtyBodies.size(); ++i) {
    Rigidbody* b = Resolve<Rigidbody>(dirtyBodies[i]);
    if (!b || !b->impl_) continue;
    b->impl_->queued = false;
    // Going at the end of the frame with no collider left (a broken block): nothing can touch or
    // see it before then, and it would never be simulated, so it is not rebuilt.
    if (b->impl_->colliders.empty() && b->gameObject()->pendingDestroy()) continue;
    if (b->impl_->worldId == id) RebuildBody(b);
  }
  dirtyBodies.clear();
  // Outside the step new bodies wait for it (queries still find them); inside it they join at once.
  for (Rigidbody* b : toAdd)
    if (b->impl_->worldId == id && !b->impl_->inWorld) AddBodyToBullet(b, immediate == 0);
  toAdd.clear();
  // Without joints, new bodies may stay in fresh and the joint lists wait for a later full flush.
  if (!withJoints) return;
  // Fresh bodies must be in Bullet before a constraint is attached to them.
  AdmitFresh();
  if (bodiesAdded && !waitingJoints.empty()) {
    for (HandleId h : waitingJoints) dirtyJoints.push_back(h);
    waitingJoints.clear();
  }
  bodiesAdded = false;
  for (size_t i = 0; i < dirtyJoints.size(); ++i) {
    FixedJoint* j = Resolve<FixedJoint>(dirtyJoints[i]);
    if (!j || !j->impl_) continue;
    j->impl_->queued = false;
    // False from BuildJoint means a body is not in the world yet, so the joint waits. True means
    // it was built or there is nothing to build.
    if (j->impl_->worldId == id && !BuildJoint(j)) waitingJoints.push_back(j->Handle());
  }
  dirtyJoints.clear();
}

void WorldImpl::ResolveCollider(Collider* c) {
  ColliderImpl* ci = c->impl_.get();
  // Starts from a clean state: whatever body or object of its own the collider had before, it is
  // out before a new place is chosen.
  DetachCollider(c);
  const glm::vec3 scale = c->transform().lossyScale();
  // Bullet poses carry no scale, so the shape has to be made again when the world scale changes,
  // not just when its own size does.
  if (!ci->shape || ci->shapeDirty || scale != ci->shapeScale) {
    Hold(std::move(ci->shape));  // objects leaving may still point at it
    ci->shape = std::static_pointer_cast<btCollisionShape>(c->MakeShape(scale));
    ci->shapeScale = scale;
    ci->shapeDirty = false;
    // The collider stays registered but outside Bullet. As the shape is still null, the next touch
    // tries again.
    if (!ci->shape) return;  // nothing to simulate (MakeShape logged why)
  }
  Rigidbody* rb = FindBody(c);
  ci->body = rb;
  // A solid collider under a body gets no object of its own: it becomes part of the body's shape,
  // so the body has to leave and be rebuilt. Triggers carry on below with a separate object.
  if (rb && !c->isTrigger()) {
    ci->partOfBody = true;
    rb->impl_->colliders.push_back(c);
    RemoveBodyFromBullet(rb);
    TouchBody(rb);
    return;
  }
  FreshObject(c);
  if (!ci->object) {
    ci->object = std::make_unique<btCollisionObject>();
    ci->object->setUserPointer(c);
    ci->object->setUserIndex(kOwnerCollider);
  }
  btCollisionObject* o = ci->object.get();
  o->setCollisionShape(ci->shape.get());
  // The object may be reused from another role, so the old role bits are cleared before the new
  // ones are set.
  int flags = o->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  o->setCollisionFlags(flags);
  o->setFriction(c->friction());
  o->setRestitution(c->bounciness());
  o->setRollingFriction(c->rollingFriction());
  // Triggers must see sleeping bodies; plain static colliders sleep like Bullet's static bodies.
  o->forceActivationState(c->isTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  const Transform& t = c->transform();
  // The centre is in local units and the pose has no scale, so it is scaled by hand: centre (1, 0,
  // 0) at scale 2 gives an offset of (2, 0, 0), which the object's rotation then turns.
  o->setWorldTransform(ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(c->center() * scale)));
  if (rb) {  // a trigger riding on a body never reports the body itself
    o->setIgnoreCollisionCheck(rb->impl_->body.get(), true);
    rb->impl_->body->setIgnoreCollisionCheck(o, true);
  }
  o->setUserIndex3(static_cast<int>(ci->serial));
  ci->layer = c->gameObject()->layer;
  world.addCollisionObject(o, static_cast<int>(GroupOf(ci->layer)), static_cast<int>(MaskOf(ci->layer)));
  ci->objIndex = static_cast<int>(objColliders.size());
  objColliders.push_back(c);
  ci->objectInWorld = true;
  // The pose has just been taken, so PreStep need not apply it again.
  c->transform().hasChanged = false;
}

// Takes the body out, works out its shape, centre of mass and inertia from its colliders, sets up
// the Bullet object and leaves it in toAdd. Bullet wants the centre of mass at the body's origin,
// so com holds the offset from the game object's frame and comInv leads back.
void WorldImpl::RebuildBody(Rigidbody* b) {
  BodyImpl* bi = b->impl_.get();
  RemoveBodyFromBullet(b);
  FreshBody(b);  // the old object stays in the removal batch
  Transform& t = b->transform();
  const glm::vec3 bodyPos = t.position();
  const glm::quat bodyRot = t.rotation();
  const glm::quat invRot = glm::inverse(bodyRot);
  // Remembered so that PreStep can tell a change of scale, which needs new shapes, from a plain
  // move.
  bi->scale = t.lossyScale();

  // Each collider's pose in the body object's (unscaled) frame.
  for (Collider* c : bi->colliders) {
    const Transform& ct = c->transform();
    if (&ct == &t && c->center() == glm::vec3(0)) {
      c->impl_->rel = btTransform::getIdentity();
      continue;
    }
    // The world-space centre already includes the scale; turning it into the body's frame leaves
    // plain distances. For an unrotated body at (10, 0, 0) and a collider centre at (12, 0, 0),
    // rel has origin (2, 0, 0).
    const glm::vec3 centre = ct.TransformPoint(c->center());
    c->impl_->rel = Pose(invRot * (centre - bodyPos), invRot * ct.rotation());
  }
  // Bullet takes a mass of 0 to mean immovable, so a dynamic body is kept just above it.
  const float mass = std::max(b->mass_, 1e-6f);
  btCollisionShape* shape = nullptr;
  btVector3 inertia(0, 0, 0);
  const size_t n = bi->colliders.size();
  bi->compoundShape = false;
  // A single collider can use its shape directly, with the collider's pose as the centre-of-mass
  // frame. A custom centre of mass needs a compound, since the shape then has to sit off the
  // origin.
  if (n == 1 && !b->customCom_) {
    shape = bi->colliders[0]->impl_->shape.get();
    bi->com = bi->colliders[0]->impl_->rel;
    shape->calculateLocalInertia(mass, inertia);
  } else if (n == 0) {
    if (!bi->empty) bi->empty = std::make_unique<btEmptyShape>();
    shape = bi->empty.get();
    bi->com = btTransform(btQuaternion::getIdentity(), b->customCom_ ? ToBt(b->customComLocal_) : btVector3(0, 0, 0));
    // The inertia of a solid cube of side 1, m (1 + 1) / 12. Bullet treats zero inertia as unable
    // to turn, so a body without colliders needs some value.
    inertia = btVector3(1, 1, 1) * (mass / 6.0f);
  } else {
    // The flag gives the compound its own bounding-box tree, which is used from five children up.
    auto compound = std::make_unique<btCompoundShape>(n > 4);
    btAlignedObjectArray<btScalar> masses;
    float total = 0;
    // Mass is shared out by volume: 10 kg over volumes 1 and 3 gives 2.5 and 7.5. The small floor
    // avoids dividing by zero when no collider has a volume.
    for (Collider* c : bi->colliders) total += std::max(c->Volume(c->impl_->shapeScale), 1e-9f);
    for (Collider* c : bi->colliders) {
      compound->addChildShape(c->impl_->rel, c->impl_->shape.get());
      masses.push_back(mass * std::max(c->Volume(c->impl_->shapeScale), 1e-9f) / total);
    }
    btTransform principal;
    compound->calculatePrincipalAxisTransform(masses.size() ? &masses[0] : nullptr, principal, inertia);
    // Only the origin is replaced; the axes found from the colliders are kept.
    if (b->customCom_) principal.setOrigin(ToBt(b->customComLocal_));
    // The children move into the new centre-of-mass frame. Box updates are held back in the loop
    // and done once after it.
    const btTransform inv = principal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, inv * compound->getChildTransform(i), false);
    compound->recalculateLocalAabb();
    bi->com = principal;
    bi->compound = std::move(compound);
    bi->compoundShape = true;
    shape = bi->compound.get();
  }
  if (!bi->compoundShape) bi->compound.reset();
  bi->comInv = bi->com.inverse();
  // Bullet's pose is the object's pose times com; multiplying by comInv, as LateFrame does, gives
  // the object's pose back.
  const btTransform pose = Pose(bodyPos, bodyRot) * bi->com;

  btRigidBody* body = bi->body.get();
  body->setCollisionShape(shape);
  // A compound gets 0, since no single serial can stand for all its children.
  body->setUserIndex3(n == 1 && !bi->compoundShape ? static_cast<int>(bi->colliders[0]->impl_->serial) : 0);
  bi->built = true;
  // A Bullet body has one set of material values, so the first collider decides for the whole
  // body.
  if (!bi->colliders.empty()) {
    body->setFriction(bi->colliders[0]->friction());
    body->setRestitution(bi->colliders[0]->bounciness());
    body->setRollingFriction(bi->colliders[0]->rollingFriction());
  }
  const bool kin = b->isKinematic_;
  if (kin) {
    body->setMassProps(0, btVector3(0, 0, 0));
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A kinematic body must not fall asleep, or its later moves would go unnoticed.
    body->forceActivationState(DISABLE_DEACTIVATION);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setMassProps(mass, inertia);
    // Bullet works out velocities for a kinematic body from its movement. They are dropped here so
    // they do not launch the body when it turns dynamic.
    if (bi->kinematicInWorld) {
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
    }
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
  }
  bi->kinematicInWorld = kin;
  body->setWorldTransform(pose);
  // Bullet measures kinematic movement from this second pose, so leaving the old one would look
  // like a sudden jump.
  body->setInterpolationWorldTransform(pose);
  body->setSleepingThresholds(owner->sleepLinearThreshold(), owner->sleepAngularThreshold());
  // Must follow the shape and mass above: gravity is stored as a force based on the mass, and the
  // continuous collision radius is read from the shape.
  ApplyBodyFlags(b);
  body->updateInertiaTensor();
  toAdd.push_back(b);  // added together at the end of the flush
  // Both ends of the blend are set, so LateFrame does not sweep the body in from its former pose.
  bi->prev = bi->curr = pose;
  t.hasChanged = false;
}

// Pushes drag, gravity and continuous collision settings to Bullet. The damping depends on the
// step length, so FixedStep calls this again for each body when that changes.
void WorldImpl::ApplyBodyFlags(Rigidbody* b) {
  btRigidBody* body = b->impl_->body.get();
  if (!body) return;
  const float dt = stepDt > 0 ? stepDt : 0.02f;
  // Per-step factor 1 / (1 + drag dt), expressed as Bullet's per-second damping.
  auto damping = [dt](float drag) {
    if (drag <= 0) return 0.0f;
    // Most bodies share a drag value: remember the last answer.
    static thread_local float lastDrag = -1, lastDt = -1, lastDamping = 0;
    if (drag != lastDrag || dt != lastDt) {
      lastDrag = drag;
      lastDt = dt;
      // Bullet scales velocity by (1 - damping)^dt each step, so this solves for the damping that
      // gives 1 / (1 + drag dt). Drag 1 at dt 0.02 gives 1 - 1.02^-50, about 0.63, and 0.37^0.02
      // is about 0.98, which is 1 / 1.02.
      lastDamping = std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
    }
    return lastDamping;
  };
  body->setDamping(damping(b->drag_), damping(b->angularDrag_));
  int flags = body->getFlags();
  if (b->useGravity_ && !b->isKinematic_) {
    flags &= ~BT_DISABLE_WORLD_GRAVITY;
    body->setFlags(flags);
    body->setGravity(world.getGravity());
  } else {
    // The flag keeps Bullet from handing the world's gravity to this body when it is added or when
    // the gravity changes.
    body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  }
  if (b->ccd_ != CollisionDetectionMode::Discrete && body->getCollisionShape()) {
    btVector3 mn, mx;
    body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    // The smallest half extent sets the scale. A bounding box of 1 x 0.2 x 2 gives r = 0.1, so
    // sweeping starts once a step moves the body more than 0.05, with a sphere of radius 0.08 that
    // fits inside it.
    const float r = std::max(0.01f, std::min(half.x(), std::min(half.y(), half.z())));
    body->setCcdMotionThreshold(r * 0.5f);
    body->setCcdSweptSphereRadius(r * 0.8f);
  } else {
    // A threshold of zero turns the sweep off in Bullet.
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
  }
}

void WorldImpl::UpdateJointThreshold(FixedJoint* j) {
  JointImpl* ji = j->impl_.get();
  if (!ji->constraint) return;
  const float f = j->breakForce();
  // Bullet compares impulses, which are force times step length: a break force of 500 at a step of
  // 0.02 becomes 10. A non-finite force means the joint does not break this way.
  ji->constraint->setBreakingImpulseThreshold(std::isfinite(f) ? std::max(0.0f, f) * stepDt : SIMD_INFINITY);
  ji->dtVersion = dtVersion;
}

// Returns false only when a body is not there yet and a later try may work. True covers a finished
// joint as well as cases with nothing to hold: already broken, connected body destroyed, or joined
// to itself.
bool WorldImpl::BuildJoint(FixedJoint* j) {
  JointImpl* ji = j->impl_.get();
  RemoveJointFromBullet(j);
  if (j->broken()) return true;
  Rigidbody* a = BodyOn(j->gameObject());
  if (!a || !a->impl_ || !a->impl_->inWorld) return false;
  Rigidbody* b = j->connectedBody_.Get();
  // A nonzero handle index that no longer resolves tells a destroyed body from one that was not
  // set, which means the joint is fixed to the world.
  if (j->connectedBody_.Id().index != 0 && !b) return true;  // connected body destroyed: nothing to hold
  if (b == a) return true;
  if (b && (!b->impl_ || !b->impl_->inWorld)) return false;
  const Transform& ta = a->transform();
  const glm::vec3 pivot = ta.TransformPoint(j->anchor);
  const btQuaternion rotA = ToBt(ta.rotation());
  // Frames are taken relative to the Bullet bodies, whose origin is the centre of mass, not the
  // transform. Both use the rotation of a, so the joint locks the orientation the two bodies have
  // to each other now.
  btTransform frameA = a->impl_->body->getWorldTransform().inverse() * btTransform(rotA, ToBt(pivot));
  btTransform frameB;
  if (b) {
    const Transform& tb = b->transform();
    // Taken from the present pose, so the joint starts with no gap to close.
    if (j->autoConfigureConnectedAnchor) j->connectedAnchor_ = tb.InverseTransformPoint(pivot);
    frameB = b->impl_->body->getWorldTransform().inverse() * btTransform(rotA, ToBt(tb.TransformPoint(j->connectedAnchor_)));
  } else {
    if (j->autoConfigureConnectedAnchor) j->connectedAnchor_ = pivot;
    // Bullet's fixed body stands at the world origin, so the frame is simply in world space.
    frameB = btTransform(rotA, ToBt(j->connectedAnchor_));
  }
  btRigidBody& rbB = b ? *b->impl_->body : btTypedConstraint::getFixedBody();
  ji->constraint = std::make_unique<btFixedConstraint>(*a->impl_->body, rbB, frameA, frameB);
  btFixedConstraint* c = ji->constraint.get();
  // Stiff rows: a settled jointed stack must not creep.
  // Stiff rows and extra iterations: Bullet's joint rows start cold every step, so a loaded
  // chain settles with a steady sag that only more iterations remove.
  for (int axis = 0; axis < 6; ++axis) {
    c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    c->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
  }
  // The highest request among the world and the two bodies wins; zero leaves the solver's own
  // count in force.
  const int iters = std::max(owner->jointSolverIterations(), std::max(a->solverIterations_, b ? b->solverIterations_ : 0));
  if (iters > 0) c->setOverrideNumSolverIterations(iters);
  // Bullet reports the applied forces and torques only if given somewhere to write them, so this
  // is set up just for joints with a torque limit.
  if (std::isfinite(j->breakTorque())) {
    ji->feedback = btJointFeedback();
    c->setJointFeedback(&ji->feedback);
  } else {
    c->setJointFeedback(nullptr);
  }
  c->setUserConstraintPtr(j);
  UpdateJointThreshold(j);
  // Bullet's second argument asks whether to disable collisions between the two bodies, hence the
  // negation.
  world.addConstraint(c, !j->enableCollision());
  ji->a = a;
  ji->b = b;
  a->impl_->joints.push_back(j);
  if (b) b->impl_->joints.push_back(j);
  ji->index = static_cast<int>(joints.size());
  joints.push_back(j);
  return true;
}

// Bullet stores group and mask in the broadphase proxy when an object is added, so a changed layer
// matrix takes effect by removing and adding each one.
void WorldImpl::ReaddAllForFilters() {
  // The bodies list also holds those still in fresh, which Bullet cannot remove because it does
  // not have them yet.
  AdmitFresh();
  for (Rigidbody* b : bodies) {
    BodyImpl* bi = b->impl_.get();
    world.removeRigidBody(bi->body.get());
    world.addRigidBody(bi->body.get(), static_cast<int>(GroupOf(bi->layer)), static_cast<int>(MaskOf(bi->layer)));
    if (!b->useGravity_ || b->isKinematic_) bi->body->setGravity(btVector3(0, 0, 0));
  }
  for (Collider* c : objColliders) {
    ColliderImpl* ci = c->impl_.get();
    world.removeCollisionObject(ci->object.get());
    world.addCollisionObject(ci->object.get(), static_cast<int>(GroupOf(ci->layer)), static_cast<int>(MaskOf(ci->layer)));
  }
}

// ---- step -------------------------------------------------------------------------------------

void WorldImpl::PreStep() {
  FlushRemovals();  // everything that left since the last step, in one pass
  Flush();
  for (size_t i = 0; i < bodies.size(); ++i) {
    Rigidbody* b = bodies[i];
    BodyImpl* bi = b->impl_.get();
    GameObject* go = b->gameObject();
    btRigidBody* body = bi->body.get();
    // The layer lives in the proxy too, so a change of layer needs the body added again.
    if (go->layer != bi->layer) {
      bi->layer = go->layer;
      world.removeRigidBody(body);
      world.addRigidBody(body, static_cast<int>(GroupOf(bi->layer)), static_cast<int>(MaskOf(bi->layer)));
      if (!b->useGravity_ || b->isKinematic_) body->setGravity(btVector3(0, 0, 0));
    }
    Transform& t = go->transform();
    if (t.hasChanged || bi->hasMovePos || bi->hasMoveRot) {
      const bool moved = t.hasChanged;
      t.hasChanged = false;
      // Shapes have the old scale built in, so colliders and body are queued for the Flush at the
      // end. A requested move stays set and is applied in the next step.
      if (moved && t.lossyScale() != bi->scale) {
        for (Collider* c : bi->colliders) TouchCollider(c);
        TouchBody(b);
        continue;
      }
      glm::vec3 p = bi->hasMovePos ? bi->movePos : t.position();
      glm::quat q = bi->hasMoveRot ? bi->moveRot : t.rotation();
      // Without a move by game code the missing half comes from Bullet, not the transform, which
      // may be showing LateFrame's blend instead of the simulated pose.
      if (!moved) {
        const btTransform cur = body->getWorldTransform() * bi->comInv;
        if (!bi->hasMovePos) p = ToGlm(cur.getOrigin());
        if (!bi->hasMoveRot) q = ToGlm(cur.getRotation());
      }
      bi->hasMovePos = bi->hasMoveRot = false;
      const btTransform pose = Pose(p, q) * bi->com;
      // A target position that is not finite is ignored and the body keeps its last pose.
      if (!Finite(pose.getOrigin())) continue;
      body->setWorldTransform(pose);
      // A dynamic body is teleported, so its history is reset. A kinematic one keeps the old
      // interpolation pose, from which Bullet works out the velocity it passes on to what it
      // touches.
      if (!b->isKinematic_) {
        body->setInterpolationWorldTransform(pose);
        bi->prev = bi->curr = pose;
      }
      if (!body->isActive()) body->activate(true);
      if (body->getActivationState() == ISLAND_SLEEPING && !b->isKinematic_) body->activate(true);
    }
    // Kept from before the step, because contacts and joints will change the velocity.
    bi->preVel = body->getLinearVelocity();
  }
  // Static colliders moved by game code.
  for (size_t i = 0; i < objColliders.size(); ++i) {
    Collider* c = objColliders[i];
    ColliderImpl* ci = c->impl_.get();
    Transform& t = c->transform();
    if (ci->layer != c->gameObject()->layer) {
      ci->layer = c->gameObject()->layer;
      world.removeCollisionObject(ci->object.get());
      world.addCollisionObject(ci->object.get(), static_cast<int>(GroupOf(ci->layer)), static_cast<int>(MaskOf(ci->layer)));
    }
    if (ci->body || !t.hasChanged) continue;
    t.hasChanged = false;
    if (t.lossyScale() != ci->shapeScale) {
      TouchCollider(c);
      continue;
    }
    ci->object->setWorldTransform(ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(c->center() * ci->shapeScale)));
    // Bullet does not refresh the box of an inactive object by itself, so without this the
    // broadphase would still find the collider at its old place.
    world.updateSingleAabb(ci->object.get());
  }
  // Rebuilds what the two loops queued for a new scale. The old objects are then still listed in
  // Bullet, so they have to be flushed out before the step sees both.
  Flush();
  FlushRemovals();
}

}  // namespace detail

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld* PhysicsWorld::Install(Scene& scene) {
  // Installing twice is harmless: the scene's existing world is returned.
  if (PhysicsWorld* w = Of(&scene)) return w;
  GameObject* go = scene.CreateObject("PhysicsWorld");
  auto* host = go->AddComponent<PhysicsWorldHost>();
  host->world.reset(new PhysicsWorld(&scene));
  return host->world.get();
}

PhysicsWorld* PhysicsWorld::Of(const Scene* scene) {
  for (PhysicsWorld* w : Worlds())
    if (w->scene_ == scene) return w;
  return nullptr;
}

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene) {
  // Set before the WorldImpl is made; all layers collide with each other at the start.
  for (uint32_t& row : layerMatrix_) row = kAllLayers;
  impl_ = std::make_unique<WorldImpl>(this, scene);
  // Taken from the clock now, so joints and LateFrame have a step length before the first
  // FixedStep.
  impl_->stepDt = Time::fixedDeltaTime();
  impl_->dtVersion = Time::fixedDeltaVersion();
  impl_->fixedTime = Time::fixedTime();
  Worlds().push_back(this);
  scene->AddSystem(this, 0);
}

// Leaves the scene and the registry first, so Of no longer finds a world that is being torn down.
PhysicsWorld::~PhysicsWorld() {
  scene_->RemoveSystem(this);
  auto& w = Worlds();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  impl_.reset();
}

void PhysicsWorld::FixedStep(float dt) {
  WorldImpl& w = *impl_;
  // Joint thresholds and damping both have the step length worked into them, so they are redone
  // when it changes.
  if (w.dtVersion != Time::fixedDeltaVersion() || w.stepDt != dt) {
    w.stepDt = dt;
    w.dtVersion = Time::fixedDeltaVersion();
    for (FixedJoint* j : w.joints) w.UpdateJointThreshold(j);
    for (Rigidbody* b : w.bodies) w.ApplyBodyFlags(b);
  }
  w.PreStep();
  // From here until the counter drops again, additions and removals go straight to Bullet instead
  // of into a batch.
  ++w.immediate;
  g_steppingWorld = w.id;
  w.broadphase.m_deferedcollide = w.pairsDeferred;
  // With zero substeps Bullet takes dt as one whole step and keeps no time accumulator of its own.
  w.world.stepSimulation(dt, 0, dt);
  w.broadphase.m_deferedcollide = w.pairsDeferred = false;
  g_steppingWorld = 0;
  w.fixedTime += dt;
  w.PostStep();
  w.ScanPairs();
  --w.immediate;
  // Runs after the counter has dropped, so changes made during dispatch are batched like any
  // others.
  w.Dispatch();
}

void PhysicsWorld::LateFrame() {
  WorldImpl& w = *impl_;
  const double dt = w.stepDt;
  if (dt <= 0) return;
  // How far the present time lies between two steps: with fixedTime 1.00, dt 0.02 and a time of
  // 1.005, alpha is 0.25. What is shown therefore trails the simulation by up to one step.
  const float alpha = static_cast<float>(std::clamp((Time::timeAsDouble() - w.fixedTime) / dt, 0.0, 1.0));
  for (Rigidbody* b : w.bodies) {
    if (!b->interpolate || b->isKinematic_) continue;
    BodyImpl* bi = b->impl_.get();
    btTransform pose;
    // The blend is done on the centre of mass, so a spinning body turns around it, and comInv then
    // gives the object's pose.
    pose.setOrigin(bi->prev.getOrigin().lerp(bi->curr.getOrigin(), alpha));
    pose.setRotation(bi->prev.getRotation().slerp(bi->curr.getRotation(), alpha));
    const btTransform obj = pose * bi->comInv;
    b->transform().SetWorldPoseFromSimulation(ToGlm(obj.getOrigin()), ToGlm(obj.getRotation()));
  }
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  gravity_ = g;
  // Bodies without gravity carry BT_DISABLE_WORLD_GRAVITY and keep zero.
  impl_->world.setGravity(ToBt(g));
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("Physics: layer out of range in SetLayerCollision");
    return;
  }
  // The matrix is kept symmetric, so comparing one row is enough to see whether anything changed
  // and to skip the costly re-adding if not.
  const uint32_t before = layerMatrix_[a];
  if (collide) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
  if (layerMatrix_[a] != before) impl_->ReaddAllForFilters();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (layerMatrix_[a] & (1u << b)) == 0;
}

// The mask wraps the layer into 0 to 31, so the lookup stays inside the table: 33 reads row 1.
uint32_t PhysicsWorld::LayerCollisionMask(int layer) const { return layerMatrix_[layer & 31]; }

int PhysicsWorld::defaultSolverIterations() const { return impl_->world.getSolverInfo().m_numIterations; }
void PhysicsWorld::SetDefaultSolverIterations(int n) { impl_->world.getSolverInfo().m_numIterations = std::max(1, n); }

void PhysicsWorld::SetSleepThresholds(float linear, float angular) {
  sleepLinear_ = linear;
  sleepAngular_ = angular;
  // Covers the bodies already in the world; later ones pick the values up in RebuildBody.
  for (Rigidbody* b : impl_->bodies) b->impl_->body->setSleepingThresholds(linear, angular);
}

void PhysicsWorld::SetSleepTime(float seconds) {
  // Bullet keeps this one process-wide.
  gDeactivationTime = seconds;
}

// A Bullet global as well, so it applies to all worlds.
void PhysicsWorld::SetContactBreakingThreshold(float metres) { gContactBreakingThreshold = metres; }

void PhysicsWorld::Flush() {
  impl_->Flush();
  impl_->FlushRemovals();
}
// Includes bodies waiting in fresh, so it can run ahead of what Bullet has.
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::collisionObjectCount() const {
  // Bullet still lists objects that are waiting in the removal batch, so they are subtracted.
  return impl_->world.getNumCollisionObjects() - static_cast<int>(impl_->pendingRemoval.size());
}
int PhysicsWorld::constraintCount() const { return impl_->world.getNumConstraints(); }
int PhysicsWorld::pairCount() const { return impl_->pairCache.getNumOverlappingPairs(); }
size_t PhysicsWorld::refusedPairCount() const { return impl_->pairCache.refusedPairs; }

glm::vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  // Without a world this gives the same value a new WorldImpl starts with.
  return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}
void Physics::SetGravity(const glm::vec3& g) {
  // Without a current world the call does nothing; the value is not kept for a world installed
  // later.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}
void Physics::SetLayerCollision(int a, int b, bool collide) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetLayerCollision(a, b, collide);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->GetIgnoreLayerCollision(a, b) : false;
}
int Physics::defaultSolverIterations() {
  PhysicsWorld* w = PhysicsWorld::Current();
  // 10 is Bullet's own default, used when there is no world to ask.
  return w ? w->defaultSolverIterations() : 10;
}
void Physics::SetDefaultSolverIterations(int n) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetDefaultSolverIterations(n);
}

}  // namespace qorm
