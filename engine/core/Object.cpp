/*
 * Manages the process-wide table that ties handles to live objects. Constructing an Object takes a
 * slot and destroying it frees the slot under a new generation, so old handles stop resolving. For
 * tree copies, handles can be reserved beforehand and queued, and the copy constructor then binds
 * those instead of allocating.
 */
#include "engine/core/Object.h"

#include <cassert>

namespace qorm {
namespace {
// Freed slots form a list linked through nextFree; 0 ends it, as slot 0 is never handed out.
uint32_t g_freeHead = 0;
size_t g_live = 0;
const std::unordered_map<uint32_t, HandleId>* g_remap = nullptr;
ReservedHandleQueue* g_reserved = nullptr;
}  // namespace

std::vector<HandleTable::Slot> HandleTable::slots_(1);

HandleId HandleTable::Reserve() {
  auto& s = Slots();
  uint32_t index;
  if (g_freeHead != 0) {
    index = g_freeHead;
    g_freeHead = s[index].nextFree;
  } else {
    index = static_cast<uint32_t>(s.size());
    s.emplace_back();
  }
  Slot& slot = s[index];
  slot.used = true;
  // Until Bind sets a target, the handle resolves to null.
  slot.target = nullptr;
  ++g_live;
  return {index, slot.generation};
}

void HandleTable::Bind(HandleId id, Object* target) {
  auto& s = Slots();
  assert(id.index < s.size() && s[id.index].generation == id.generation);
  s[id.index].target = target;
}

HandleId HandleTable::Allocate(Object* target) {
  HandleId id = Reserve();
  Slots()[id.index].target = target;
  return id;
}

void HandleTable::Release(HandleId id) {
  auto& s = Slots();
  if (id.index == 0 || id.index >= s.size()) return;
  Slot& slot = s[id.index];
  if (slot.generation != id.generation || !slot.used) return;
  slot.target = nullptr;
  slot.used = false;
  // After {5, 1} is released, slot 5 is at generation 2 and the next Reserve returns {5, 2}. Zero
  // is skipped on wrap-around.
  if (++slot.generation == 0) slot.generation = 1;
  slot.nextFree = g_freeHead;
  g_freeHead = id.index;
  --g_live;
}

size_t HandleTable::LiveCount() { return g_live; }

RefRemapScope::RefRemapScope(const std::unordered_map<uint32_t, HandleId>* map) : previous_(g_remap) {
  g_remap = map;
}
RefRemapScope::~RefRemapScope() { g_remap = previous_; }
const std::unordered_map<uint32_t, HandleId>* RefRemapScope::Current() { return g_remap; }

// Scopes nest through previous_, so they must end in reverse order of creation.
ReservedHandleQueue::ReservedHandleQueue(std::vector<HandleId> handles)
    : handles_(std::move(handles)), previous_(g_reserved) {
  g_reserved = this;
}
ReservedHandleQueue::~ReservedHandleQueue() {
  // Whatever was not used goes back to the table.
  for (size_t i = next_; i < handles_.size(); ++i) HandleTable::Release(handles_[i]);
  g_reserved = previous_;
}
HandleId ReservedHandleQueue::Next() {
  if (!g_reserved || g_reserved->next_ >= g_reserved->handles_.size()) return {};
  return g_reserved->handles_[g_reserved->next_++];
}

Object::Object() : handle_(HandleTable::Allocate(this)) {}

// Handles are taken in the order objects are copied, so the queue must be filled in that order.
Object::Object(const Object&) {
  HandleId reserved = ReservedHandleQueue::Next();
  if (reserved.index != 0) {
    handle_ = reserved;
    HandleTable::Bind(handle_, this);
  } else {
    handle_ = HandleTable::Allocate(this);
  }
}

Object::~Object() { HandleTable::Release(handle_); }

}  // namespace qorm
