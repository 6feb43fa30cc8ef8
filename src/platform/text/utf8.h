// UTF-8 to code points and back: the one decoder of the tree.
//
// Every function here reads UTF-8 by the same table of well-formed byte
// sequences (no overlong forms, no surrogates, nothing past U+10FFFF), and
// replaces each maximal ill-formed subpart by one U+FFFD, so a damaged text
// still shows and all readers agree on what it says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp {

inline constexpr char32_t kReplacementChar = 0xFFFD;

[[nodiscard]] std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);
[[nodiscard]] std::string EncodeUtf8(std::u32string_view codePoints);

// Code points of UTF-8 text, counted by their lead bytes (a caret, a limit).
[[nodiscard]] size_t CountCodePoints(std::string_view text);
// Byte offset of code point `index` of UTF-8 text; its size past the end.
[[nodiscard]] size_t CodePointOffset(std::string_view text, size_t index);

// Whether the text is well-formed UTF-8.
[[nodiscard]] bool IsValidUtf8(std::string_view text);
// The text with each maximal ill-formed subpart replaced by U+FFFD.
[[nodiscard]] std::string SanitizeUtf8(std::string_view text);
// Length of the well-formed sequence at text[i], or 0 when none starts
// there; `subpart` is then the length of the maximal ill-formed subpart that
// one U+FFFD replaces.
[[nodiscard]] size_t Utf8SequenceLength(std::string_view text, size_t i, size_t& subpart);
// Every letter in lower case, by the Unicode simple case mapping ("ÉTÉ" gives
// "été"); ill-formed bytes become U+FFFD.
[[nodiscard]] std::string LowerCaseUtf8(std::string_view text);
// Offset of the first ill-formed byte, or npos.
[[nodiscard]] size_t FirstInvalidUtf8(std::string_view text);

}  // namespace cp
