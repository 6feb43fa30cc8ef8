/*
 * Moves a data file that could not be read as its record out of the way, and logs its new place or
 * that the move failed.
 */
#include "progress/record_file.h"

#include "platform/log.h"

namespace cp {

void SetAsideUnreadable(const std::string& fileName) {
  const std::string path = DataFolder::Path() + fileName;
  if (std::optional<std::string> aside = DataFolder::MoveAside(fileName, ".corrupt"))
    Log::Warning("unreadable file " + path + " moved aside to " + DataFolder::Path() + *aside);
  else
    Log::Warning("unreadable file " + path + " could not be moved aside");
}

}  // namespace cp
