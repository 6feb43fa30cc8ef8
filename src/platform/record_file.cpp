#include "platform/record_file.h"

#include <filesystem>

#include "platform/log.h"
#include "platform/text/utf8.h"

namespace cp {

std::optional<std::string> ReadRecordText(const std::string& fileName) {
  DataFolder::WaitForWrites();
  const std::string path = DataFolder::Path() + fileName;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    Log::Error(path + " is a folder, not a record file; it is left alone");
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxRecordFileBytes) {
    std::optional<std::string> aside = DataFolder::MoveAside(fileName, ".too-large");
    Log::Error(path + " holds " + std::to_string(size) + " bytes, more than a record file may (" +
               std::to_string(kMaxRecordFileBytes) + "); not read" +
               (aside ? ", kept as " + DataFolder::Path() + *aside : ", and left where it is"));
    return std::nullopt;
  }
  std::optional<std::string> text = DataFolder::ReadAllText(fileName);
  if (!text) {
    Log::Error("cannot read " + path);
    return std::nullopt;
  }
  if (size_t bad = FirstInvalidUtf8(*text); bad != std::string::npos)
    Log::Warning(path + ": invalid UTF-8 at byte " + std::to_string(bad) + "; read as U+FFFD");
  return text;
}

}  // namespace cp
