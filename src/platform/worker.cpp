/*
 * Runs queued jobs one at a time, in order, on a background thread, and hands the finishing step
 * each may return to Pump, which runs it on the calling thread. A job with a key is held until the
 * frame ends, so that a repeat in the same frame replaces it instead of adding work. Without a
 * started thread, Queue runs the job and its finishing step inline. The mutex guards the queue,
 * the results and the flags both sides read; `changed_` signals in both directions.
 */
#include "platform/worker.h"

#include <chrono>

#include "platform/engine.h"

namespace cp {

Worker& Worker::Get() {
  // Never destroyed: a thread let go at quit may still be finishing a write.
  static Worker* worker = new Worker();
  return *worker;
}

Worker::Worker() = default;

Worker::~Worker() {
  if (thread_.joinable()) (void)Stop(5.0);
}

void Worker::Start(std::function<void()> wakeUp) {
  if (thread_.joinable()) return;
  // Only the shared worker is pumped by the engine, and its hooks are added once even if it is
  // stopped and started again. Another instance runs its finishing steps only when its owner calls
  // in.
  if (this == &Get()) {
    static bool hooked = false;
    if (!hooked) {
      Engine::Get().AddFrameHook([] { Worker::Get().Pump(); });
      Engine::Get().AddFrameHook([] { Worker::Get().EndFrame(); }, Engine::HookAt::FrameEnd);
    }
    hooked = true;
  }
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

bool Worker::Stop(double seconds) {
  if (!thread_.joinable()) return true;
  bool drained = false;
  {
    std::unique_lock lock(mutex_);
    ReleaseLocked();
    changed_.notify_all();
    drained = changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return queue_.empty() && !running_; });
    stop_ = true;
  }
  changed_.notify_all();
  // Joining is left to the drained case, as it would otherwise block past the time limit for as
  // long as the running job takes.
  if (drained)
    thread_.join();
  else
    thread_.detach();
  Pump();
  return drained;
}

uint64_t Worker::Queue(std::string key, Job job) {
  if (!thread_.joinable()) {
    // Inline: the job and its finishing step, at once and in order.
    uint64_t number;
    {
      std::lock_guard lock(mutex_);
      number = next_++;
    }
    Done done = job ? job() : Done();
    {
      std::lock_guard lock(mutex_);
      finished_ = number;
    }
    Pump();  // earlier finishing steps first
    if (done) done();
    return number;
  }
  uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    if (!key.empty())
      for (Item& item : queue_)
        if (item.key == key) {
          // The replacement keeps the place, number and hold deadline of the first, so constant
          // repeats cannot postpone it for ever. A job already running has left the queue and is
          // not replaced.
          item.job = std::move(job);
          return item.number;
        }
    number = next_++;
    const bool held = !key.empty();
    queue_.push_back({number, std::move(key), std::move(job), held, Clock::now() + longestHold_});
  }
  changed_.notify_all();
  return number;
}

void Worker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    if (queue_.front().held && !stop_) {
      // Jobs are only added behind and replaced in place: the front stays.
      const Clock::time_point until = queue_.front().heldUntil;
      changed_.wait_until(lock, until, [&] { return stop_ || !queue_.front().held; });
    }
    Item item = std::move(queue_.front());
    queue_.pop_front();
    // Stands for the job that is in neither the queue nor the results, so that an empty queue
    // alone does not pass for drained.
    running_ = true;
    lock.unlock();
    Done done = item.job ? item.job() : Done();
    item.job = nullptr;  // the snapshot goes here, off the frame
    lock.lock();
    running_ = false;
    finished_ = item.number;
    if (done) done_.push_back(std::move(done));
    std::function<void()> wakeUp = wakeUp_;
    changed_.notify_all();
    if (wakeUp) {
      // Called without the lock, so that the callback may use the worker without a deadlock.
      lock.unlock();
      wakeUp();
      lock.lock();
    }
  }
}

void Worker::EndFrame() {
  bool waiting = false;  // only a held front keeps the thread waiting
  {
    std::lock_guard lock(mutex_);
    waiting = !queue_.empty() && queue_.front().held;
    ReleaseLocked();
  }
  // An idle thread is not woken: a frame costs it nothing.
  if (waiting) changed_.notify_all();
}

void Worker::SetLongestHold(double seconds) {
  std::lock_guard lock(mutex_);
  longestHold_ =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Worker::ReleaseLocked() {
  for (Item& item : queue_) item.held = false;
}

void Worker::Pump() {
  if (inPump_) return;  // a finishing step that waits pumps again later
  inPump_ = true;
  {
    std::lock_guard lock(mutex_);
    // Takes the whole batch under the lock and runs it outside, so a finishing step may queue more
    // work. Results that arrive meanwhile wait for the next Pump.
    pumping_.swap(done_);
  }
  for (Done& done : pumping_) done();
  pumping_.clear();
  inPump_ = false;
}

uint64_t Worker::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

bool Worker::WaitFor(uint64_t number, double seconds) {
  std::unique_lock lock(mutex_);
  if (finished_ < number) {
    // The caller blocks here, so the end of the frame that normally lifts the holds may not come
    // in time.
    ReleaseLocked();
    changed_.notify_all();
  }
  // True means the job has run; its finishing step still waits for Pump.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return finished_ >= number; });
}

bool Worker::Busy() const {
  std::lock_guard lock(mutex_);
  return !queue_.empty() || running_ || !done_.empty();
}

bool Worker::Wait(double seconds) {
  bool drained = true;
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    ReleaseLocked();
    changed_.notify_all();
    drained = changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return queue_.empty() && !running_; });
  }
  Pump();
  return drained;
}

}  // namespace cp
