// Weak references to scene objects and components.
//
// Every object and component carries a lifetime token. A Ref<T> watches that
// token and reads as null once its target has been destroyed, so a field that
// points at a destroyed panel is simply absent, never dangling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace cp {

// What a Ref watches: a count of its watchers and whether the object still
// exists. A course makes hundreds of thousands of objects and components,
// each with a lifetime and many of them watched: one word in the object and
// one in each Ref, where a shared pointer's pair took two in both.
class LifetimeToken {
 public:
  void Hold() { holders_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  bool Alive() const { return alive_.load(std::memory_order_acquire); }
  void End() { alive_.store(false, std::memory_order_release); }

 private:
  std::atomic<uint32_t> holders_{1};  // the object (until it ends) and its watchers
  std::atomic<bool> alive_{true};
};

// A watcher of an object's lifetime: expired once the object has ended (or
// when it watches nothing). Copies watch the same token.
class LifetimeWatch {
 public:
  LifetimeWatch() = default;
  explicit LifetimeWatch(LifetimeToken* token) : token_(token) {
    if (token_) token_->Hold();
  }
  LifetimeWatch(const LifetimeWatch& other) : LifetimeWatch(other.token_) {}
  LifetimeWatch(LifetimeWatch&& other) noexcept : token_(std::exchange(other.token_, nullptr)) {}
  LifetimeWatch& operator=(LifetimeWatch other) noexcept {
    std::swap(token_, other.token_);
    return *this;
  }
  ~LifetimeWatch() {
    if (token_) token_->Release();
  }
  bool expired() const { return !token_ || !token_->Alive(); }

 private:
  LifetimeToken* token_ = nullptr;
};

// Whether an object still exists, for the Refs that watch it. The token is
// made when the first Ref watches: most objects are never referenced, and a
// course makes tens of thousands. Refs are taken on the thread that has the
// scene at the time (the loader's, then the frame's), so this needs no lock.
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { End(); }
  LifetimeWatch Watch() const {
    if (!token_) token_ = new LifetimeToken;
    if (token_ == Ended()) return LifetimeWatch();
    return LifetimeWatch(token_);
  }
  void End() {
    if (token_ && token_ != Ended()) {
      token_->End();
      token_->Release();
    }
    token_ = Ended();
  }
  bool Alive() const { return token_ != Ended(); }

 private:
  // The mark of a lifetime that has ended (never watched, never freed).
  static LifetimeToken* Ended() { return &ended_; }
  static constinit inline LifetimeToken ended_{};
  mutable LifetimeToken* token_ = nullptr;  // null: not watched yet
};

// Base of everything a Ref can point at.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
  const Lifetime& lifetime() const { return lifetime_; }
  bool IsAlive() const { return lifetime_.Alive(); }

 protected:
  void EndLifetime() { lifetime_.End(); }

 private:
  Lifetime lifetime_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) watch_ = target->lifetime().Watch();
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return watch_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = Ref(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  LifetimeWatch watch_;
};

}  // namespace cp
