#pragma once
// FixedJoint: locks all six degrees of freedom of this object's Rigidbody to `connectedBody`, or to
// the world when that is null. The relative pose is taken when the joint enters the world.
//
// Breaking: Bullet disables a constraint when one solver row's impulse in a step reaches its
// threshold. Thresholds are kept as forces and given to Bullet as breakForce x fixedDeltaTime,
// recomputed whenever fixedDeltaTime changes, so a joint breaks at the same load in slow motion.
// Bullet has one threshold for all six rows, so breakForce also bounds the angular rows (in N m);
// a finite breakTorque additionally breaks the joint when the torque it applied in a step
// (from Bullet's joint feedback) reaches breakTorque. A broken joint leaves the world and its
// object's components get OnJointBreak(breakForce).
// Units: newtons for breakForce, newton-metres for breakTorque, metres. Threading: main thread only.
#include <limits>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace qorm {

class Rigidbody;
namespace detail {
struct JointImpl;
struct WorldImpl;
}

class FixedJoint final : public Component {
  QORM_COMPONENT(FixedJoint)
 public:
  FixedJoint();
  FixedJoint(const FixedJoint& other);
  ~FixedJoint() override;

  Ref<Rigidbody> connectedBody() const { return connectedBody_; }
  void SetConnectedBody(Rigidbody* body);
  // Anchor in this object's local space; connected anchor in the connected body's local space, or
  // in world space for a joint to the world. Computed from the anchor unless set.
  glm::vec3 anchor{0};
  const glm::vec3& connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const glm::vec3& a);
  bool autoConfigureConnectedAnchor = true;

  float breakForce() const { return breakForce_; }
  void SetBreakForce(float f);
  float breakTorque() const { return breakTorque_; }
  void SetBreakTorque(float t);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool on);

  bool broken() const { return broken_; }
  bool inSimulation() const;
  // Force and torque the joint applied to this body in the last step (world axes).
  glm::vec3 currentForce() const;
  glm::vec3 currentTorque() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  detail::JointImpl* impl() const { return impl_.get(); }

 private:
  friend struct detail::WorldImpl;
  void Touch();

  Ref<Rigidbody> connectedBody_;
  glm::vec3 connectedAnchor_{0};
  float breakForce_ = std::numeric_limits<float>::infinity();
  float breakTorque_ = std::numeric_limits<float>::infinity();
  bool enableCollision_ = false;
  bool broken_ = false;
  std::unique_ptr<detail::JointImpl> impl_;
};

}  // namespace qorm
