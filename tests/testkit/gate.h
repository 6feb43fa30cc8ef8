// A gate that holds a thread (the worker, inside a job) until the test opens it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cp::test {

class Gate {
 public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // A held thread may still be waking from Pass() when the test ends: the
  // gate lives until it has left.
  ~Gate() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !entered_ || left_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Called by the held thread: waits until the gate is open (at most 20 s,
  // so that a failing test cannot hang).
  void Pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
    left_ = true;
    changed_.notify_all();
  }
  void WaitUntilEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, entered_ = false, left_ = false;
};

}  // namespace cp::test
