// Texts, SDL-free: the rich-text tags into styled runs, and the runs into
// lines wrapped to a width with a measuring function the caller provides
// (the renderer measures with its fonts, tests with a fixed advance).
//
// Index:
//   TextStyle, TextRun   a piece of text and how it is drawn
//   ParseRichText        <b>, <i>, <color=#RRGGBB>, <size=N> and their closing tags
//   LayoutText           words wrapped to a width, line breaks kept
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace cp::player {

struct TextStyle {
  bool bold = false;
  bool italic = false;
  Color color;
  float size = 32;  // canvas units
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextRun {
  std::string text;
  TextStyle style;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// With `rich`, the tags change the style of what they enclose; a tag that is
// not one of these, or is malformed, stays in the text as written. Without
// `rich` the whole text is one run.
[[nodiscard]] std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base,
                                                 bool rich);

struct LaidPiece {
  std::string text;
  TextStyle style;
  float x = 0;
  float width = 0;
};

struct LaidLine {
  std::vector<LaidPiece> pieces;  // one per change of style
  float width = 0;
  TextStyle firstStyle;  // style at the line start (an empty line's height)
};

// Width of `text` drawn in `style`, in the units of the wrap width.
using MeasureFn = std::function<float(const TextStyle& style, std::string_view text)>;

// Breaks at spaces so that no line is wider than `maxWidth` (no limit when
// <= 0); a word wider than a whole line is broken between characters. A
// newline always starts a new line; spaces at a wrap are dropped.
[[nodiscard]] std::vector<LaidLine> LayoutText(const std::vector<TextRun>& runs, float maxWidth,
                                               const MeasureFn& measure);

}  // namespace cp::player
