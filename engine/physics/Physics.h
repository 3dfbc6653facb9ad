#pragma once
// Physics: rigid bodies, colliders, triggers, fixed joints, queries and contact events over Bullet.
//
// - One PhysicsWorld per scene (PhysicsWorld::Install). It is a FrameSystem at order 0: each
//   FixedStep(dt) runs exactly one Bullet step of dt, then sends contact, trigger and joint-break
//   callbacks from one scan of Bullet's contact manifolds (never from inside Bullet), so callbacks
//   may add, move, disable or destroy anything.
// - The Transform is authoritative. Before a step, bodies and colliders whose Transform::hasChanged
//   is set are teleported (kinematic bodies are moved, so they push what they meet) and the flag is
//   cleared; after the step simulated poses are written back with SetWorldPoseFromSimulation.
//   Bodies with interpolation set get, in LateFrame, the pose between their last two step poses.
// - Inactive objects are not in the Bullet world. Bullet objects are made on first activation and
//   kept while inactive; re-activation only adds them back. Adds are batched before the next step
//   or query.
// - Layers: GameObject::layer (0-31) against a 32x32 collision matrix; all layers collide by default.
// - Queries (Raycast, RaycastAll, OverlapSphere) ignore triggers.
// - Bodies whose state turns non-finite leave the simulation with one log line.
//
// Components: Rigidbody.h, Collider.h (Box/Sphere/Capsule/MeshCollider), FixedJoint.h.
// Units: metres, kilograms, seconds, newtons; velocities in m/s and rad/s.
// Threading: main thread only; Bullet runs inside FixedStep on the same thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Scene.h"

namespace qorm {

class Collider;
class Rigidbody;
class FixedJoint;
class GameObject;

namespace detail {
struct WorldImpl;
}

struct ContactPoint {
  glm::vec3 point{0};   // world position, midway between the two surfaces
  glm::vec3 normal{0};  // world, pointing from the other collider towards this one
  float separation = 0; // negative while penetrating
  float impulse = 0;    // normal impulse applied at this point in the step (N s)
};

// What OnCollisionEnter receives. Like the usual engine convention, `collider`, `rigidbody` and
// `gameObject` describe the OTHER side; `thisCollider` is the receiver's own collider.
// Valid during the callback only: copy what you need.
struct Collision {
  Collider* collider = nullptr;
  Collider* thisCollider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other side's body, null for a static collider
  GameObject* gameObject = nullptr;
  glm::vec3 impulse{0};           // sum of the pair's applied normal impulses in the step
  glm::vec3 relativeVelocity{0};  // other's velocity minus ours, before the step
  std::span<const ContactPoint> contacts;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

struct RaycastHit {
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
};

constexpr uint32_t kAllLayers = 0xffffffffu;

class PhysicsWorld : public FrameSystem {
 public:
  // Creates the scene's world (or returns the existing one). It lives on a hidden object named
  // "PhysicsWorld" and goes away with the scene.
  static PhysicsWorld* Install(Scene& scene);
  static PhysicsWorld* Of(const Scene* scene);
  static PhysicsWorld* Current() { return Of(Scene::Current()); }

  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  void FixedStep(float dt) override;
  void LateFrame() override;

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(const glm::vec3& g);

  void SetLayerCollision(int a, int b, bool collide);
  bool GetIgnoreLayerCollision(int a, int b) const;
  uint32_t LayerCollisionMask(int layer) const;

  // Solver defaults (Bullet's own unless changed).
  int defaultSolverIterations() const;
  void SetDefaultSolverIterations(int iterations);
  // Solver iterations given to every joint (Bullet iterates those rows this many times); a 10-block
  // jointed tower sags 1.3 cm at 20, 0.75 cm at 30, 0.5 cm at 40. Applies to joints built afterwards.
  int jointSolverIterations() const { return jointIterations_; }
  void SetJointSolverIterations(int n) { jointIterations_ = n < 1 ? 1 : n; }
  // Bodies whose speeds stay under these for `time` seconds fall asleep (Bullet: 0.8 m/s, 1 rad/s, 2 s).
  void SetSleepThresholds(float linear, float angular);
  void SetSleepTime(float seconds);
  float sleepLinearThreshold() const { return sleepLinear_; }
  float sleepAngularThreshold() const { return sleepAngular_; }
  // Contact breaking threshold (Bullet's default 0.02 m); smaller keeps fewer stale points.
  void SetContactBreakingThreshold(float metres);
  // Random convex hulls above this many points are reduced to their hull's extreme points on
  // creation (0 = keep every point).
  void SetHullVertexLimit(int points) { hullVertexLimit_ = points; }
  int hullVertexLimit() const { return hullVertexLimit_; }
  // Collision margin given to new convex hulls (Bullet's default 0.04 m).
  void SetHullMargin(float metres) { hullMargin_ = metres; }
  float hullMargin() const { return hullMargin_; }

  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    uint32_t layerMask = kAllLayers);
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     uint32_t layerMask = kAllLayers);
  // `skipChildrenOf`: colliders (and bodies) directly under it are left out, untested.
  std::vector<Collider*> OverlapSphere(const glm::vec3& centre, float radius, uint32_t layerMask = kAllLayers,
                                       const Transform* skipChildrenOf = nullptr);
  // Whether OverlapSphere would find this collider.
  bool SphereTouches(const Collider* collider, const glm::vec3& centre, float radius);
  void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

  // Adds pending bodies, colliders and joints now (done before every step and query anyway).
  void Flush();

  // Counters for tests and benchmarks.
  int bodyCount() const;        // rigid bodies in the Bullet world
  int collisionObjectCount() const;  // everything in the Bullet world
  int constraintCount() const;
  // Broadphase pairs now, and pairs of two moving objects refused so far: each moving object
  // keeps at most 96 pairs with other moving ones, so bodies piled on one spot cost bounded
  // memory (pairs with static colliders and triggers are never refused).
  int pairCount() const;
  size_t refusedPairCount() const;

  detail::WorldImpl& impl() { return *impl_; }

 private:
  friend class PhysicsWorldHost;
  explicit PhysicsWorld(Scene* scene);

  Scene* scene_;
  std::unique_ptr<detail::WorldImpl> impl_;
  glm::vec3 gravity_{0, -9.81f, 0};
  uint32_t layerMatrix_[32];
  float sleepLinear_ = 0.8f, sleepAngular_ = 1.0f;
  int hullVertexLimit_ = 0;
  int jointIterations_ = 30;
  float hullMargin_ = 0.04f;
};

// Static access to the current scene's world. Without a world, queries find nothing.
class Physics {
 public:
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance = 1e30f, uint32_t layerMask = kAllLayers);
  static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance = 1e30f, uint32_t layerMask = kAllLayers);
  static std::vector<Collider*> OverlapSphere(const glm::vec3& centre, float radius,
                                              uint32_t layerMask = kAllLayers, const Transform* skipChildrenOf = nullptr);
  static bool SphereTouches(const Collider* collider, const glm::vec3& centre, float radius);
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
  static void SetLayerCollision(int a, int b, bool collide);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true) { SetLayerCollision(a, b, !ignore); }
  static bool GetIgnoreLayerCollision(int a, int b);
  static int defaultSolverIterations();
  static void SetDefaultSolverIterations(int iterations);
};

}  // namespace qorm
