// The learner's group name as the response quiz sends it.
// FIXME: the group panel arrives with the open answers work; until then no
// group can be entered and the name is absent (null in the records).
#pragma once

#include <optional>
#include <string>

namespace cp {

inline std::optional<std::string> CurrentGroupName() {
  return std::nullopt;
}

}  // namespace cp
