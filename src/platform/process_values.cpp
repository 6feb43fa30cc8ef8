/*
 * Keeps named reset callbacks in the order they were added, and runs them all or only those marked
 * Scene.
 */
#include "platform/process_values.h"

#include <algorithm>

namespace cp {

void ProcessValues::Add(std::string name, ValueLifetime lifetime, std::function<void()> reset) {
  // Only the name is compared, so a repeat with another lifetime is dropped too.
  if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }))
    return;
  entries_.push_back({std::move(name), lifetime, std::move(reset)});
}

void ProcessValues::ResetAll() {
  // A reset must not add entries: growing the vector would invalidate this loop's iterator.
  for (Entry& e : entries_) e.reset();
}

void ProcessValues::ResetSceneValues() {
  for (Entry& e : entries_)
    if (e.lifetime == ValueLifetime::Scene) e.reset();
}

std::vector<std::string> ProcessValues::Names(ValueLifetime lifetime) const {
  std::vector<std::string> names;
  for (const Entry& e : entries_)
    if (e.lifetime == lifetime) names.push_back(e.name);
  return names;
}

ProcessValues& ProcessWideValues() {
  // Built on the first call, so static initialisers elsewhere can already register.
  static ProcessValues values;
  return values;
}

}  // namespace cp
