// Arabic text for a left-to-right renderer.
//
// Index:
//   CorrectArabic         joined presentation forms, display order, digit style
//   CorrectArabicWrapped  the same, broken into lines that fit a UI text's width
//   WithDigits            ASCII digits in a numeral style, for display
//   MeasureTextWidth      advance width of UTF-8 text in a font at a pixel size
//   ContainsArabic        whether a text holds letters of the Arabic block
//   HasUnshapedArabic     whether a text holds Arabic letters not yet shaped
//
// Shaping uses FriBidi (Arabic joining and presentation-form shaping, then
// reordering of each line into display order); widths come from the font's
// own metrics through FreeType. Invalid UTF-8 is replaced, never rejected.
#pragma once

#include <string>
#include <string_view>

namespace cp {

class Text;

// Numeral styles of the correction operations.
inline constexpr int kLatinDigits = 0;
inline constexpr int kArabicDigits = 1;  // U+0660..U+0669

// `text` with Arabic letters in their joined presentation forms and every line
// in display order for a left-to-right renderer. Line breaks of the input are
// kept; each line is shaped and reordered on its own.
[[nodiscard]] std::string CorrectArabic(const std::string& text, int numeralStyle);

// The same, after breaking the logical text into lines (at spaces, or inside a
// word that is wider than a line) that fit the width of `uiText`'s object,
// measured in `uiText`'s font (or the default font, bold for a bold text) at
// `uiText.size` pixels.
// Lines are joined with '\n', first line first.
[[nodiscard]] std::string CorrectArabicWrapped(const std::string& text, int numeralStyle,
                                               const Text& uiText);

// The same at an explicit width (canvas units) and font (the default font,
// bold or not, when `fontPath` is empty) at `pixelSize`; not broken into
// lines when `width` <= 0.
[[nodiscard]] std::string CorrectArabicWrapped(const std::string& text, int numeralStyle,
                                               float width, const std::string& fontPath,
                                               int pixelSize, bool bold);

// `utf8` with its ASCII digits shown in `numeralStyle` (unchanged for Latin
// digits). Only for display: stored and posted values keep ASCII digits.
[[nodiscard]] std::string WithDigits(const std::string& utf8, int numeralStyle);

// Advance width in pixels of `utf8` (kerning ignored) in the font at `fontPath`
// (the default font when empty) at `pixelSize`; -1 when the font cannot be read.
[[nodiscard]] float MeasureTextWidth(const std::string& utf8, const std::string& fontPath,
                                     int pixelSize);

// Whether `utf8` holds an Arabic letter: of the Arabic blocks (U+0600..U+08FF)
// or a presentation form (U+FB50..U+FEFC). Reads the lead bytes only.
[[nodiscard]] bool ContainsArabic(std::string_view utf8);

// Whether `utf8` holds a base Arabic letter that shaping turns into a
// presentation form (U+0622..U+063A, U+0641..U+064A): a text in logical order,
// as written, that still needs shaping for display. A shaped text never holds
// one (it may hold a hamza or a tatweel, which have no joined forms).
[[nodiscard]] bool HasUnshapedArabic(const std::string& utf8);

}  // namespace cp
