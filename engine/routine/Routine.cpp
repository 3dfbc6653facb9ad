/*
 * Runs coroutines as game routines, each root holding one record in a RoutineScheduler. Start
 * resumes a routine until its first co_await, where the awaiter calls RegisterWait to store the
 * suspended handle and queue the record id. The Run methods pass their queue to RunList, which
 * picks the waits now due and calls Resume on each. An awaited child shares its root's record, so
 * a whole call chain waits, resumes and is stopped as one. Record ids are reused, so handles also
 * carry a generation that goes stale when the record is freed.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <cassert>

#include "engine/time/Time.h"

namespace qorm {
namespace {
RoutineScheduler* g_current = nullptr;
}

bool RoutineHandle::IsRunning() const {
  RoutineScheduler* s = RoutineScheduler::Current();
  return s && s->IsRunning(*this);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // The parent is copied out first because destroy() frees the coroutine frame this awaiter lives
  // in. Clearing the parent's child link keeps its promise destructor from destroying the same
  // frame twice.
  Handle parent = h.promise().continuation;
  if (!parent) return std::noop_coroutine();  // root: the scheduler sees done() and cleans up
  parent.promise().child = {};
  h.destroy();
  return parent;
}

// Links the child under its parent, then transfers control straight into it. Because the child
// takes the root's record id, its own waits land on that record, and destroying the parent's frame
// destroys the child through the promise.
std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  child.promise().record = parent.promise().record;
  child.promise().continuation = parent;
  parent.promise().child = child;
  Handle c = child;
  child = {};
  return c;
}

// Suspending even for a wait of zero seconds means the routine continues from a scheduler phase,
// not inline.
bool WaitAwaiter::await_ready() const noexcept { return false; }

void WaitAwaiter::await_suspend(Routine::Handle h) {
  double target = 0;
  if (kind == WaitKind::Seconds) target = Time::timeAsDouble() + seconds;
  if (kind == WaitKind::RealSeconds) target = Time::unscaledTimeAsDouble() + seconds;
  RoutineScheduler* s = RoutineScheduler::Current();
  assert(s && "routine awaited with no scheduler");
  s->RegisterWait(h.promise().record, h, kind, target, std::move(predicate));
}

// Record 0 is a placeholder that is never handed out, so id 0 can mean "no routine" in handles and
// "empty" in the free list.
RoutineScheduler::RoutineScheduler() : records_(1), previous_(g_current) { g_current = this; }

RoutineScheduler::~RoutineScheduler() {
  StopAll();
  if (g_current == this) g_current = previous_;
}

RoutineScheduler* RoutineScheduler::Current() { return g_current; }

uint32_t RoutineScheduler::Allocate() {
  uint32_t id;
  if (freeHead_) {
    id = freeHead_;
    freeHead_ = records_[id].nextFree;
  } else {
    id = static_cast<uint32_t>(records_.size());
    // Growing the vector may move the records, so a Record reference must not be kept across a
    // call that can allocate.
    records_.emplace_back();
  }
  Record& r = records_[id];
  r.used = true;
  ++running_;
  return id;
}

void RoutineScheduler::Free(uint32_t id) {
  Record& r = records_[id];
  uint32_t gen = r.generation + 1;
  // Generation 0 is skipped on wrap-around because a default RoutineHandle carries it.
  if (gen == 0) gen = 1;
  r = Record{};
  r.generation = gen;
  r.nextFree = freeHead_;
  freeHead_ = id;
  --running_;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t id = Allocate();
  Record& r = records_[id];
  r.root = h;
  r.owner = owner;
  h.promise().record = id;
  // The handle is built before Resume, since the routine may finish, or grow records_, during its
  // first run. If it finishes, the caller gets a handle that already reports not running.
  RoutineHandle handle{id, r.generation};
  if (owner) byOwner_[owner].push_back(id);
  r.waiting = h;
  Resume(id);
  return handle;
}

void RoutineScheduler::RegisterWait(uint32_t id, std::coroutine_handle<> waiting, WaitKind kind, double target,
                                    std::function<bool()> predicate) {
  Record& r = records_[id];
  // This is the innermost suspended coroutine, which may be a child; Resume continues there, while
  // root is what gets checked for completion.
  r.waiting = waiting;
  r.kind = kind;
  r.target = target;
  r.predicate = std::move(predicate);
  // A wait registered outside a frame (set-up) counts as registered in the frame before the next.
  r.registeredFrame = Time::inFrame() ? Time::frameCount() + 1 : Time::frameCount();
  r.registeredFixedStep = Time::fixedStepCount();
  r.sequence = ++sequence_;
  switch (kind) {
    case WaitKind::EndOfFrame: endWaiters_.push_back(id); break;
    case WaitKind::FixedStep: fixedWaiters_.push_back(id); break;
    default: frameWaiters_.push_back(id); break;
  }
}

void RoutineScheduler::Resume(uint32_t id) {
  Record& r = records_[id];
  std::coroutine_handle<> h = r.waiting;
  // The old wait is cleared before resuming because the body may register its next one during
  // resume(); clearing afterwards would erase it.
  r.waiting = {};
  r.kind = WaitKind::None;
  r.predicate = nullptr;
  r.running = true;
  h.resume();
  // records_ may have grown while running: look the record up again.
  Record& after = records_[id];
  after.running = false;
  if (after.stopRequested || after.root.done()) Finish(id);
}

void RoutineScheduler::DetachFromOwner(uint32_t id) {
  Record& r = records_[id];
  if (!r.owner) return;
  auto it = byOwner_.find(r.owner);
  if (it != byOwner_.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), id), v.end());
    // Empty entries must go, because HasRoutines only tests whether the key exists.
    if (v.empty()) byOwner_.erase(it);
  }
  r.owner = nullptr;
}

void RoutineScheduler::Finish(uint32_t id) {
  DetachFromOwner(id);
  Routine::Handle root = records_[id].root;
  // The record is freed before the frame is destroyed, so destructors of the routine's locals that
  // call the scheduler find the routine already ended.
  Free(id);
  if (root) root.destroy();  // destroys any awaited child routines too
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  return h.id != 0 && h.id < records_.size() && records_[h.id].used && records_[h.id].generation == h.generation &&
         !records_[h.id].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle h) {
  if (!IsRunning(h)) return;
  Record& r = records_[h.id];
  if (r.running) {
    // Stopping itself (or an ancestor in the call): end it at its next suspension.
    r.stopRequested = true;
    DetachFromOwner(h.id);
    return;
  }
  Finish(h.id);
}

bool RoutineScheduler::HasRoutines(const Component* owner) const { return byOwner_.count(owner) != 0; }

void RoutineScheduler::StopAllOf(const Component* owner) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  // Works on a copy, as Stop edits the owner's list through DetachFromOwner.
  std::vector<uint32_t> ids = it->second;
  for (uint32_t id : ids) {
    if (!records_[id].used) continue;
    Stop({id, records_[id].generation});
  }
}

void RoutineScheduler::StopAll() {
  // A running routine is skipped because destroying a coroutine that is not suspended is undefined
  // behaviour.
  for (uint32_t id = 1; id < records_.size(); ++id)
    if (records_[id].used && !records_[id].running) Finish(id);
}

void RoutineScheduler::RunList(std::vector<uint32_t>& list, bool frameWaits) {
  if (list.empty()) return;
  const uint64_t frame = Time::frameCount();
  const uint64_t step = Time::fixedStepCount();
  const double now = Time::timeAsDouble(), nowReal = Time::unscaledTimeAsDouble();
  struct Due {
    double order;
    uint64_t sequence;
    uint32_t id;
  };
  std::vector<Due> due;
  std::vector<uint32_t> keep;
  keep.reserve(list.size());
  const double dt = Time::deltaTime(), udt = Time::unscaledDeltaTime();
  for (uint32_t id : list) {
    Record& r = records_[id];
    if (!r.used || !r.waiting) continue;  // stopped or already resumed
    bool ready = false;
    double order = 0;  // when within this frame it became due, 0..1
    switch (r.kind) {
      // A wait made during frame 10 stores 11, so it cannot resume in frame 10 even if its time is
      // already up.
      case WaitKind::NextFrame: ready = r.registeredFrame <= frame; break;
      case WaitKind::EndOfFrame: ready = true; break;
      case WaitKind::FixedStep: ready = r.registeredFixedStep < step; break;
      case WaitKind::Seconds:
        ready = r.registeredFrame <= frame && now >= r.target;
        // Example: with dt 0.02 and now 1.00, a target of 0.985 gives 0.25 and one of 0.995 gives
        // 0.75, so the earlier target resumes first. Next-frame and predicate waits keep order 0.
        if (ready && dt > 0) order = std::clamp(1.0 - (now - r.target) / dt, 0.0, 1.0);
        break;
      case WaitKind::RealSeconds:
        ready = r.registeredFrame <= frame && nowReal >= r.target;
        if (ready && udt > 0) order = std::clamp(1.0 - (nowReal - r.target) / udt, 0.0, 1.0);
        break;
      case WaitKind::Until: ready = r.registeredFrame <= frame && r.predicate && r.predicate(); break;
      case WaitKind::None: break;
    }
    if (ready)
      due.push_back({order, r.sequence, id});
    else
      keep.push_back(id);
  }
  // The queue is replaced before anything resumes, so waits registered by the resumed routines are
  // appended to it and looked at in a later pass.
  list.swap(keep);
  if (frameWaits)
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
      return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
  for (const Due& d : due) {
    Record& r = records_[d.id];
    // A routine resumed earlier in this loop may have stopped this one or caused its record to be
    // reused. Each wait has its own sequence number, so a mismatch means this entry is out of
    // date.
    if (r.used && r.waiting && r.sequence == d.sequence) Resume(d.id);
  }
}

void RoutineScheduler::RunFrameWaits() { RunList(frameWaiters_, true); }
void RoutineScheduler::RunEndOfFrame() { RunList(endWaiters_, false); }
void RoutineScheduler::RunFixedStepWaits() { RunList(fixedWaiters_, false); }

}  // namespace qorm
