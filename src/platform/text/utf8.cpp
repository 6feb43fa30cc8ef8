/*
 * Turns UTF-8 into code points and back, and checks, repairs and measures UTF-8 text. SequenceAt
 * holds the byte rules: decoding, repair and validation step by the length it returns, and the
 * first two pass over damage by the subpart length, so they agree on where it begins. Counting and
 * offsets look only at whether a byte is a continuation byte and validate nothing.
 */
#include "platform/text/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace cp {

namespace {

// Length of the well-formed sequence at text[i] (its code point in `cp`), or
// 0 when the bytes there do not form one; `prefix` is then the length of the
// maximal ill-formed subpart to replace.
size_t SequenceAt(std::string_view text, size_t i, char32_t& cp, size_t& prefix) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  prefix = 1;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t need;
  // Narrowed for four lead bytes only: E0 and F0 raise the lower bound to shut out overlong forms,
  // ED lowers the upper one to shut out surrogates, and F4 lowers it to stop at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, cp = b & 0x1F;
  } else if (b == 0xE0) {
    need = 2, lo = 0xA0, cp = b & 0x0F;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 2, cp = b & 0x0F;
  } else if (b == 0xED) {
    need = 2, hi = 0x9F, cp = b & 0x0F;
  } else if (b == 0xF0) {
    need = 3, lo = 0x90, cp = b & 0x07;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 3, cp = b & 0x07;
  } else if (b == 0xF4) {
    need = 3, hi = 0x8F, cp = b & 0x07;
  } else {
    // C0, C1, F5 to FF, or a continuation byte with no lead: one byte is replaced.
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char c = byte(i + k);
    const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
    // Counts only accepted bytes, so E2 82 41 fails with 2: one U+FFFD stands for E2 82, and 41 is
    // read next as a letter.
    prefix = k + 1;
  }
  return need + 1;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t i, size_t& subpart) {
  char32_t cp;
  return SequenceAt(text, i, cp, subpart);
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t prefix = 1;
    if (size_t n = SequenceAt(s, i, cp, prefix)) {
      out.push_back(cp);
      i += n;
    } else {
      out.push_back(kReplacementChar);
      i += prefix;
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::string LowerCaseUtf8(std::string_view text) {
  // The C.UTF-8 locale carries the Unicode case tables whatever the user's
  // own locale is; without it, only ASCII letters change.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  // The mapping is one code point for one, but the byte length of the result can differ.
  std::u32string points = DecodeUtf8(text);
  for (char32_t& c : points) {
    if (unicode)
      c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
    else if (c >= U'A' && c <= U'Z')
      c = c - U'A' + U'a';
  }
  return EncodeUtf8(points);
}

size_t FirstInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // An ASCII byte is a whole sequence by itself; this shortcut gives what SequenceAt would.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    size_t prefix;
    const size_t n = SequenceAt(text, i, cp, prefix);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text) {
  return FirstInvalidUtf8(text) == std::string_view::npos;
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    size_t prefix;
    if (size_t n = SequenceAt(text, i, cp, prefix)) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += prefix;
    }
  }
  return out;
}

namespace {
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

// Ill-formed text can count differently from DecodeUtf8: a stray continuation byte adds nothing
// here but decodes to one U+FFFD.
size_t CountCodePoints(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += !IsContinuation(c);
  return n;
}

size_t CodePointOffset(std::string_view text, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    // For "éa" (C3 A9 61), index 1 gives offset 2, and index 2 runs out and gives the size, 3.
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}

}  // namespace cp
