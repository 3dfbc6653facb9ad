#pragma once
// The object that owns a collider's body: the rigid body's object when the collider is attached
// to one (a child collider of a block), else the collider's own. Game components live there.
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace qorm {

inline GameObject* BodyOwner(const Collider& c) {
  Rigidbody* rb = c.attachedRigidbody();
  return rb ? rb->gameObject() : c.gameObject();
}

}  // namespace qorm
