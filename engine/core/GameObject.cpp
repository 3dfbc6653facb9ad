/*
 * Turns changes of active flag, parent or prefab mark into lifecycle calls on components. Each
 * such change ends in RefreshActiveInHierarchy, which works out the effective state, stops if it
 * is unchanged, and otherwise runs the hooks on this object before going down to its children.
 * Flags on each component keep Awake to one call and pair OnEnable with OnDisable.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

namespace qorm {

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  scene_->RegisterComponent(raw);
  if (activeInHierarchy_) ActivateComponent(raw);
}

Component* GameObject::AddComponentCopy(const Component& source) {
  std::unique_ptr<Component> c = source.Clone();
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

void GameObject::ActivateComponent(Component* c) {
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // Awake may have destroyed the component or switched the object off; a later activation then
  // resumes at OnEnable.
  if (c->destroyed_ || !activeInHierarchy_) return;
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
  if (c->enabled_ && !c->started_ && !c->destroyed_) scene_->QueueStart(c);
}

void GameObject::DeactivateComponent(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  c->StopAllRoutines();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::MarkAsPrefab() {
  prefab_ = true;
  RefreshActiveInHierarchy();
}

void GameObject::OnParentChanged() { RefreshActiveInHierarchy(); }

void GameObject::RefreshActiveInHierarchy() {
  const Transform* p = transform_.parent();
  const bool parentActive = p ? p->gameObject()->activeInHierarchy_ : true;
  const bool parentPrefab = p ? p->gameObject()->prefab_ : false;
  // Being refreshed under a prefab marks this object too, and moving it out later does not clear
  // the mark here.
  if (parentPrefab) prefab_ = true;
  const bool now = activeSelf_ && parentActive && !prefab_ && !constructing_;
  if (now == activeInHierarchy_) return;
  // Stored before the hooks run, so a component added by one of them is activated in Attach, and a
  // nested SetActive compares against the new state.
  activeInHierarchy_ = now;
  if (now) {
    // A prepared copy switched on is cold in the cache: ask for all its components at once
    // rather than waiting for each in turn.
    for (const auto& c : components_) __builtin_prefetch(c.get());
    for (const Transform* child : transform_.children()) __builtin_prefetch(child);
    // Indexed with the size read each round, since a hook may add components and reallocate the
    // vector.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->destroyed_) ActivateComponent(c);
      if (!activeInHierarchy_) return;  // a component switched us off again
    }
    for (size_t i = 0; i < transform_.children().size(); ++i)
      transform_.children()[i]->gameObject()->RefreshActiveInHierarchy();
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->destroyed_) DeactivateComponent(c);
    }
    for (size_t i = 0; i < transform_.children().size(); ++i)
      transform_.children()[i]->gameObject()->RefreshActiveInHierarchy();
  }
}

}  // namespace qorm
