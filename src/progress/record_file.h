// Reading a JSON record file of the data folder for the progress subsystem.
//
// A file that exists but cannot be read as the record (truncated, not JSON,
// wrong shape or types) counts as absent; it is moved aside to
// name + ".corrupt" with a logged warning, so that the next write does not
// silently replace the learner's earlier data.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/json.h"

namespace cp {

template <class T>
std::optional<T> LoadRecordFile(const std::string& fileName) {
  if (!DataFolder::Exists(fileName)) return std::nullopt;
  std::optional<std::string> text = DataFolder::ReadAllText(fileName);
  T value{};
  if (text && FromJson(*text, value)) return value;
  DataFolder::SetAsideUnreadable(fileName);
  return std::nullopt;
}

}  // namespace cp
