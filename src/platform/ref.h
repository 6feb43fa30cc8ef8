// Weak references to scene objects and components.
//
// Every object and component carries a lifetime token. A Ref<T> watches that
// token and reads as null once its target has been destroyed, so a field that
// points at a destroyed panel is simply absent, never dangling.
#pragma once

#include <memory>

namespace cp {

// Whether an object still exists, for the Refs that watch it. The token is
// made when the first Ref watches: most objects are never referenced, and a
// course makes tens of thousands. Refs are taken on the thread that has the
// scene at the time (the loader's, then the frame's), so this needs no lock.
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  std::weak_ptr<char> Watch() const {
    if (!token_ && !ended_) token_ = std::make_shared<char>(0);
    return token_;
  }
  void End() {
    ended_ = true;
    token_.reset();
  }
  bool Alive() const { return !ended_; }

 private:
  mutable std::shared_ptr<char> token_;
  bool ended_ = false;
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
  std::weak_ptr<char> watch_;
};

}  // namespace cp
