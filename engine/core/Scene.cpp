/*
 * Creates, copies, steps and tears down the objects of one scene. A component waits in the start
 * queue until RunStarts calls Start and adds it to the ticking list, which the fixed, frame and
 * late passes of Frame then walk by index. Destroy requests wait as handles until the end of the
 * frame. Torn-down objects and components move to two graveyard lists rather than being freed at
 * once, so pointers held further up the call stack stay valid. For the same reason component slots
 * are set to null during a frame and closed up at its end.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/core/Log.h"

namespace qorm {
namespace {
Scene* g_currentScene = nullptr;
}

// Remembers the scene that was current, so that destroying this one hands the role back. Time is
// reached through static calls, so its reset isn't confined to this scene.
Scene::Scene() : previous_(g_currentScene) {
  g_currentScene = this;
  Time::Reset();
}

Scene::~Scene() {
  // Routines stop while all objects still exist, before the teardown callbacks run.
  routines_.StopAll();
  // Roots first; DestroyTree takes the children along.
  while (!objects_.empty()) {
    GameObject* obj = objects_.back().get();
    while (obj->transform().parent()) obj = obj->transform().parent()->gameObject();
    DestroyTree(obj);
  }
  FreeGraveyard();
  if (g_currentScene == this) g_currentScene = previous_;
}

Scene* Scene::Current() { return g_currentScene; }

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(this, std::move(name));
  GameObject* raw = obj.get();
  raw->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  // Passing false keeps the local pose, so the new child sits at its parent's origin.
  if (parent) raw->transform().SetParent(&parent->transform(), false);
  return raw;
}

void Scene::RegisterComponent(Component* c) {
  // The stored slot lets DestroyComponentNow clear the entry without a search. Compact renumbers
  // it.
  c->sceneIndex_ = behaviours_.size();
  behaviours_.push_back(c);
}

// The two flags keep a component from being queued twice or started again. Queued during frame 7,
// it gets start frame 8, even from a system's BeginFrame, which runs before RunStarts. Queued
// between frames, it gets the current count, which EndFrame has already advanced, so it starts in
// the next frame too.
void Scene::QueueStart(Component* c) {
  if (c->startQueued_ || c->started_) return;
  c->startQueued_ = true;
  c->startFrame_ = inFrame_ ? Time::frameCount() + 1 : Time::frameCount();
  startQueue_.push_back(c);
}

GameObject* Scene::Instantiate(GameObject* source, GameObject* parent, bool active) {
  return CopyTree(source, parent, active, nullptr, nullptr);
}

GameObject* Scene::Instantiate(GameObject* source, const glm::vec3& position, const glm::quat& rotation,
                               GameObject* parent, bool active) {
  return CopyTree(source, parent, active, &position, &rotation);
}

GameObject* Scene::CopyTree(GameObject* source, GameObject* parent, bool active, const glm::vec3* position,
                            const glm::quat* rotation) {
  if (!source) {
    Log::Error("Instantiate: no source object");
    return nullptr;
  }
  // Pass 1: the object tree, and a handle for every component copy, so the map is complete
  // before any Ref is copied.
  std::unordered_map<uint32_t, HandleId> map;
  std::vector<std::pair<GameObject*, GameObject*>> pairs;  // source, copy (pre-order)
  std::vector<HandleId> reserved;
  std::function<void(GameObject*, GameObject*)> copyTree = [&](GameObject* src, GameObject* dstParent) {
    GameObject* dst = CreateObject(src->name);
    dst->constructing_ = true;
    dst->activeInHierarchy_ = false;
    dst->tag = src->tag;
    dst->layer = src->layer;
    dst->activeSelf_ = src->activeSelf_;
    if (dstParent) {
      // Linked by hand because SetParent would call OnParentChanged on a half-built copy.
      dst->transform_.parent_ = &dstParent->transform_;
      dstParent->transform_.children_.push_back(&dst->transform_);
    }
    dst->transform_.localPosition_ = src->transform_.localPosition_;
    dst->transform_.localRotation_ = src->transform_.localRotation_;
    dst->transform_.localScale_ = src->transform_.localScale_;
    map[src->InstanceId()] = dst->Handle();
    pairs.emplace_back(src, dst);
    for (auto& c : src->components_) {
      if (c->destroyed_) continue;
      HandleId h = HandleTable::Reserve();
      map[c->InstanceId()] = h;
      // The order must match the Clone calls of pass 2, which walks the same pairs and skips the
      // same destroyed components. Otherwise a copy could get the handle that the map holds for
      // another one.
      reserved.push_back(h);
    }
    for (Transform* child : src->transform_.children_) copyTree(child->gameObject(), dst);
  };
  // The copied root gets its parent only after both passes. If the parent lies inside the source
  // tree, linking now would add the copy to the children still being walked, and the copy would be
  // copied in turn.
  copyTree(source, nullptr);

  {
    // While this scope lives, Ref's copy constructor replaces ids found in the map. Ref's
    // assignment operators don't, so a Clone that assigns its Refs would keep them pointing at the
    // source tree.
    RefRemapScope remap(&map);
    ReservedHandleQueue queue(reserved);
    for (auto& [src, dst] : pairs)
      for (auto& c : src->components_) {
        if (c->destroyed_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        copy->owner_ = dst;
        Component* raw = copy.get();
        dst->components_.push_back(std::move(copy));
        RegisterComponent(raw);
      }
  }

  GameObject* root = pairs.front().second;
  if (!active) root->activeSelf_ = false;
  if (parent) {
    root->transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&root->transform_);
  }
  // Both Instantiate overloads pass either two pointers or none, so testing position covers
  // rotation.
  if (position) root->transform_.SetPositionAndRotation(*position, *rotation);
  root->transform_.MarkDirty();
  // Now bring the copy to life, parents before children.
  for (auto& [src, dst] : pairs) dst->constructing_ = false;
  root->activeInHierarchy_ = false;
  // Links, pose and components of the whole tree are in place by now, so whatever activation
  // triggers finds a complete copy.
  root->RefreshActiveInHierarchy();
  return root;
}

// Without a delay the due time is minus infinity, so the entry is due whatever the clock says. A
// delay of 2 at time 10.5 gives 12.5, and pendingDestroy_ stays unset. Repeated requests do no
// harm, because the handle stops resolving after the first one is carried out.
void Scene::Destroy(GameObject* obj, float delay) {
  if (!obj || obj->destroying_) return;
  if (delay <= 0) obj->pendingDestroy_ = true;
  destroyQueue_.push_back({obj->Handle(), delay <= 0 ? -std::numeric_limits<double>::infinity()
                                                     : Time::timeAsDouble() + delay,
                           true});
}

void Scene::Destroy(Component* c, float delay) {
  if (!c || c->destroyed_) return;
  if (delay <= 0) c->pendingDestroy_ = true;
  destroyQueue_.push_back(
      {c->Handle(), delay <= 0 ? -std::numeric_limits<double>::infinity() : Time::timeAsDouble() + delay, false});
}

// Callbacks run before this returns, but the memory stays in the graveyard until FreeGraveyard
// runs.
void Scene::DestroyImmediate(GameObject* obj) {
  if (obj) DestroyTree(obj);
}

void Scene::DestroyImmediate(Component* c) {
  if (c) DestroyComponentNow(c);
}

// The order matters. enabledCalled_ is cleared before OnDisable so that the callback isn't
// repeated, and destroyed_ is set before OnDestroy so that a nested destroy returns at once.
// Routines stop after OnDestroy, which also ends those it started. The handle goes last, so Refs
// to the component still resolve inside both callbacks.
void Scene::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  GameObject* owner = c->owner_;
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  c->destroyed_ = true;
  if (c->awoken_) c->OnDestroy();
  c->StopAllRoutines();
  if (c->sceneIndex_ < behaviours_.size() && behaviours_[c->sceneIndex_] == c) {
    behaviours_[c->sceneIndex_] = nullptr;
    behavioursDirty_ = true;
  }
  Untick(c);
  auto& list = owner->components_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == c) {
      graveComponents_.push_back(std::move(list[i]));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  c->ReleaseHandle();
}

// Works in phases over the whole tree: mark, deactivate every component, destroy the components of
// each object from last to first, then unlink and remove the objects. Deactivation is finished
// everywhere before the first component is destroyed.
void Scene::DestroyTree(GameObject* obj) {
  if (obj->destroying_) return;
  // Everyone in the tree sees it as going away before any callback runs.
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* o) {
    if (o->destroying_) return;
    o->destroying_ = true;
    tree.push_back(o);
    for (Transform* c : o->transform_.children_) collect(c->gameObject());
  };
  collect(obj);
  for (GameObject* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (!c->destroyed_) o->DeactivateComponent(c);
    }
  for (GameObject* o : tree) {
    o->activeInHierarchy_ = false;
    while (!o->components_.empty()) DestroyComponentNow(o->components_.back().get());
  }
  obj->transform_.DetachFromParent();
  // The list is in pre-order, so walking it backwards removes children before their parents.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    o->transform_.children_.clear();
    o->transform_.parent_ = nullptr;
    o->ReleaseHandle();
    RemoveObject(o);
  }
}

// Fills the gap with the last object instead of shifting the rest. Removing B from A, B, C, D
// leaves A, D, C, and D's index changes from 3 to 1, so the list doesn't keep creation order.
void Scene::RemoveObject(GameObject* obj) {
  size_t i = obj->sceneIndex_;
  if (i >= objects_.size() || objects_[i].get() != obj) return;
  graveObjects_.push_back(std::move(objects_[i]));
  if (i + 1 != objects_.size()) {
    objects_[i] = std::move(objects_.back());
    objects_[i]->sceneIndex_ = i;
  }
  objects_.pop_back();
}

void Scene::FreeGraveyard() {
  // Components go first, while the objects their owner_ points to still exist.
  graveComponents_.clear();
  graveObjects_.clear();
}

GameObject* Scene::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->name == name) return o.get();
  return nullptr;
}

// The stable sort keeps systems of equal order in the sequence they were added. The scene doesn't
// own them, so a system must be removed before it dies.
void Scene::AddSystem(FrameSystem* system, int order) {
  systems_.push_back({system, order});
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
}

void Scene::RemoveSystem(FrameSystem* system) {
  systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                [&](const SystemEntry& e) { return e.system == system; }),
                 systems_.end());
}

void Scene::RunStarts() {
  if (startQueue_.empty()) return;
  std::vector<Component*> queue;
  // Swapping the queue out lets Start queue more components without disturbing this loop.
  queue.swap(startQueue_);
  const uint64_t frame = Time::frameCount();
  for (Component* c : queue) {
    // Components destroyed meanwhile were freed only at a frame end after leaving this queue.
    if (c->destroyed_) continue;
    if (c->started_) {
      c->startQueued_ = false;
      continue;
    }
    if (c->startFrame_ > frame || !c->isActiveAndEnabled()) {
      if (c->isActiveAndEnabled())
        startQueue_.push_back(c);
      else
        c->startQueued_ = false;  // queued again when it is enabled
      continue;
    }
    c->startQueued_ = false;
    c->started_ = true;
    c->Start();
    // Joining the list after Start means no update comes before it. An index of SIZE_MAX marks a
    // component that isn't in the list.
    if (!c->destroyed_ && c->tickIndex_ == SIZE_MAX && c->skip_ != Component::kSkipAll) {
      c->tickIndex_ = ticking_.size();
      ticking_.push_back(c);
    }
  }
}

// Keeps the order: A, null, C becomes A, C, and C's index drops from 2 to 1. It must not run while
// a pass is walking the list by index.
void Scene::Compact(std::vector<Component*>& list, size_t Component::*index, bool& dirty) {
  if (!dirty) return;
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r)
    if (list[r]) {
      list[w] = list[r];
      list[w]->*index = w;
      ++w;
    }
  list.resize(w);
  dirty = false;
}

void Scene::Untick(Component* c) {
  if (c->tickIndex_ < ticking_.size() && ticking_[c->tickIndex_] == c) {
    ticking_[c->tickIndex_] = nullptr;
    tickingDirty_ = true;
  }
  c->tickIndex_ = SIZE_MAX;
}

void Scene::ProcessDestroys() {
  const double now = Time::timeAsDouble();
  // Repeats because teardown callbacks may request further destruction. In a chain of 20 objects
  // where each OnDestroy destroys the next, 16 go this frame and 4 the next.
  for (int pass = 0; pass < 16 && !destroyQueue_.empty(); ++pass) {
    std::vector<PendingDestroy> queue;
    queue.swap(destroyQueue_);
    for (const PendingDestroy& d : queue) {
      if (d.dueTime > now) {
        destroyQueue_.push_back(d);
        continue;
      }
      Object* o = HandleTable::Resolve(d.target);
      if (!o) continue;
      if (d.isObject)
        DestroyTree(static_cast<GameObject*>(o));
      else
        DestroyComponentNow(static_cast<Component*>(o));
    }
    bool more = false;
    for (auto& d : destroyQueue_)
      if (d.dueTime <= now) more = true;
    if (!more) break;
  }
}

void Scene::Frame(double dt) {
  inFrame_ = true;
  Time::BeginFrame(dt);
  // 1
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeginFrame();
  // 2
  RunStarts();
  // 3
  while (Time::TakeFixedStep()) {
    // The conditions are tested right before each call, since an earlier component may have
    // disabled or destroyed a later one in the same pass.
    for (size_t i = 0; i < ticking_.size(); ++i) {
      Component* c = ticking_[i];
      if (!c || (c->skip_ & Component::kSkipFixed) || !c->enabled_ || c->destroyed_ || !c->owner_->activeInHierarchy_)
        continue;
      c->FixedUpdate();
      if (c->skip_ == Component::kSkipAll) Untick(c);
    }
    const float fdt = Time::fixedDeltaTime();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->FixedStep(fdt);
    routines_.RunFixedStepWaits();
  }
  Time::EndFixedSteps();
  // 4
  for (size_t i = 0; i < ticking_.size(); ++i) {
    Component* c = ticking_[i];
    if (!c || (c->skip_ & Component::kSkipUpdate) || !c->enabled_ || c->destroyed_ || !c->owner_->activeInHierarchy_)
      continue;
    c->Update();
    if (c->skip_ == Component::kSkipAll) Untick(c);
  }
  routines_.RunFrameWaits();
  // 5
  for (size_t i = 0; i < ticking_.size(); ++i) {
    Component* c = ticking_[i];
    if (!c || (c->skip_ & Component::kSkipLate) || !c->enabled_ || c->destroyed_ || !c->owner_->activeInHierarchy_)
      continue;
    c->LateUpdate();
    if (c->skip_ == Component::kSkipAll) Untick(c);
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->LateFrame();
  // 6
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->Render();
  // 7
  routines_.RunEndOfFrame();
  // 8
  ProcessDestroys();
  // Components destroyed this frame may still sit in the start queue.
  if (!graveComponents_.empty())
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return c->destroyed_; }),
                      startQueue_.end());
  // Must follow the start queue cleanup above, which still reads destroyed_ from these components.
  FreeGraveyard();
  Compact(ticking_, &Component::tickIndex_, tickingDirty_);
  Compact(behaviours_, &Component::sceneIndex_, behavioursDirty_);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->EndFrame();
  Time::EndFrame();
  inFrame_ = false;
}

// These free functions need a living scene, because Current() is null without one.
GameObject* Instantiate(GameObject* s, const glm::vec3& p, const glm::quat& q, GameObject* parent) {
  return Scene::Current()->Instantiate(s, p, q, parent);
}
GameObject* Instantiate(GameObject* s, GameObject* parent) { return Scene::Current()->Instantiate(s, parent); }
void Destroy(GameObject* obj, float delay) { Scene::Current()->Destroy(obj, delay); }
void Destroy(Component* c, float delay) { Scene::Current()->Destroy(c, delay); }
void DestroyImmediate(GameObject* obj) { Scene::Current()->DestroyImmediate(obj); }
void DestroyImmediate(Component* c) { Scene::Current()->DestroyImmediate(c); }

}  // namespace qorm
