#pragma once
// Ref<T>: a weak handle to a GameObject or Component. Reads null once the target dies.
// Keep Refs, never raw pointers, across frames.
// Threading: handles are process-wide (a Ref reads right across scenes); main thread only.
#include <type_traits>

#include "engine/core/Object.h"

namespace qorm {

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Object*>(target)->Handle() : HandleId{}) {}
  Ref(const Ref& other) : id_(Remapped(other.id_)) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}
  Ref& operator=(const Ref& other) {
    id_ = other.id_;
    return *this;
  }
  Ref& operator=(T* target) {
    id_ = target ? static_cast<const Object*>(target)->Handle() : HandleId{};
    return *this;
  }

  T* Get() const { return static_cast<T*>(HandleTable::Resolve(id_)); }
  bool IsAlive() const { return HandleTable::Resolve(id_) != nullptr; }
  explicit operator bool() const { return IsAlive(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return Get() == p; }
  HandleId Id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  static HandleId Remapped(HandleId id) {
    if (auto* map = RefRemapScope::Current()) {
      if (auto it = map->find(id.index); it != map->end() && HandleTable::Resolve(id)) return it->second;
    }
    return id;
  }
  HandleId id_;
};

// Ref<Base> to Ref<Derived>: null when the target is not a Derived.
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace qorm
