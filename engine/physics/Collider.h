#pragma once
// Colliders. A collider belongs to the nearest Rigidbody on its object or a parent; without one it
// is static. Triggers never push: they report OnTriggerEnter/Exit for what they overlap.
// Scale comes from the object's lossyScale when the collider enters the world or the object moves.
// Units: metres (sizes, centres, radii). Threading: main thread only.
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace qorm {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderImpl;
struct WorldImpl;
struct HullData;
}

class Collider : public Component {
 public:
  Collider();
  Collider(const Collider& other);
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& c);
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);
  // Resists rolling (Bullet's rolling friction): rounded debris comes to rest instead of rolling on.
  float rollingFriction() const { return rollingFriction_; }
  void SetRollingFriction(float f);

  // The body this collider is part of (null for static colliders and while out of the world).
  Rigidbody* attachedRigidbody() const;
  bool inSimulation() const;
  // Closest point of the collider's surface to `p` (p itself when inside).
  glm::vec3 ClosestPoint(const glm::vec3& p) const;
  // Builds the collision shape now, for a copy kept switched off until it is needed (a block's
  // pieces): switching it on then builds no shape. Colliders in a world keep theirs up to date.
  void PrepareShape();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  detail::ColliderImpl* impl() const { return impl_.get(); }

 protected:
  friend struct detail::WorldImpl;
  friend class PhysicsWorld;
  friend class Rigidbody;
  // The Bullet shape for the given world scale (the centre is applied by the caller). Shapes may
  // be shared between colliders with the same data.
  virtual std::shared_ptr<void> MakeShape(const glm::vec3& scale) const = 0;
  virtual float Volume(const glm::vec3& scale) const = 0;
  void Touch();  // shape changed: rebuild before the next step

 private:
  bool isTrigger_ = false;
  glm::vec3 center_{0};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  float rollingFriction_ = 0.0f;
  std::unique_ptr<detail::ColliderImpl> impl_;
};

class BoxCollider : public Collider {
  QORM_COMPONENT(BoxCollider)
 public:
  const glm::vec3& size() const { return size_; }
  void SetSize(const glm::vec3& s);

 protected:
  std::shared_ptr<void> MakeShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;

 private:
  glm::vec3 size_{1};
};

class SphereCollider : public Collider {
  QORM_COMPONENT(SphereCollider)
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);

 protected:
  std::shared_ptr<void> MakeShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  QORM_COMPONENT(CapsuleCollider)
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }  // end to end, including the caps
  void SetHeight(float h);
  int direction() const { return direction_; }  // 0 = X, 1 = Y, 2 = Z
  void SetDirection(int axis);

 protected:
  std::shared_ptr<void> MakeShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Immutable convex point set, shared by every collider (and copy) that uses it.
class ConvexHull {
 public:
  // vertexLimit > 0 keeps at most that many points (the hull's most extreme ones).
  static std::shared_ptr<const ConvexHull> Create(std::span<const glm::vec3> points, int vertexLimit = 0);
  ~ConvexHull();
  const std::vector<glm::vec3>& points() const { return points_; }
  // A reduced copy with at most `limit` points, made once and cached.
  std::shared_ptr<const ConvexHull> Reduced(int limit) const;
  const detail::HullData& data() const { return *data_; }

 private:
  ConvexHull() = default;
  std::vector<glm::vec3> points_;
  std::unique_ptr<detail::HullData> data_;
  mutable std::shared_ptr<const ConvexHull> reduced_;
  mutable int reducedLimit_ = 0;
};

// A convex mesh collider: the hull's points scaled by the object's lossyScale.
class MeshCollider : public Collider {
  QORM_COMPONENT(MeshCollider)
 public:
  const std::shared_ptr<const ConvexHull>& hull() const { return hull_; }
  void SetHull(std::shared_ptr<const ConvexHull> hull);
  bool convex = true;  // only convex meshes are simulated

 protected:
  std::shared_ptr<void> MakeShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;

 private:
  std::shared_ptr<const ConvexHull> hull_;
};

}  // namespace qorm
