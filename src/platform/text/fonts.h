// The fonts used when a text names none: DejaVu Sans (it covers Latin and the
// Arabic presentation forms), regular and bold. They come from the system's
// fonts-dejavu-core unless a folder holding the same two files is set (an
// installed player ships them beside its content).
#pragma once

#include <string>

namespace cp {

// A folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf; empty: the system's.
void SetDefaultFontFolder(const std::string& folder);
[[nodiscard]] const std::string& DefaultFontPath(bool bold = false);

}  // namespace cp
