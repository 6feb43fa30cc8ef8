// Nullable<T>: a string or a list that remembers it was read as JSON null.
//
// A record member that the file held as null is written back as null, not as
// "" or []; once given a value (assigned, or made non-empty) it is written as
// that value. A fresh member is not null. Otherwise it is the T it wraps:
//
//   Nullable<std::string> name;            // written as ""
//   name.SetNull();                         // written as null
//   name = "Chapitre 1";                    // written as "Chapitre 1"
//   Nullable<std::vector<Entry>> list;      // list.push_back(...) works as usual
#pragma once

#include <type_traits>
#include <utility>

namespace cp {

template <class T>
class Nullable : public T {
 public:
  using T::T;
  Nullable() = default;
  Nullable(const T& value) : T(value) {}
  Nullable(T&& value) : T(std::move(value)) {}
  // Any value the wrapped type takes ("text", a std::string, a list).
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Nullable> &&
           std::is_assignable_v<T&, U&&>) Nullable&
  operator=(U&& value) {
    T::operator=(std::forward<U>(value));
    null_ = false;
    return *this;
  }

  // Null: read as null and given no value since.
  [[nodiscard]] bool IsNull() const { return null_ && this->empty(); }
  void SetNull() {
    this->clear();
    null_ = true;
  }
  // The value, no longer null.
  T& Value() {
    null_ = false;
    return *this;
  }

 private:
  bool null_ = false;
};

}  // namespace cp
