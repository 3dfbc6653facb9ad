#pragma once
// The scene: owns every GameObject and runs the frame.
//
// One frame (Scene::Frame):
//  1. systems' BeginFrame: platform events, input devices, input action callbacks
//  2. pending Starts (components created during frame N start at the beginning of N+1)
//  3. fixed steps while the scaled accumulator holds one: FixedUpdate on every component,
//     systems' FixedStep (one physics step and its contact/trigger/joint callbacks),
//     routines waiting for a fixed step
//  4. Update; then routines waiting for a frame, seconds, real seconds or a condition
//  5. LateUpdate; systems' LateFrame
//  6. systems' Render (headless skips drawing, not the phase)
//  7. routines waiting for the end of the frame
//  8. deferred and delayed destruction; systems' EndFrame; frame counter + 1
// Units: seconds (Time.h). Threading: main thread only; one scene runs its frame at a time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace qorm {

class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float dt) {}
  virtual void LateFrame() {}
  virtual void Render() {}
  virtual void EndFrame() {}
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;

  // The scene game code talks to (the most recently created one still alive).
  static Scene* Current();

  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Deep copy of a tree. Refs inside the copied tree point into the copy; others keep their
  // target. The copy is active when `active` and the source root's activeSelf say so.
  GameObject* Instantiate(GameObject* source, const glm::vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr, bool active = true);
  // Keeps the source root's local pose under the new parent.
  GameObject* Instantiate(GameObject* source, GameObject* parent = nullptr, bool active = true);

  void Destroy(GameObject* obj, float delaySeconds = 0);
  void Destroy(Component* c, float delaySeconds = 0);
  void DestroyImmediate(GameObject* obj);
  void DestroyImmediate(Component* c);

  template <typename T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : behaviours_)
      if (c && !c->destroyed_ && c->owner_->activeInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  template <typename T>
  T* FindObjectOfType() const {
    for (Component* c : behaviours_)
      if (c && !c->destroyed_ && c->owner_->activeInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  GameObject* Find(const std::string& name) const;  // first active object with that name
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  size_t objectCount() const { return objects_.size(); }

  // Systems run in ascending order.
  void AddSystem(FrameSystem* system, int order = 0);
  void RemoveSystem(FrameSystem* system);

  void Frame(double unscaledDeltaTime);
  bool inFrame() const { return inFrame_; }
  RoutineScheduler& routines() { return routines_; }

  // Engine internals.
  void RegisterComponent(Component* c);
  void QueueStart(Component* c);

 private:
  friend class GameObject;
  void RunStarts();
  void ProcessDestroys();
  void RemoveObject(GameObject* obj);
  void DestroyTree(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void FreeGraveyard();
  GameObject* CopyTree(GameObject* source, GameObject* parent, bool active, const glm::vec3* position,
                       const glm::quat* rotation);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;
  // Started components that may still have a fixed, frame or late update: the per-frame passes
  // walk this instead of every component (inactive templates and copies never start). One that
  // turns out to override none of the three leaves it after its first calls.
  std::vector<Component*> ticking_;
  bool tickingDirty_ = false;
  void Untick(Component* c);
  // Drops the emptied slots of a component list, renumbering what stays.
  static void Compact(std::vector<Component*>& list, size_t Component::*index, bool& dirty);
  std::vector<Component*> startQueue_;
  struct PendingDestroy {
    HandleId target;
    double dueTime;
    bool isObject;
  };
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<std::unique_ptr<GameObject>> graveObjects_;
  std::vector<std::unique_ptr<Component>> graveComponents_;
  struct SystemEntry {
    FrameSystem* system;
    int order;
  };
  std::vector<SystemEntry> systems_;
  RoutineScheduler routines_;
  bool inFrame_ = false;
  bool behavioursDirty_ = false;
  Scene* previous_ = nullptr;
};

// Unity-style free functions on the current scene.
GameObject* Instantiate(GameObject* source, const glm::vec3& position, const glm::quat& rotation,
                        GameObject* parent = nullptr);
GameObject* Instantiate(GameObject* source, GameObject* parent = nullptr);
void Destroy(GameObject* obj, float delaySeconds = 0);
void Destroy(Component* c, float delaySeconds = 0);
void DestroyImmediate(GameObject* obj);
void DestroyImmediate(Component* c);

}  // namespace qorm
