#pragma once
// Rigidbody: a simulated (or kinematic) body. Its shape is made of the colliders on its object and
// on child objects without a body of their own; mass properties follow those colliders.
// Units: kilograms, metres, seconds; angular velocity in rad/s. Threading: main thread only.
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace qorm {

class PhysicsWorld;
class Collider;
class FixedJoint;
namespace detail {
struct BodyImpl;
struct WorldImpl;
}

enum class ForceMode : int { Force = 0, Acceleration = 1, Impulse = 2, VelocityChange = 3 };
enum class CollisionDetectionMode : int { Discrete = 0, Continuous = 1, ContinuousDynamic = 2 };

class Rigidbody final : public Component {
  QORM_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  // Render-side interpolation between the last two fixed-step poses.
  bool interpolate = false;
  CollisionDetectionMode collisionDetectionMode() const { return ccd_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);
  // Applied to this body's joints (Bullet iterates per constraint); 0 = the world's default.
  int solverIterations() const { return solverIterations_; }
  void SetSolverIterations(int n);

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const glm::vec3& w);
  glm::vec3 position() const;  // the object's simulated position
  glm::quat rotation() const;

  // World-space centre of mass and its offset from the object's origin (object axes).
  glm::vec3 worldCenterOfMass() const;
  glm::vec3 centerOfMass() const;
  // Overrides the centre of mass (object axes); ResetCenterOfMass goes back to the colliders'.
  void SetCenterOfMass(const glm::vec3& local);
  void ResetCenterOfMass();
  glm::vec3 inertiaTensor() const;  // principal moments

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // p = the point of the body's colliders closest to `centre` (the centre of mass when `centre` is
  // inside or there is no collider); nothing beyond `radius` (> 0); strength falls off linearly to
  // zero at `radius`; direction from `centre` lowered by `upwardsModifier`; applied at p.
  void AddExplosionForce(float force, const glm::vec3& centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // For kinematic bodies: where the body goes in the next step (it pushes what it meets).
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& q);

  // True while the body is in the Bullet world.
  bool inSimulation() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  detail::BodyImpl* impl() const { return impl_.get(); }

 private:
  friend struct detail::WorldImpl;
  friend class PhysicsWorld;
  friend class Collider;
  friend class FixedJoint;
  void Touch();              // shape or mass settings changed: rebuild before the next step
  void ApplyFlags();         // pushes damping, gravity, ccd to Bullet
  bool Ready() const;        // flushes pending work; false when the body has no Bullet body

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  CollisionDetectionMode ccd_ = CollisionDetectionMode::Discrete;
  int solverIterations_ = 0;
  bool customCom_ = false;
  glm::vec3 customComLocal_{0};
  std::unique_ptr<detail::BodyImpl> impl_;
};

}  // namespace qorm
