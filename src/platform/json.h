// JSON records, written and read through the reflection description.
//
// Writing: one line, no spaces, members in declaration order under their
// declared names; only quotes, backslashes and control characters escaped;
// non-ASCII written as UTF-8 (invalid UTF-8 replaced by U+FFFD); absent
// optional values as null; ints as numbers, bools as true/false, lists as arrays.
// Reading: undeclared members are ignored, missing ones keep their defaults; a
// text that is not the record's shape is reported as unreadable.
#pragma once

#include <string>
#include <string_view>

#include "platform/reflection.h"
#include "platform/text/utf8.h"  // SanitizeUtf8 for callers of the writer

namespace cp {

std::string WriteJson(const ValueType& type, const void* value);
// Returns false when the text is not JSON of this shape; `value` may then be
// partly filled, so read into a fresh value.
[[nodiscard]] bool ReadJson(std::string_view text, const ValueType& type, void* value);

template <class T>
std::string ToJson(const T& value) {
  return WriteJson(*ValueTypeOf<T>(), &value);
}

template <class T>
[[nodiscard]] bool FromJson(std::string_view text, T& out) {
  T fresh{};
  if (!ReadJson(text, *ValueTypeOf<T>(), &fresh)) return false;
  out = std::move(fresh);
  return true;
}

}  // namespace cp
