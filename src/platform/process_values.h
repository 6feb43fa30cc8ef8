// The process-wide values of the system: the static members that live for the
// whole run (the current position, score totals, flags, group name, user id,
// survey position, camera target) and those that point into the loaded scene.
// The values stay where their classes declare them; each subsystem's
// registration function names its own here, next to its components:
//
//   ProcessValues& values = ProcessWideValues();
//   values.Add("GameManager.EnableChapterPanel", ValueLifetime::Run,
//              GameManager::EnableChapterPanel, true);
//   values.Add("GameData", ValueLifetime::Run, [] { *GameData::Instance() = GameData{}; });
//
// One reset clears them all (tests start from program start with it), and a
// scene reload clears only the values that point into the scene it replaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cp {

enum class ValueLifetime {
  Run,    // kept for the whole run, also when the scene is loaded again
  Scene,  // refers into the loaded scene (or is a counter of one of its steps)
};

class ProcessValues {
 public:
  // Names a value and how to set it back to its value at program start. A
  // name given again changes nothing.
  void Add(std::string name, ValueLifetime lifetime, std::function<void()> reset);
  // A plain static member and its value at program start.
  template <class T, class V>
  void Add(std::string name, ValueLifetime lifetime, T& variable, V initial) {
    Add(std::move(name), lifetime, [&variable, initial] { variable = initial; });
  }

  // Every value back to its value at program start.
  void ResetAll();
  // The values that point into the loaded scene (before it is loaded again).
  void ResetSceneValues();
  // The names of the values of one lifetime, in registration order.
  [[nodiscard]] std::vector<std::string> Names(ValueLifetime lifetime) const;

 private:
  struct Entry {
    std::string name;
    ValueLifetime lifetime;
    std::function<void()> reset;
  };
  std::vector<Entry> entries_;
};

// The process's list.
ProcessValues& ProcessWideValues();

}  // namespace cp
