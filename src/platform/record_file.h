// Reading a JSON record file of the data folder.
//
// A file that exists but cannot be read as the record (truncated, not JSON,
// anything after the JSON value, wrong shape or types) counts as absent; it is
// moved aside to name + ".corrupt" with a logged warning, so that the next
// write does not silently replace the learner's earlier data. A file above
// kMaxRecordFileBytes is not read at all (it would stall the frame): it is
// moved aside to name + ".too-large", whole, with a logged error. Invalid
// UTF-8 is read as U+FFFD and logged with the file's name; a folder where a
// record file should be is logged too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/json.h"

namespace cp {

// The largest record file that is read (8 MiB: far beyond any course's record).
inline constexpr size_t kMaxRecordFileBytes = 8 * 1024 * 1024;

// The file's text when it exists and may be read; nothing otherwise (with the
// log lines above).
std::optional<std::string> ReadRecordText(const std::string& fileName);

template <class T>
std::optional<T> LoadRecordFile(const std::string& fileName) {
  std::optional<std::string> text = ReadRecordText(fileName);
  if (!text) return std::nullopt;
  T value{};
  if (FromJson(*text, value)) return value;
  DataFolder::SetAsideUnreadable(fileName);
  return std::nullopt;
}

}  // namespace cp
