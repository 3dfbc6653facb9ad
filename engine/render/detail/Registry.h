#pragma once
// Live lists of enabled render components, so the renderer walks plain arrays instead of the scene.
#include <vector>

namespace qorm::detail {

// A component's place in its list; copies (Instantiate) start unregistered.
struct RegistrySlot {
  int index = -1;
  RegistrySlot() = default;
  RegistrySlot(const RegistrySlot&) {}
  RegistrySlot& operator=(const RegistrySlot&) { return *this; }
};

template <typename T>
struct Registry {
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
  static void Add(T* c, RegistrySlot& slot) {
    if (slot.index >= 0) return;
    slot.index = static_cast<int>(List().size());
    List().push_back(c);
  }
  // Swap-remove: `slotOf` finds the moved element's slot.
  template <typename SlotOf>
  static void Remove(RegistrySlot& slot, SlotOf slotOf) {
    auto& l = List();
    if (slot.index < 0 || slot.index >= static_cast<int>(l.size())) return;
    T* last = l.back();
    l[slot.index] = last;
    slotOf(last).index = slot.index;
    l.pop_back();
    slot.index = -1;
  }
};

}  // namespace qorm::detail
