/*
 * Keeps one process-wide pair of paths, regular and bold, built from a folder name; no file is
 * opened or looked for here.
 */
#include "platform/text/fonts.h"

namespace cp {
namespace {

constexpr const char* kSystemFolder = "/usr/share/fonts/truetype/dejavu";

struct DefaultFonts {
  std::string regular = std::string(kSystemFolder) + "/DejaVuSans.ttf";
  std::string bold = std::string(kSystemFolder) + "/DejaVuSans-Bold.ttf";
};

DefaultFonts& Fonts() {
  static DefaultFonts fonts;
  return fonts;
}

}  // namespace

void SetDefaultFontFolder(const std::string& folder) {
  std::string dir = folder.empty() ? kSystemFolder : folder;
  Fonts().regular = dir + "/DejaVuSans.ttf";
  Fonts().bold = dir + "/DejaVuSans-Bold.ttf";
}

// The reference is to the shared string, so a later SetDefaultFontFolder changes its text.
const std::string& DefaultFontPath(bool bold) {
  return bold ? Fonts().bold : Fonts().regular;
}

}  // namespace cp
