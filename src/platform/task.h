// Timed sequences as C++20 coroutines.
//
//   Task FadeOut(float seconds) {
//     co_await Wait(seconds);           // seconds of engine time; Wait(0) waits one frame
//   }
//   Task Show(float delay) {
//     co_await Wait(delay);
//     co_await NextFrame();
//     co_await WaitUntilDone(request);  // an HTTP request (or any Completion)
//     co_await FadeOut(0.3f);           // a child sequence: goes on when it has ended
//   }
//   SequenceHandle show = component->StartCoroutine(Show(0.2f));
//   show.Stop();                        // ends that one sequence, and the child it awaits
//
// A Task is move-only and does nothing until a component starts it or a
// running sequence awaits it. The scheduler resumes due sequences once per
// frame, in the order they were started, and ends a sequence (without its
// remaining steps) when its component's object becomes inactive or is
// destroyed, or when its handle stops it. A child runs inside its parent's
// slot: it is resumed in the parent's turn and ends with the parent. Waits
// read the clock of the engine whose scheduler runs the sequence.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ref.h"

namespace cp {

class Clock;
class Component;
class Scheduler;

// Something a sequence can wait for; HttpRequest is one.
class Completion {
 public:
  virtual ~Completion() = default;
  [[nodiscard]] virtual bool IsDone() const = 0;
};

struct WaitState {
  enum class Mode { Ready, Frame, Seconds, Until } mode = Mode::Ready;
  uint64_t frame = 0;  // frame number at which the wait began
  double due = 0;      // engine time at which a seconds wait ends
  std::shared_ptr<const Completion> completion;
  std::function<bool()> predicate;
};

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // Hands control back to the awaiting parent when a child ends.
  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitState wait;
    const Scheduler* scheduler = nullptr;  // the scheduler that runs this sequence
    Handle parent = nullptr;               // the sequence awaiting this one
    Handle child = nullptr;                // the child this one awaits; owned
    ~promise_type() {
      if (child) child.destroy();
    }
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  // `co_await Child()` runs the child at once up to its first wait and goes on
  // when it has ended. An empty task is done at once.
  class ChildAwaiter {
   public:
    explicit ChildAwaiter(Handle child) : child_(child) {}
    ChildAwaiter(const ChildAwaiter&) = delete;
    ChildAwaiter& operator=(const ChildAwaiter&) = delete;
    ~ChildAwaiter() {
      if (child_) child_.destroy();  // never awaited
    }
    bool await_ready() const noexcept { return !child_; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept;

   private:
    Handle child_ = nullptr;  // until the parent owns it
    Handle parent_ = nullptr;
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  ChildAwaiter operator co_await() && noexcept { return ChildAwaiter(Release()); }

  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_ = nullptr;
};

// Awaitables. Each records what the sequence waits for in its promise.
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

[[nodiscard]] WaitAwaiter Wait(float seconds);
[[nodiscard]] WaitAwaiter NextFrame();
[[nodiscard]] WaitAwaiter WaitUntilDone(std::shared_ptr<const Completion> completion);
[[nodiscard]] WaitAwaiter WaitUntil(std::function<bool()> predicate);

// Names one started sequence. Copyable and cheap; it does not keep the
// sequence alive, and outliving the sequence or its scheduler is harmless.
// Converts to true when the sequence was started.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  // Ends the sequence (and the child it awaits) without its remaining steps;
  // a sequence that stops itself ends at its next wait. Nothing once it has ended.
  void Stop() const;
  // Started, and neither ended nor stopped.
  [[nodiscard]] bool IsRunning() const;
  operator bool() const { return id_ != 0; }

 private:
  friend class Scheduler;
  SequenceHandle(Scheduler* scheduler, LifetimeWatch alive, uint64_t id)
      : scheduler_(scheduler), alive_(std::move(alive)), id_(id) {}
  Scheduler* scheduler_ = nullptr;
  LifetimeWatch alive_;  // the scheduler's lifetime
  uint64_t id_ = 0;
};

class Scheduler {
 public:
  // Waits of the sequences run here read `clock`.
  explicit Scheduler(const Clock& clock) : clock_(&clock) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  const Clock& clock() const { return *clock_; }

  // Runs the sequence up to its first wait, then keeps it until it ends.
  SequenceHandle Start(Component* owner, Task task);
  // Resumes every sequence whose wait is over, in start order.
  void ResumeDue(double now, uint64_t frame);
  // Ends the sequences of one owner (deferred while one of them is running).
  void StopOwnedBy(const Component* owner);
  // Ends the sequences whose owner (still there) `stop` says should end.
  void StopOwnedWhere(const std::function<bool(const Component& owner)>& stop);
  void StopAll();
  size_t Count() const;
  // The engine time from which a sequence may be due: `now` when one waits
  // for a frame, a condition or a request (they are checked every frame),
  // the end of the earliest seconds wait otherwise, and infinity when none
  // waits. The interactive player sleeps until then when nothing else moves.
  [[nodiscard]] double NextDue(double now) const;

 private:
  friend class SequenceHandle;
  struct Entry {
    uint64_t order;
    const Component* owner;
    LifetimeWatch ownerAlive;
    Task::Handle handle;  // the sequence that was started; its children hang below it
    bool stopped = false;
  };
  bool IsDue(Task::Handle h, double now, uint64_t frame) const;
  void Run(Entry& e);
  void Sweep();
  Entry* Find(uint64_t order);

  const Clock* clock_;
  Lifetime lifetime_;  // watched by handles
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 1;             // 0 names no sequence
  std::vector<Task::Handle> running_;  // the sequences on the call stack, innermost last
  bool scanning_ = false;              // ResumeDue is checking wait conditions
  std::vector<uint64_t> due_;          // ResumeDue's working list, reused every frame
};

}  // namespace cp
