#pragma once
// GameObject: a named node with a Transform, an active flag, a layer, a tag and components.
// The Scene owns objects; objects own their components.
// Units: layers 0-31; positions in metres (Transform.h). Threading: main thread only.
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace qorm {

class Scene;

class GameObject : public Object {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // 0..31

  Scene* scene() const { return scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(const std::string& t) const { return tag == t; }
  // Templates kept by the content registry: never active in the scene, whatever activeSelf says.
  bool isPrefab() const { return prefab_; }
  void MarkAsPrefab();
  bool pendingDestroy() const { return pendingDestroy_; }
  bool destroying() const { return destroying_; }

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponentCopy(const Component& source);

  template <typename T>
  T* GetComponent() const {
    if constexpr (std::is_final_v<T>) {
      // No subclasses: an exact type check is enough and much cheaper than a cast. The game is
      // one statically linked program, so each type has one type_info: comparing addresses
      // spares the name comparison std::type_info's == makes on every mismatch.
      for (auto& c : components_)
        if (!c->destroyed_ && &typeid(*c) == &typeid(T)) return static_cast<T*>(c.get());
    } else {
      for (auto& c : components_)
        if (!c->destroyed_)
          if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy_)
      for (auto& c : components_)
        if (!c->destroyed_)
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_.children())
      child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  void Attach(std::unique_ptr<Component> c);
  void OnParentChanged();
  void RefreshActiveInHierarchy();
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);

  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool prefab_ = false;
  bool pendingDestroy_ = false;
  bool destroying_ = false;
  bool constructing_ = false;  // an Instantiate copy still being filled in
  size_t sceneIndex_ = 0;
};

template <typename T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool inc) const { return owner_->GetComponentInChildren<T>(inc); }
template <typename T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

}  // namespace qorm
