// Arabic in a display-order text, split for drawing with the font's own
// shaping.
//
// The scene holds Arabic texts as joined presentation forms in display order
// (left to right), which a plain renderer can draw. Drawn that way the font's
// mark positioning never applies: vowel marks land on the neighbouring letter
// and a shadda and a vowel sit side by side. So each Arabic run of a line is
// turned back into logical order and base letters here, and drawn with the
// Arabic script and right-to-left direction set, which lets the font join the
// letters, stack the marks and form the lam-alef ligatures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cp::player {

struct ScriptRun {
  std::string text;  // UTF-8; an Arabic run in logical order and base letters
  bool arabic = false;
};

// The runs of one display-order line, left to right. Text without Arabic
// comes back as one run, unchanged.
[[nodiscard]] std::vector<ScriptRun> SplitScriptRuns(std::string_view displayLine);

}  // namespace cp::player
