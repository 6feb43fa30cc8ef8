#include "platform/task.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"

namespace cp {

void Task::promise_type::unhandled_exception() {
  // Nothing is thrown across a frame: the sequence ends and the error is logged.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("timed sequence ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("timed sequence ended by an unknown exception");
  }
}

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  // A child goes back to its parent, in the same turn; the parent destroys it.
  if (Handle parent = h.promise().parent) return parent;
  return std::noop_coroutine();
}

std::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle h) noexcept {
  parent_ = h;
  Handle c = child_;
  child_ = nullptr;
  c.promise().parent = h;
  c.promise().scheduler = h.promise().scheduler;
  h.promise().child = c;  // destroyed with the parent from now on
  h.promise().wait = {};
  return c;
}

void Task::ChildAwaiter::await_resume() noexcept {
  if (!parent_) return;
  Handle c = parent_.promise().child;
  parent_.promise().child = nullptr;
  if (c) c.destroy();
}

namespace {

const Clock& ClockOf(Task::Handle h) {
  const Scheduler* s = h.promise().scheduler;
  return s ? s->clock() : Engine::Get().clock();
}

// The sequence that actually waits: the innermost child of a chain.
Task::Handle Leaf(Task::Handle h) {
  while (h.promise().child) h = h.promise().child;
  return h;
}

}  // namespace

void WaitAwaiter::await_suspend(Task::Handle h) noexcept {
  const Clock& clock = ClockOf(h);
  WaitState s = state;
  s.frame = clock.Frame();
  if (s.mode == WaitState::Mode::Seconds) s.due = clock.Time() + s.due;
  h.promise().wait = std::move(s);
}

void SequenceHandle::Stop() const {
  if (id_ == 0 || alive_.expired()) return;
  if (Scheduler::Entry* e = scheduler_->Find(id_)) {
    e->stopped = true;
    scheduler_->Sweep();
  }
}

bool SequenceHandle::IsRunning() const {
  if (id_ == 0 || alive_.expired()) return false;
  const Scheduler::Entry* e = scheduler_->Find(id_);
  return e && !e->stopped && !e->handle.done() && !(e->owner && e->ownerAlive.expired());
}

WaitAwaiter Wait(float seconds) {
  WaitAwaiter a;
  if (seconds <= 0) {
    a.state.mode = WaitState::Mode::Frame;
  } else {
    a.state.mode = WaitState::Mode::Seconds;
    a.state.due = seconds;
  }
  return a;
}

WaitAwaiter NextFrame() {
  WaitAwaiter a;
  a.state.mode = WaitState::Mode::Frame;
  return a;
}

WaitAwaiter WaitUntilDone(std::shared_ptr<const Completion> completion) {
  WaitAwaiter a;
  a.state.mode = WaitState::Mode::Until;
  a.state.completion = std::move(completion);
  return a;
}

WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  WaitAwaiter a;
  a.state.mode = WaitState::Mode::Until;
  a.state.predicate = std::move(predicate);
  return a;
}

Scheduler::~Scheduler() {
  StopAll();
}

SequenceHandle Scheduler::Start(Component* owner, Task task) {
  Task::Handle h = task.Release();
  if (!h) return {};
  h.promise().scheduler = this;
  const uint64_t order = nextOrder_++;
  entries_.push_back(
      {order, owner, owner ? owner->lifetime().Watch() : LifetimeWatch(), h, false});
  // Run at once up to the first wait, as a started sequence does.
  Run(entries_.back());
  Sweep();
  return SequenceHandle(this, lifetime_.Watch(), order);
}

Scheduler::Entry* Scheduler::Find(uint64_t order) {
  // Entries stay in start order, so the orders are sorted.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), order,
                             [](const Entry& e, uint64_t o) { return e.order < o; });
  return it != entries_.end() && it->order == order ? &*it : nullptr;
}

bool Scheduler::IsDue(Task::Handle root, double now, uint64_t frame) const {
  const WaitState& w = Leaf(root).promise().wait;
  switch (w.mode) {
    case WaitState::Mode::Ready:
      return true;
    case WaitState::Mode::Frame:
      return frame > w.frame;
    case WaitState::Mode::Seconds:
      // A small tolerance keeps fixed steps of 1/60 s from missing a due frame by rounding.
      return frame > w.frame && now + 1e-6 >= w.due;
    case WaitState::Mode::Until:
      if (w.completion) return w.completion->IsDone();
      return !w.predicate || w.predicate();
  }
  return true;
}

void Scheduler::Run(Entry& e) {
  // `e` may move when the sequence starts another one; keep the handle.
  Task::Handle h = e.handle;
  running_.push_back(h);
  Task::Handle leaf = Leaf(h);
  leaf.promise().wait = {};
  leaf.resume();
  running_.pop_back();
}

void Scheduler::ResumeDue(double now, uint64_t frame) {
  // Snapshot the orders due now; sequences started while resuming wait for the next frame.
  // A wait condition may start or stop sequences while it is checked: walk by
  // index, and keep every handle alive until the scan is over.
  std::vector<uint64_t>& due = due_;
  due.clear();
  scanning_ = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.stopped || e.handle.done()) continue;
    if (e.owner && e.ownerAlive.expired()) continue;
    const uint64_t order = e.order;
    if (IsDue(e.handle, now, frame)) due.push_back(order);
  }
  scanning_ = false;
  for (uint64_t order : due) {
    Entry* e = Find(order);
    if (!e || e->stopped || e->handle.done()) continue;
    if (e->owner && e->ownerAlive.expired()) continue;
    Run(*e);
  }
  Sweep();
}

void Scheduler::StopOwnedBy(const Component* owner) {
  for (Entry& e : entries_)
    if (e.owner == owner) e.stopped = true;
  Sweep();
}

void Scheduler::StopOwnedWhere(const std::function<bool(const Component& owner)>& stop) {
  bool any = false;
  for (Entry& e : entries_)
    if (e.owner && !e.ownerAlive.expired() && !e.stopped && stop(*e.owner)) any = e.stopped = true;
  if (any) Sweep();
}

void Scheduler::StopAll() {
  for (Entry& e : entries_) e.stopped = true;
  Sweep();
}

double Scheduler::NextDue(double now) const {
  double next = std::numeric_limits<double>::infinity();
  for (const Entry& e : entries_) {
    if (e.stopped || e.handle.done()) continue;
    if (e.owner && e.ownerAlive.expired()) continue;
    const WaitState& w = Leaf(e.handle).promise().wait;
    if (w.mode != WaitState::Mode::Seconds) return now;
    next = std::min(next, w.due);
  }
  return next;
}

size_t Scheduler::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.stopped && !e.handle.done();
  }));
}

void Scheduler::Sweep() {
  if (scanning_) return;
  // A running sequence is destroyed only after it has suspended again.
  std::vector<Task::Handle> finished;
  std::erase_if(entries_, [&](const Entry& e) {
    bool gone = e.stopped || e.handle.done() || (e.owner && e.ownerAlive.expired());
    if (!gone) return false;
    if (std::find(running_.begin(), running_.end(), e.handle) != running_.end()) return false;
    finished.push_back(e.handle);
    return true;
  });
  for (Task::Handle h : finished) h.destroy();
}

}  // namespace cp
