// The worker: one thread that takes the disk and network work off the frame.
//
//   // A save hands over a snapshot; the worker turns it into the file.
//   Worker::Get().Queue("file:/ChapterDatafr.json",
//                       [snapshot = chapters, path] {
//                         WriteResult r = WriteFileDurably(path, ToJson(snapshot));
//                         return [r] { /* on the frame loop: the log line */ };
//                       });
//
// Jobs run one at a time, in the order they were queued. A job queued with a
// key replaces, in its place in the line, a queued job of the same key that
// has not started yet (a newer snapshot of the same file makes the older one
// useless): the older job never runs, and the newer one takes its number.
//
// A keyed job is held until the frame that queued it ends (EndFrame, a
// frame-end hook of the process's worker), so that the writes of one frame's
// steps (an answer, then its subchapter marked complete) reach the disk once;
// the jobs behind it wait with it, so that files are written in the order
// they were handed over. A wait (Wait, WaitFor, Stop) ends the hold at once,
// and no job is held longer than kHoldSeconds, so that a frame loop asleep in
// its event wait delays no write.
//
// What a job hands back runs on the frame loop's thread, in order, at the
// next Pump() (a frame hook), so that log lines and scene state stay on the
// frame loop.
//
// Until Start() the worker runs each job at once, in the caller, with its
// finishing step straight after: tests and tools see every file written when
// the operation returns. The player starts it, and waits for it (with a bound)
// when it quits.
//
// Index:
//   Worker::Get, Start, Stop     the process's worker; its thread
//   Queue, EndFrame, Pump        handing over; the hold; the finishing steps
//   LetGo                        freeing a big value off the frame
//   Finished, Busy, Wait         where it stands; the wait at quit
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cp {

class Worker {
 public:
  // Runs on the frame loop once its job is done.
  using Done = std::function<void()>;
  // Runs on the worker; touches no scene state and writes no log line.
  using Job = std::function<Done()>;

  static Worker& Get();

  // The longest a keyed job waits for the end of its frame, by default.
  static constexpr double kHoldSeconds = 0.1;

  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // From now on jobs run on a thread of their own. `wakeUp`, when set, is
  // called on the worker's thread after each job, so that a frame loop
  // sleeping in its event wait comes round to Pump().
  void Start(std::function<void()> wakeUp = {});
  // Lets the thread run what is queued for up to `seconds` of real time and
  // ends it; later jobs run inline again. Returns false when jobs were left
  // (the thread is then let go: the process is about to end, and every file
  // it writes is replaced whole, so a file keeps its old or its new content).
  bool Stop(double seconds);
  [[nodiscard]] bool Threaded() const { return thread_.joinable(); }

  // Queues `job` behind every job queued before it and returns its number.
  // A non-empty `key` replaces the queued, not yet started job of that key
  // and returns the number of the job it replaced.
  uint64_t Queue(std::string key, Job job);

  // The frame is over: the keyed jobs held so far may run.
  void EndFrame();
  // The longest hold of the jobs queued from now on (tests).
  void SetLongestHold(double seconds);

  // Hands `value` to the worker, which frees it: a big record takes a while
  // to free too, which the frame need not spend.
  template <class T>
  void LetGo(T value) {
    auto held = std::make_shared<T>(std::move(value));
    Queue("", [held = std::move(held)]() mutable -> Done {
      held.reset();
      return {};
    });
  }

  // Runs the finishing steps of the jobs done so far, in order.
  void Pump();

  // Every job numbered up to this one has run.
  [[nodiscard]] uint64_t Finished() const;
  // Waits, on any thread, up to `seconds` of real time until the job with
  // this number has run (its finishing step is not run here). Returns
  // whether it has.
  bool WaitFor(uint64_t number, double seconds);
  // A job waits, runs, or has a finishing step not yet pumped.
  [[nodiscard]] bool Busy() const;
  // Waits up to `seconds` of real time for every queued job, then pumps.
  // Returns whether nothing was left.
  bool Wait(double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    uint64_t number;
    std::string key;
    Job job;
    bool held = false;            // waits for the end of its frame
    Clock::time_point heldUntil;  // at the latest
  };
  void Run();
  // Ends every hold; the caller holds mutex_.
  void ReleaseLocked();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::vector<Done> done_;     // finishing steps waiting for Pump()
  std::vector<Done> pumping_;  // kept, so that an idle Pump() allocates nothing
  bool inPump_ = false;
  Clock::duration longestHold_ =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kHoldSeconds));
  uint64_t next_ = 1;
  uint64_t finished_ = 0;
  bool running_ = false;  // a job is under way
  bool stop_ = false;
  std::function<void()> wakeUp_;
  std::thread thread_;
};

}  // namespace cp
