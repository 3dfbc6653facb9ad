#pragma once
// Resumable routines: C++20 coroutines owned by a component.
//
//   Routine Blink() { while (true) { co_await WaitSeconds(0.5f); Toggle(); } }
//   handle_ = StartRoutine(Blink());
//
// A routine runs synchronously up to its first suspension. Waits:
//   co_await NextFrame();        after Update of the next frame
//   co_await EndOfFrame();       after rendering of this frame
//   co_await NextFixedStep();    after the next physics step and its callbacks
//   co_await WaitSeconds(s);     scaled game seconds (never ends while timeScale is 0)
//   co_await WaitRealSeconds(s); unscaled seconds
//   co_await WaitUntil(pred);    checked once a frame after Update
//   co_await Other();            runs another routine to its end
// A routine ends when its object is destroyed or deactivated (not when only the component
// is disabled); its frame is destroyed, never resumed.
// Units: seconds (scaled or real). Threading: main thread only; routines resume inside the frame.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qorm {

class Component;
struct RoutineRecord;

struct RoutineHandle {
  uint32_t id = 0;
  uint32_t generation = 0;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
};

class Routine {
 public:
  struct promise_type {
    uint32_t record = 0;                   // root routine's scheduler record
    std::coroutine_handle<promise_type> continuation;  // parent awaiting this one
    std::coroutine_handle<promise_type> child;
    ~promise_type() {
      if (child) child.destroy();
    }
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // co_await on another routine: it starts at once and the caller continues when it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  Handle h_;
};

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, FixedStep, Seconds, RealSeconds, Until };

// Awaitables. Only usable inside a Routine.
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, nullptr}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, nullptr}; }
inline WaitAwaiter NextFixedStep() { return {WaitKind::FixedStep, 0, nullptr}; }
inline WaitAwaiter WaitSeconds(float s) { return {WaitKind::Seconds, static_cast<double>(s), nullptr}; }
inline WaitAwaiter WaitRealSeconds(float s) { return {WaitKind::RealSeconds, static_cast<double>(s), nullptr}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
inline WaitAwaiter WaitWhile(std::function<bool()> pred) {
  return WaitUntil([p = std::move(pred)] { return !p(); });
}

// The scheduler belongs to the scene; the frame loop calls these phases.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component* owner);
  bool HasRoutines(const Component* owner) const;
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return running_; }

  void RunFrameWaits();     // next frame, seconds, real seconds, until
  void RunEndOfFrame();
  void RunFixedStepWaits();
  void StopAll();

  static RoutineScheduler* Current();

  // Internal: a suspended routine registers what it waits for.
  void RegisterWait(uint32_t record, std::coroutine_handle<> waiting, WaitKind kind, double target,
                    std::function<bool()> predicate);

 private:
  struct Record {
    uint32_t generation = 1;
    bool used = false;
    bool running = false;
    bool stopRequested = false;
    Routine::Handle root;
    std::coroutine_handle<> waiting;
    WaitKind kind = WaitKind::None;
    double target = 0;
    uint64_t registeredFrame = 0;  // first frame whose phases may resume it
    uint64_t registeredFixedStep = 0;
    uint64_t sequence = 0;
    std::function<bool()> predicate;
    Component* owner = nullptr;
    uint32_t nextFree = 0;
  };
  uint32_t Allocate();
  void Free(uint32_t id);
  void Resume(uint32_t id);
  void Finish(uint32_t id);  // destroys the frame and frees the record
  void DetachFromOwner(uint32_t id);
  void RunList(std::vector<uint32_t>& list, bool frameWaits);

  std::vector<Record> records_;
  uint32_t freeHead_ = 0;
  size_t running_ = 0;
  uint64_t sequence_ = 0;
  std::vector<uint32_t> frameWaiters_, endWaiters_, fixedWaiters_;
  // Each owner's running routines (record ids), kept here so components stay routine-agnostic.
  std::unordered_map<const Component*, std::vector<uint32_t>> byOwner_;
  RoutineScheduler* previous_ = nullptr;
};

}  // namespace qorm
