// Contacts, triggers and joint breaks: what one step changed, found from the manifolds Bullet
// started and ended during it, and sent to the components once the step is over.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/detail/World.h"

namespace qorm::detail {

// Manifolds are followed through Bullet's start and end callbacks (process-wide), so a step
// looks only at the pairs that began touching instead of at every manifold. Our mark sits in
// m_companionIdA, the manifold's place (+1) in its list in m_companionIdB; Bullet leaves both
// alone, and manifolds of other Bullet worlds keep mark 0.
//   started:  a solid pair with its first point from this step (g_started)
//   touching: a solid pair reported, until it loses its last point
//   trigger:  a trigger pair with points (g_triggerManifolds, with its world)
constexpr int kManifoldTouching = 0x51a7, kManifoldTrigger = 0x7a16, kManifoldStarted = 0x5e7a;
uint32_t g_steppingWorld = 0;
namespace {
std::vector<btPersistentManifold*> g_started;
struct TriggerManifold {
  btPersistentManifold* manifold;
  uint32_t world;
};
std::vector<TriggerManifold> g_triggerManifolds;

uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(std::min(a, b)) << 32) | std::max(a, b); }

}  // namespace

void ManifoldStarted(btPersistentManifold* const& m) {
  if (!g_steppingWorld || m->m_companionIdA != 0) return;
  if (IsTriggerObject(m->getBody0()) || IsTriggerObject(m->getBody1())) {
    m->m_companionIdA = kManifoldTrigger;
    g_triggerManifolds.push_back({m, g_steppingWorld});
    m->m_companionIdB = static_cast<int>(g_triggerManifolds.size());
  } else {
    m->m_companionIdA = kManifoldStarted;
    g_started.push_back(m);
    m->m_companionIdB = static_cast<int>(g_started.size());
  }
}

// Last point gone, or the manifold released.
void ManifoldEnded(btPersistentManifold* const& m) {
  int& mark = m->m_companionIdA;
  const size_t i = static_cast<size_t>(m->m_companionIdB - 1);
  if (mark == kManifoldStarted) {
    if (i < g_started.size() && g_started[i] == m) g_started[i] = nullptr;
  } else if (mark == kManifoldTrigger) {
    if (i < g_triggerManifolds.size() && g_triggerManifolds[i].manifold == m) {
      g_triggerManifolds[i] = g_triggerManifolds.back();
      g_triggerManifolds[i].manifold->m_companionIdB = static_cast<int>(i + 1);
      g_triggerManifolds.pop_back();
    }
  } else if (mark != kManifoldTouching) {
    return;
  }
  mark = 0;
  m->m_companionIdB = 0;
}

void ForgetTriggerManifolds(uint32_t world) {
  std::erase_if(g_triggerManifolds, [world](const TriggerManifold& t) { return t.world == world; });
}

namespace {

// Sends a message to every live component on the object (disabled ones too, as callers expect).
template <typename F>
void SendTo(GameObject* go, F&& f) {
  if (!go || go->destroying() || !go->activeInHierarchy()) return;
  const auto& list = go->components();
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (c->pendingDestroy()) continue;
    f(*c);
  }
}

GameObject* Receiver(Collider* c) {
  Rigidbody* rb = c->attachedRigidbody();
  return rb ? rb->gameObject() : c->gameObject();
}

}  // namespace

void WorldImpl::PostStep() {
  nonFiniteBodies.clear();
  for (size_t i = 0; i < bodies.size(); ++i) {
    Rigidbody* b = bodies[i];
    BodyImpl* bi = b->impl_.get();
    btRigidBody* body = bi->body.get();
    if (b->isKinematic_ || !body->isActive()) {
      if (b->interpolate) bi->prev = bi->curr;
      continue;
    }
    const btTransform& pose = body->getWorldTransform();
    if (!Finite(pose.getOrigin()) || !Finite(body->getLinearVelocity()) || !Finite(body->getAngularVelocity())) {
      nonFiniteBodies.push_back(b);
      continue;
    }
    bi->prev = bi->curr;
    bi->curr = pose;
    const btTransform obj = pose * bi->comInv;
    b->transform().SetWorldPoseFromSimulation(ToGlm(obj.getOrigin()), ToGlm(obj.getRotation()));
  }
  for (Rigidbody* b : nonFiniteBodies) {
    Log::Error("Physics: body of '", b->gameObject()->name, "' left the simulation (non-finite state)");
    RemoveBodyFromBullet(b);
    b->impl_->nonFinite = true;
  }
  // Triggers riding on bodies follow them.
  for (size_t i = 0; i < objColliders.size(); ++i) {
    Collider* c = objColliders[i];
    ColliderImpl* ci = c->impl_.get();
    if (!ci->body) continue;
    const Transform& t = c->transform();
    ci->object->setWorldTransform(ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(c->center() * ci->shapeScale)));
    c->transform().hasChanged = false;
  }
}

void WorldImpl::ScanPairs() {
  curTriggers.clear();
  newContacts.clear();
  // A predicted contact that stopped a fast body is its hit (the next step may not touch at all).
  const auto& predicted = world.predictiveManifolds();
  for (int i = 0; i < predicted.size(); ++i) {
    btPersistentManifold* m = predicted[i];
    if (m->m_companionIdA != 0) continue;
    bool pushed = false;
    for (int k = 0; k < m->getNumContacts() && !pushed; ++k) pushed = m->getContactPoint(k).getAppliedImpulse() > 0;
    if (!pushed) continue;
    m->m_companionIdA = kManifoldStarted;
    g_started.push_back(m);
    m->m_companionIdB = static_cast<int>(g_started.size());
  }
  // Solid pairs that began touching in this step.
  for (btPersistentManifold* m : g_started) {
    if (!m) continue;  // lost its points again
    m->m_companionIdA = 0;
    m->m_companionIdB = 0;
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) continue;
    const uint32_t s0 = SerialOf(o0, m, false), s1 = SerialOf(o1, m, true);
    if (!s0 || !s1 || s0 == s1) continue;
    m->m_companionIdA = kManifoldTouching;
    newContacts.emplace_back(PairKey(s0, s1), m);
  }
  g_started.clear();
  // Trigger pairs that touch now.
  for (const TriggerManifold& t : g_triggerManifolds) {
    if (t.world != id) continue;
    btPersistentManifold* m = t.manifold;
    const int nc = m->getNumContacts();
    if (nc == 0) continue;
    const btManifoldPoint& p0 = m->getContactPoint(0);
    Collider* c0 = ColliderOf(m->getBody0(), p0.m_index0);
    Collider* c1 = ColliderOf(m->getBody1(), p0.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    bool touching = false;
    for (int k = 0; k < nc && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= 0;
    if (!touching) continue;
    const uint32_t s0 = c0->impl_->serial, s1 = c1->impl_->serial;
    curTriggers.push_back({PairKey(s0, s1), s0 < s1 ? c0->Handle() : c1->Handle(), s0 < s1 ? c1->Handle() : c0->Handle()});
  }
  auto byKey = [](const PairEntry& x, const PairEntry& y) { return x.key < y.key; };
  auto sameKey = [](const PairEntry& x, const PairEntry& y) { return x.key == y.key; };
  std::sort(curTriggers.begin(), curTriggers.end(), byKey);
  curTriggers.erase(std::unique(curTriggers.begin(), curTriggers.end(), sameKey), curTriggers.end());

  std::sort(forgotten.begin(), forgotten.end());
  auto isForgotten = [this](uint64_t key) {
    return std::binary_search(forgotten.begin(), forgotten.end(), uint32_t(key >> 32)) ||
           std::binary_search(forgotten.begin(), forgotten.end(), uint32_t(key & 0xffffffffu));
  };

  events.clear();
  contactBuffer.clear();
  // Contacts: pairs that touch now and did not last step (several manifolds of one pair add up).
  // Stable by key: the narrow phase's order, the same on every run.
  std::stable_sort(newContacts.begin(), newContacts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i < newContacts.size();) {
    const uint64_t key = newContacts[i].first;
    size_t end = i;
    while (end < newContacts.size() && newContacts[end].first == key) ++end;
    btPersistentManifold* first = newContacts[i].second;
    Collider* c0 = ColliderOf(first->getBody0(), first->getContactPoint(0).m_index0);
    Collider* c1 = ColliderOf(first->getBody1(), first->getContactPoint(0).m_index1);
    if (!c0 || !c1) {
      i = end;
      continue;
    }
    Collider* ca = c0->impl_->serial < c1->impl_->serial ? c0 : c1;
    Collider* cb = ca == c0 ? c1 : c0;
    PendingEvent e{PendingEvent::Contact, ca->Handle(), cb->Handle()};
    e.firstContact = static_cast<uint32_t>(contactBuffer.size());
    for (size_t k = i; k < end; ++k) {
      btPersistentManifold* m = newContacts[k].second;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      // Seen from a: is a on body0?
      const bool aIs0 = ColliderOf(o0, m->getContactPoint(0).m_index0) == ca;
      const float sign = aIs0 ? 1.0f : -1.0f;  // Bullet's normal points from body1 to body0
      for (int q = 0; q < m->getNumContacts(); ++q) {
        const btManifoldPoint& pt = m->getContactPoint(q);
        ContactPoint cp;
        cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = ToGlm(pt.m_normalWorldOnB) * sign;
        cp.separation = pt.getDistance();
        cp.impulse = pt.getAppliedImpulse();
        e.impulse += cp.normal * cp.impulse;
        contactBuffer.push_back(cp);
      }
      auto velOf = [](const btCollisionObject* o) {
        if (o->getUserIndex() != kOwnerBody) return glm::vec3(0);
        return ToGlm(static_cast<Rigidbody*>(o->getUserPointer())->impl_->preVel);
      };
      if (k == i) e.relVelocity = aIs0 ? velOf(o1) - velOf(o0) : velOf(o0) - velOf(o1);
    }
    e.contactCount = static_cast<uint32_t>(contactBuffer.size()) - e.firstContact;
    events.push_back(e);
    i = end;
  }
  // Triggers: enters and exits.
  {
    size_t p = 0, c = 0;
    while (p < prevTriggers.size() || c < curTriggers.size()) {
      if (c == curTriggers.size() || (p < prevTriggers.size() && prevTriggers[p].key < curTriggers[c].key)) {
        if (!isForgotten(prevTriggers[p].key))
          events.push_back({PendingEvent::TriggerExit, prevTriggers[p].a, prevTriggers[p].b});
        ++p;
      } else if (p == prevTriggers.size() || curTriggers[c].key < prevTriggers[p].key) {
        events.push_back({PendingEvent::TriggerEnter, curTriggers[c].a, curTriggers[c].b});
        ++c;
      } else {
        ++p;
        ++c;
      }
    }
  }
  forgotten.clear();
  std::swap(prevTriggers, curTriggers);

  // Joints that broke in this step: only the solved ones can have.
  brokenJoints.clear();
  for (btTypedConstraint* c : solver.solvedJoints) {
    const FixedJoint* j = static_cast<const FixedJoint*>(c->getUserConstraintPtr());
    bool broken = !c->isEnabled();
    if (!broken && c->getJointFeedback()) broken = j->impl_->feedback.m_appliedTorqueBodyA.length() >= j->breakTorque();
    if (broken) brokenJoints.push_back(j->Handle());
  }
  solver.solvedJoints.clear();
  for (HandleId h : brokenJoints) {
    FixedJoint* j = Resolve<FixedJoint>(h);
    RemoveJointFromBullet(j);
    j->broken_ = true;
  }
}

void WorldImpl::Dispatch() {
  for (size_t i = 0; i < events.size(); ++i) {
    const PendingEvent e = events[i];
    Collider* a = Resolve<Collider>(e.a);
    Collider* b = Resolve<Collider>(e.b);
    if (!a || !b) continue;
    if (e.kind == PendingEvent::Contact) {
      // Contact data lives in contactBuffer, which callbacks cannot touch.
      std::span<const ContactPoint> pts(contactBuffer.data() + e.firstContact, e.contactCount);
      Collision ca;
      ca.collider = b;
      ca.thisCollider = a;
      ca.rigidbody = b->attachedRigidbody();
      ca.gameObject = b->gameObject();
      ca.impulse = e.impulse;
      ca.relativeVelocity = e.relVelocity;
      ca.contacts = pts;
      SendTo(Receiver(a), [&](Component& c) { c.OnCollisionEnter(ca); });
      a = Resolve<Collider>(e.a);
      b = Resolve<Collider>(e.b);
      if (!a || !b) continue;
      // The other side sees mirrored normals; it gets its own copy of the points.
      const uint32_t first = static_cast<uint32_t>(contactBuffer.size());
      for (uint32_t k = 0; k < e.contactCount; ++k) {
        ContactPoint cp = contactBuffer[e.firstContact + k];
        cp.normal = -cp.normal;
        contactBuffer.push_back(cp);
      }
      Collision cb;
      cb.collider = a;
      cb.thisCollider = b;
      cb.rigidbody = a->attachedRigidbody();
      cb.gameObject = a->gameObject();
      cb.impulse = -e.impulse;
      cb.relativeVelocity = -e.relVelocity;
      cb.contacts = std::span<const ContactPoint>(contactBuffer.data() + first, e.contactCount);
      SendTo(Receiver(b), [&](Component& c) { c.OnCollisionEnter(cb); });
      contactBuffer.resize(first);
    } else {
      const bool enter = e.kind == PendingEvent::TriggerEnter;
      auto send = [&](Collider* self, HandleId otherId) {
        GameObject* targets[2] = {self->gameObject(), Receiver(self)};
        for (int t = 0; t < 2; ++t) {
          if (t == 1 && targets[1] == targets[0]) break;
          SendTo(targets[t], [&](Component& c) {
            Collider* other = Resolve<Collider>(otherId);
            if (!other) return;
            if (enter)
              c.OnTriggerEnter(*other);
            else
              c.OnTriggerExit(*other);
          });
        }
      };
      send(a, e.b);
      if ((b = Resolve<Collider>(e.b)) && Resolve<Collider>(e.a)) send(b, e.a);
    }
  }
  events.clear();
  for (HandleId h : brokenJoints) {
    FixedJoint* j = Resolve<FixedJoint>(h);
    if (!j) continue;
    const float f = j->breakForce();
    SendTo(j->gameObject(), [&](Component& c) { c.OnJointBreak(f); });
    if ((j = Resolve<FixedJoint>(h))) scene->Destroy(j);
  }
  brokenJoints.clear();
}

}  // namespace qorm::detail
