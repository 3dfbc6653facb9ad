#pragma once
// Component: behaviour attached to a GameObject. Override the lifecycle hooks you need;
// the scene calls them in the frame order documented in Scene.h.
// Threading: main thread only (hooks run inside the scene's frame).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace qorm {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;
struct RoutineHandle;

// Every component class says QORM_COMPONENT(Name) in its body: it makes the type copyable
// by Instantiate and gives it a printable name.
#define QORM_COMPONENT(T)                                                                  \
 public:                                                                                   \
  std::unique_ptr<::qorm::Component> Clone() const override { return std::make_unique<T>(*this); } \
  const char* TypeName() const override { return #T; }

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  ~Component() override;

  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual const char* TypeName() const = 0;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Lifecycle. Default bodies do nothing; the per-frame ones also tell the scene to stop calling.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { skip_ |= kSkipFixed; }
  virtual void Update() { skip_ |= kSkipUpdate; }
  virtual void LateUpdate() { skip_ |= kSkipLate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnJointBreak(float breakForce) {}

  // Routines (see engine/routine/Routine.h). They end when this object is destroyed or deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // Sibling lookups, forwarded to the object.
  template <typename T> T* GetComponent() const;
  template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T> T* GetComponentInParent() const;

  bool started() const { return started_; }
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class GameObject;
  friend class Scene;
  static constexpr uint8_t kSkipFixed = 1, kSkipUpdate = 2, kSkipLate = 4;
  static constexpr uint8_t kSkipAll = kSkipFixed | kSkipUpdate | kSkipLate;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool pendingDestroy_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  uint8_t skip_ = 0;
  uint64_t startFrame_ = 0;     // first frame whose start phase may run Start
  size_t sceneIndex_ = SIZE_MAX;
  size_t tickIndex_ = SIZE_MAX;  // in the scene's ticking list
};

}  // namespace qorm
