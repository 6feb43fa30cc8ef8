#include "platform/name.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace cp {
namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Pool {
  std::mutex lock;
  std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never freed: names outlive every static object
  return *pool;
}

}  // namespace

const std::string& Name::Empty() {
  static const std::string* empty = new std::string;
  return *empty;
}

const std::string* Name::Intern(std::string_view text) {
  if (text.empty()) return &Empty();
  const size_t hash = TextHash{}(text);
  // The last names a thread used, by their hash: a load names its objects
  // from a few texts again and again, without taking the pool's lock.
  thread_local const std::string* recent[64] = {};
  const std::string*& slot = recent[hash % 64];
  if (slot && *slot == text) return slot;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto found = pool.texts.find(text);
  if (found == pool.texts.end()) found = pool.texts.emplace(text).first;
  slot = &*found;
  return slot;
}

std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.str(); }

}  // namespace cp
