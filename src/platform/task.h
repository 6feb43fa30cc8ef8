// Timed sequences as C++20 coroutines.
//
//   Task Show(float delay) {
//     co_await Wait(delay);        // seconds of engine time; Wait(0) waits one frame
//     co_await NextFrame();
//     co_await WaitUntilDone(request);  // an HTTP request (or any Completion)
//   }
//   component->StartCoroutine(Show(0.2f));
//
// A Task is move-only and does nothing until a component starts it. The
// scheduler resumes due sequences once per frame, in the order they were
// started, and ends a sequence (without its remaining steps) when its
// component's object becomes inactive or is destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ref.h"

namespace cp {

class Component;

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
  struct promise_type {
    WaitState wait;
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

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

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs the sequence up to its first wait, then keeps it until it ends.
  void Start(Component* owner, Task task);
  // Resumes every sequence whose wait is over, in start order.
  void ResumeDue(double now, uint64_t frame);
  // Ends the sequences of one owner (deferred while one of them is running).
  void StopOwnedBy(const Component* owner);
  void StopAll();
  size_t Count() const;

 private:
  struct Entry {
    uint64_t order;
    const Component* owner;
    std::weak_ptr<char> ownerAlive;
    Task::Handle handle;
    bool stopped = false;
  };
  bool IsDue(Task::Handle h, double now, uint64_t frame) const;
  void Run(Entry& e);
  void Sweep();

  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
  std::vector<Task::Handle> running_;  // the sequences on the call stack, innermost last
  bool scanning_ = false;              // ResumeDue is checking wait conditions
  std::vector<uint64_t> due_;          // ResumeDue's working list, reused every frame
};

}  // namespace cp
