// UTF-8 to code points and back: the one decoder of the tree.
//
// Decoding never fails: each invalid byte (a stray continuation byte, a
// truncated sequence, an overlong form, a surrogate, a value past U+10FFFF)
// becomes U+FFFD, so a damaged text still shows.
#pragma once

#include <string>
#include <string_view>

namespace cp {

inline constexpr char32_t kReplacementChar = 0xFFFD;

[[nodiscard]] std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);
[[nodiscard]] std::string EncodeUtf8(std::u32string_view codePoints);

}  // namespace cp
