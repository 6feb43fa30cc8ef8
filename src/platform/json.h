// JSON records, written and read through the reflection description.
//
// Writing: one line, no spaces, members in declaration order under their
// declared names; only quotes, backslashes and control characters escaped;
// non-ASCII written as UTF-8 (invalid UTF-8 replaced by U+FFFD); absent
// optional values as null (or left out: JsonForm::OmitAbsent); ints as numbers,
// bools as true/false, lists as arrays (a keyed list as an object: JsonForm::Keyed).
// Reading: undeclared members are ignored, missing ones keep their defaults; a
// text that is not the record's shape, or that nests arrays and objects
// deeper than any record does (in ignored members too), is reported as unreadable.
//
// A record rewritten whole after every small change keeps the text of its
// big list element by element (JsonListCache): only the elements that changed
// are written again, and the pieces are joined where the text is needed.
//
//   JsonListCache cache;                          // kept with the record
//   record.chapters[3].name = "new";
//   cache.Changed(3);                             // every change is told
//   JsonPieces text = cache.Write(record, record.chapters);
//   ... later, on any thread: text.Join() == ToJson(record) as it was then
//
// Index:
//   WriteJson, ReadJson, ToJson, FromJson   whole records
//   JsonPiece, JsonPieces, JsonListCache    texts kept in pieces
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

// One element's JSON text, written from a copy of the element the first time
// a thread asks for it (the copy is then let go). Any thread may ask.
class JsonPiece {
 public:
  JsonPiece(const ValueType& type, std::shared_ptr<const void> value)
      : type_(type), value_(std::move(value)) {}
  JsonPiece(const JsonPiece&) = delete;
  JsonPiece& operator=(const JsonPiece&) = delete;

  [[nodiscard]] const std::string& Text() const;

 private:
  const ValueType& type_;
  mutable std::shared_ptr<const void> value_;
  mutable std::once_flag written_;
  mutable std::string text_;
};

// The JSON text of a value as a list's element texts and the text around
// them. A snapshot: later changes to the value or to the cache that made it
// do not reach it. Cheap to copy; Join() on any thread.
class JsonPieces {
 public:
  JsonPieces() = default;
  explicit JsonPieces(std::string whole) : head_(std::move(whole)) {}
  // The whole text, exactly what ToJson wrote for the value when the pieces
  // were made.
  [[nodiscard]] std::string Join() const;

 private:
  friend class JsonListCache;
  std::string head_;  // up to and with the list's "[" (the whole text when there is no list)
  std::vector<std::shared_ptr<const JsonPiece>> items_;
  std::string tail_;  // from the list's "]" on
};

// Keeps the text of each element of one list from one Write() to the next,
// until the owner of the list says the element changed. Every change to the
// list must be told: Changed(i) for an element changed in place or added,
// Clear() for anything else (a list replaced, cleared, shortened, reordered).
// An element the cache has no text for is copied and written again. Used on
// one thread; the pieces it hands out may go to any.
class JsonListCache {
 public:
  // The element at `index` changed or was added: its text is written again.
  void Changed(size_t index);
  // Forgets every element's text.
  void Clear() { kept_.clear(); }
  // Takes `texts`, made by TextsOf() from the list as it is now (a record
  // just read, whose texts were written off the frame), as its elements' texts.
  void Keep(std::vector<std::shared_ptr<const JsonPiece>> texts) { kept_ = std::move(texts); }
  // The text of every element of `list`, written now, on the calling thread.
  template <class E>
  [[nodiscard]] static std::vector<std::shared_ptr<const JsonPiece>> TextsOf(
      const std::vector<E>& list);

  // The text of `list` as ToJson writes it.
  template <class E>
  [[nodiscard]] JsonPieces Write(const std::vector<E>& list) {
    return Write(list, list);
  }
  // The text of `value`, a record that holds `list` somewhere inside it, as
  // ToJson writes it; the record's other members are written each time. When
  // writing `value` does not reach `list` (an absent optional holds it), the
  // whole text is written at once.
  template <class T, class E>
  [[nodiscard]] JsonPieces Write(const T& value, const std::vector<E>& list);

 private:
  // The text of `value` around `list`, the list's own pieces not yet filled in.
  static JsonPieces Around(const ValueType& type, const void* value, const ValueType& listType,
                           const void* list, bool& found);
  std::vector<std::shared_ptr<const JsonPiece>> kept_;
};

template <class T, class E>
JsonPieces JsonListCache::Write(const T& value, const std::vector<E>& list) {
  bool found = false;
  JsonPieces out = Around(*ValueTypeOf<T>(), &value, *ValueTypeOf<std::vector<E>>(), &list, found);
  if (!found) return out;
  const ValueType& type = *ValueTypeOf<E>();
  kept_.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    if (!kept_[i])
      kept_[i] = std::make_shared<const JsonPiece>(type, std::make_shared<const E>(list[i]));
  out.items_ = kept_;
  return out;
}

template <class E>
std::vector<std::shared_ptr<const JsonPiece>> JsonListCache::TextsOf(const std::vector<E>& list) {
  const ValueType& type = *ValueTypeOf<E>();
  std::vector<std::shared_ptr<const JsonPiece>> texts;
  texts.reserve(list.size());
  for (const E& element : list) {
    // Written at once, so the piece needs no copy of the element.
    auto piece = std::make_shared<const JsonPiece>(
        type, std::shared_ptr<const void>(&element, [](const void*) {}));
    (void)piece->Text();
    texts.push_back(std::move(piece));
  }
  return texts;
}

}  // namespace cp
