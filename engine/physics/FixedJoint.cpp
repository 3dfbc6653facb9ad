
/*
 * Keeps a joint's settings and passes them to the WorldImpl that owns the simulation side.
 * Enabling creates the JointImpl on first use and registers the joint; disabling or destroying
 * withdraws it. Changes to the connected body, its anchor or collision go through Touch(), while a
 * new break force is applied to the joint in place.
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

// ---- FixedJoint -------------------------------------------------------------------------------

FixedJoint::FixedJoint() = default;
// The copy has no impl until it is enabled and does not inherit the broken state.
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
  // Marks the anchor as chosen by hand, so it is not derived again.
  autoConfigureConnectedAnchor = false;
  Touch();
}
void FixedJoint::SetBreakForce(float f) {
  breakForce_ = f;
  if (impl_)
    if (WorldImpl* w = WorldFor(this, impl_->worldId)) w->UpdateJointThreshold(this);
}
void FixedJoint::SetBreakTorque(float t) {
  // Crossing between finite and infinite changes whether torque has to be measured, hence the
  // touch.
  const bool feedbackChanged = std::isfinite(t) != std::isfinite(breakTorque_);
  breakTorque_ = t;
  if (feedbackChanged) Touch();
}
void FixedJoint::SetEnableCollision(bool on) {
  if (on == enableCollision_) return;
  enableCollision_ = on;
  Touch();
}

// The index is negative while the world does not list the joint.
bool FixedJoint::inSimulation() const { return impl_ && impl_->index >= 0; }
glm::vec3 FixedJoint::currentForce() const {
  return impl_ && impl_->constraint && impl_->constraint->getJointFeedback() ? ToGlm(impl_->feedback.m_appliedForceBodyA)
                                                                            : glm::vec3(0);
}
glm::vec3 FixedJoint::currentTorque() const {
  return impl_ && impl_->constraint && impl_->constraint->getJointFeedback() ? ToGlm(impl_->feedback.m_appliedTorqueBodyA)
                                                                            : glm::vec3(0);
}

}  // namespace qorm
