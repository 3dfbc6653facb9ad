#pragma once
// Base of everything a Ref<T> can point at: game objects and components.
// Each live Object owns one slot of a process-wide handle table; a slot's generation
// changes when its object dies, so every Ref to it reads dead at once.
// Threading: the handle table is process-wide (shared by every scene); main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorm {

struct HandleId {
  uint32_t index = 0;  // 0 is the null handle
  uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
};

class Object;

class HandleTable {
 public:
  static HandleId Allocate(Object* target);
  static void Release(HandleId id);
  static Object* Resolve(HandleId id) {
    auto& s = slots_;
    if (id.index == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
  }
  // A slot taken now and bound to an object later (used while copying object trees).
  static HandleId Reserve();
  static void Bind(HandleId id, Object* target);
  static size_t LiveCount();

 private:
  struct Slot {
    Object* target = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
    bool used = false;
  };
  static std::vector<Slot>& Slots() { return slots_; }
  static std::vector<Slot> slots_;  // slot 0 stays the null handle
};

// While an object tree is being copied, handles of the source tree map to the copy's.
// Ref's copy constructor consults this so references inside the copied tree follow it.
class RefRemapScope {
 public:
  explicit RefRemapScope(const std::unordered_map<uint32_t, HandleId>* map);
  ~RefRemapScope();
  static const std::unordered_map<uint32_t, HandleId>* Current();

 private:
  const std::unordered_map<uint32_t, HandleId>* previous_;
};

// While copying components, their Object base takes its handle from this queue,
// so the handles handed out before the copy are the ones the copy ends up with.
class ReservedHandleQueue {
 public:
  explicit ReservedHandleQueue(std::vector<HandleId> handles);
  ~ReservedHandleQueue();
  static HandleId Next();  // null handle when no queue or queue empty

 private:
  std::vector<HandleId> handles_;
  size_t next_ = 0;
  ReservedHandleQueue* previous_;
};

class Object {
 public:
  Object();
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }  // identity is never copied
  virtual ~Object();

  HandleId Handle() const { return handle_; }
  uint32_t InstanceId() const { return handle_.index; }

 protected:
  // Makes every Ref to this object read dead now, before the memory goes.
  void ReleaseHandle() {
    HandleTable::Release(handle_);
    handle_ = {};
  }

 private:
  HandleId handle_;
};

}  // namespace qorm
