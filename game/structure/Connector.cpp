/*
 * Builds the breakable joints that hold a structure together. Blocks look for neighbours with six
 * short rays and pieces with a sphere overlap; both then go through the same joint loop, which is
 * capped per body and skips pairs already joined from the other side. Blocks also get a ground
 * joint and start out extra strong, and a delayed routine then lowers their neighbour joints to
 * the material's strength. Force and limits come from DebriManager, with fixed fallbacks when
 * there is none.
 */
#include "game/structure/Connector.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/structure/DebriManager.h"
#include "game/structure/Debri.h"
#include "game/structure/Destructable.h"
#include "game/structure/StructureContent.h"
#include "game/structure/BodyOwner.h"

namespace qorm {

namespace {
DebriManager* Manager() { return DebriManager::instance; }
float ConnectionForce() { return Manager() ? Manager()->connectionForce : 2000.f; }
int MaxJoints() { return Manager() ? Manager()->maxJointsPerBody : 2; }
}  // namespace

void Connector::ConnectToNeighbors(bool _isDebri, float connectionMult) {
  isDebri = _isDebri;
  if (isDebri)
    FindNeighborsPhysicsOverlap();
  else
    FindNeighborsRaycast();
  // For a fresh block connectMult is still 1 here, so the order matters: the material's multiplier
  // is stored after these joints exist.
  ConnectToNeighbors(neighbors);
  if (isDebri) return;
  // The neighbour joints above were made at the default (strong) multiplier; easing brings them
  // down to the material's strength once the structure has settled.
  connectMult = connectionMult;
  ConnectToGround();
  StopRoutine(easing_);
  easing_ = StartRoutine(EaseConnections());
}

void Connector::AddNeighbor(GameObject* obj) {
  // Entries need a Connector of their own, which lets the joint loop ask them whether the pair is
  // already joined.
  if (!obj || obj == gameObject() || !obj->GetComponent<Connector>()) return;
  for (auto& n : neighbors)
    if (n.Get() == obj) return;
  neighbors.emplace_back(obj);
}

void Connector::FindNeighborsRaycast() {
  Collider* own = GetComponent<Collider>();
  const bool wasEnabled = own && own->enabled();
  // The rays start at the block's centre, inside its own collider, so that is switched off to keep
  // it from being the hit. It comes back on only if it was on before.
  if (own) own->SetEnabled(false);
  const Transform& t = transform();
  const glm::vec3 origin = t.position();
  const glm::vec3 dirs[6] = {t.up(), -t.up(), t.right(), -t.right(), t.forward(), -t.forward()};
  for (const glm::vec3& d : dirs) {
    auto hit = Physics::Raycast(origin, d, 1.0f, kBlockLayerMask);
    if (!hit) continue;
    GameObject* body = hit->rigidbody ? hit->rigidbody->gameObject() : hit->collider->gameObject();
    AddNeighbor(body);
  }
  if (own && wasEnabled) own->SetEnabled(true);
}

void Connector::FindNeighborsPhysicsOverlap() {
  const int res = Manager() ? Manager()->destructionResolution : 3;
  // Finer fracturing means smaller pieces and a smaller reach: at resolution 3 the factor is about
  // 0.80, taking the default 0.8 down to about 0.64.
  physRadius *= std::pow(1.0f / static_cast<float>(std::max(res, 1)), 0.2f);
  const glm::vec3 centre = transform().position();
  const Transform* model = transform().parent();
  auto* info = model ? model->gameObject()->GetComponent<PrefracturedModel>() : nullptr;
  // The contact mask has one bit per child in 32 bits, hence the limit on the child count.
  const bool ownPieces = info && info->siblingTouches && model->childCount() <= 32;
  // The block's other pieces come from the model's table, after everything else the sphere meets.
  const std::vector<Collider*> found = Physics::OverlapSphere(centre, physRadius, ~0, ownPieces ? model : nullptr);
  neighbors.reserve(neighbors.size() + found.size() + (ownPieces ? model->childCount() : 0));
  for (Collider* c : found) {
    AddNeighbor(BodyOwner(*c));
  }
  if (!ownPieces) return;
  auto colliderOf = [](const Transform* t) -> Collider* {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return nullptr;
    const Debri* d = go->GetComponent<Debri>();  // it knows its collider: no cast per component
    Collider* c = d ? d->mycollider.Get() : go->GetComponent<Collider>();
    return c && c->enabled() && c->inSimulation() ? c : nullptr;
  };
  size_t self = 0;
  while (self < model->childCount() && model->GetChild(self) != &transform()) ++self;
  const glm::vec3 scale = transform().lossyScale();
  uint32_t mask = 0;
  // Contacts between siblings depend on the child's index, its scale and the radius, so those
  // three form the key and a match saves the sphere tests.
  if (const uint32_t* known = info->siblingTouches->Find(self, scale, physRadius)) {
    mask = *known;
  } else {
    bool whole = true;  // a model missing a piece answers for itself only
    for (size_t i = 0; i < model->childCount(); ++i) {
      if (i == self) continue;
      Collider* c = colliderOf(model->GetChild(i));
      if (!c) {
        whole = false;
        continue;
      }
      if (Physics::SphereTouches(c, centre, physRadius)) mask |= 1u << i;
    }
    // A mask from a pass that skipped a piece must not be stored: the skipped piece's zero bit
    // would later be read as no contact.
    if (whole) info->siblingTouches->entries.push_back({self, scale, physRadius, mask});
  }
  for (size_t i = 0; i < model->childCount(); ++i)
    if ((mask >> i) & 1u)
      if (Collider* c = colliderOf(model->GetChild(i))) {
        AddNeighbor(BodyOwner(*c));
      }
}

void Connector::ConnectToNeighbors(const std::vector<Ref<GameObject>>& list) {
  if (isDebri) {
    if (connectMult == 0) return;
    // Pieces hold together at a quarter of the strength, and a multiplier of zero means no joints
    // at all.
    connectMult *= 0.25f;
  }
  // By place and only the entries there now: ConnectWithObj may grow our own lists.
  const size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    // The cap counts joints made from this side; those that other bodies attach to this one are
    // not included.
    if (jointsAmount == MaxJoints()) break;
    GameObject* obj = list[i].Get();
    if (!obj) continue;
    // The neighbour may have run first and joined itself to this body; a second joint would double
    // the bond.
    if (Connector* other = obj->GetComponent<Connector>(); other && other->ConnectedTo(gameObject())) continue;
    ConnectWithObj(obj);
    ++jointsAmount;
  }
}

void Connector::ConnectWithObj(GameObject* connectObj) {
  if (!connectObj) {
    Log::Error("Try to connect to nothing (", gameObject()->name, ")");
    return;
  }
  auto* joint = gameObject()->AddComponent<FixedJoint>();
  joint->SetEnableCollision(true);
  joint->SetConnectedBody(connectObj->GetComponent<Rigidbody>());
  float f = ConnectionForce() * connectMult;
  if (!isDebri) {
    // With a base force of 2000 and multiplier 1 a block joint breaks at 16500, enough to survive
    // settling until EaseConnections lowers it.
    f = f * 8 + 500;
  } else if (connectObj->GetComponent<Destructable>()) {
    const float mult = Manager() ? Manager()->debriConnectionForceMultiplier : 0.1f;
    f = f * (std::sqrt(mult) + 100);
  }
  joint->SetBreakForce(f);
  joint->SetBreakTorque(f);
  // A joint without a connected body would pin this object to the world, as the ground joint does
  // on purpose, so it is removed.
  if (!joint->connectedBody()) {
    Log::Error("Connected to nothing (", gameObject()->name, ")");
    gameObject()->scene()->DestroyImmediate(joint);
    return;
  }
  connectedWith.emplace_back(connectObj);
}

bool Connector::ConnectedTo(GameObject* body) const {
  for (auto& c : connectedWith)
    if (c.Get() == body) return true;
  return false;
}

void Connector::ConnectToGround() {
  const Transform& t = transform();
  // The ray reaches one unit below the centre; a block with no ground in that range simply gets no
  // ground joint.
  auto hit = Physics::Raycast(t.position(), -t.up(), 1.0f, kGroundLayerMask);
  if (!hit) return;
  auto* joint = gameObject()->AddComponent<FixedJoint>();
  joint->SetConnectedBody(nullptr);
  // Both anchors on the hit point, so the joint holds the block where it stands.
  joint->anchor = t.InverseTransformPoint(hit->point);
  joint->SetConnectedAnchor(hit->point);
  const float f = ConnectionForce() * 3 + 500;
  joint->SetBreakForce(f);
  joint->SetBreakTorque(f);
  groundConnector = joint;
}

Routine Connector::EaseConnections() {
  // The random part spreads the blocks of one structure over a quarter second instead of changing
  // them all in one frame.
  co_await WaitRealSeconds(1.0f + Random::Range(0.0f, 0.25f));
  const float f = ConnectionForce() * connectMult;
  for (FixedJoint* j : gameObject()->GetComponents<FixedJoint>()) {
    // The ground joint keeps its own force, 6500 at a base of 2000, while neighbour joints drop to
    // the base force times connectMult.
    if (groundConnector.Get() == j) continue;
    j->SetBreakForce(f);
    j->SetBreakTorque(f);
  }
}

void Connector::EaseJoints() {
  for (FixedJoint* j : gameObject()->GetComponents<FixedJoint>()) {
    // This includes the ground joint, and repeated calls compound: 2000 becomes 400, then 80.
    j->SetBreakForce(j->breakForce() * 0.2f);
    j->SetBreakTorque(j->breakTorque() * 0.2f);
  }
}

}  // namespace qorm
