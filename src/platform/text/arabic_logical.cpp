#include "platform/text/arabic_logical.h"

#include <algorithm>

#include "platform/text/utf8.h"

namespace cp {

namespace {

// Presentation forms B from U+FE80, in the standard's order: each letter with
// the number of its forms (isolated, final, and for the joining ones initial
// and medial).
struct LetterForms {
  char32_t base;
  int forms;
};
constexpr LetterForms kForms[] = {
    {0x0621, 1}, {0x0622, 2}, {0x0623, 2}, {0x0624, 2}, {0x0625, 2}, {0x0626, 4}, {0x0627, 2},
    {0x0628, 4}, {0x0629, 2}, {0x062A, 4}, {0x062B, 4}, {0x062C, 4}, {0x062D, 4}, {0x062E, 4},
    {0x062F, 2}, {0x0630, 2}, {0x0631, 2}, {0x0632, 2}, {0x0633, 4}, {0x0634, 4}, {0x0635, 4},
    {0x0636, 4}, {0x0637, 4}, {0x0638, 4}, {0x0639, 4}, {0x063A, 4}, {0x0641, 4}, {0x0642, 4},
    {0x0643, 4}, {0x0644, 4}, {0x0645, 4}, {0x0646, 4}, {0x0647, 4}, {0x0648, 2}, {0x0649, 2},
    {0x064A, 4},
};
// U+FEF5..U+FEFC: lam with alef madda, hamza above, hamza below, alef; two forms each.
constexpr char32_t kLamAlefs[] = {0x0622, 0x0623, 0x0625, 0x0627};
// U+FE70..U+FE7F: the marks, isolated and medial (U+FE73 is a letter-less gap).
constexpr char32_t kMarks[] = {0x064B, 0x064B, 0x064C, 0,      0x064D, 0,      0x064E, 0x064E,
                               0x064F, 0x064F, 0x0650, 0x0650, 0x0651, 0x0651, 0x0652, 0x0652};

bool IsPresentationForm(char32_t c) { return c >= 0xFE70 && c <= 0xFEFC; }

// Appends the base letters of `c` in logical order.
void AppendBase(std::u32string& out, char32_t c) {
  if (c >= 0xFE70 && c <= 0xFE7F) {
    const char32_t mark = kMarks[c - 0xFE70];
    if (c == 0xFE71 || c == 0xFE77 || c == 0xFE79 || c == 0xFE7B || c == 0xFE7D || c == 0xFE7F)
      out.push_back(0x0640);  // the medial forms sit on a tatweel
    if (mark) out.push_back(mark);
    return;
  }
  if (c >= 0xFEF5 && c <= 0xFEFC) {
    out.push_back(0x0644);
    out.push_back(kLamAlefs[(c - 0xFEF5) / 2]);
    return;
  }
  char32_t at = 0xFE80;
  for (const LetterForms& f : kForms) {
    if (c < at + static_cast<char32_t>(f.forms)) {
      out.push_back(f.base);
      return;
    }
    at += static_cast<char32_t>(f.forms);
  }
  out.push_back(c);
}

// A character that keeps left-to-right order inside a right-to-left line.
bool IsLeftToRight(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x00C0 && c <= 0x024F) || (c >= 0x0660 && c <= 0x0669);
}

// Mirrored pairs swap when a line is turned around.
char32_t Mirrored(char32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

std::u32string LogicalLine(std::u32string_view line) {
  // Display order back to logical: the whole line turned around, then each
  // left-to-right run (with the marks within it) turned back.
  std::u32string reversed(line.rbegin(), line.rend());
  for (size_t i = 0; i < reversed.size();) {
    if (!IsLeftToRight(reversed[i])) {
      reversed[i] = Mirrored(reversed[i]);
      ++i;
      continue;
    }
    size_t end = i;
    // A run goes on over spaces and punctuation between two of its characters.
    size_t last = i;
    while (end < reversed.size() &&
           (IsLeftToRight(reversed[end]) || reversed[end] == ' ' || reversed[end] == '.' ||
            reversed[end] == ',' || reversed[end] == ':')) {
      if (IsLeftToRight(reversed[end])) last = end;
      ++end;
    }
    std::reverse(reversed.begin() + static_cast<long>(i), reversed.begin() + static_cast<long>(last) + 1);
    i = last + 1;
  }
  std::u32string out;
  out.reserve(reversed.size() + 4);
  for (char32_t c : reversed) {
    if (IsPresentationForm(c))
      AppendBase(out, c);
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

bool HasArabicPresentationForms(const std::string& utf8) {
  for (char32_t c : DecodeUtf8(utf8))
    if (IsPresentationForm(c)) return true;
  return false;
}

std::string LogicalArabic(const std::string& utf8) {
  if (!HasArabicPresentationForms(utf8)) return utf8;
  const std::u32string text = DecodeUtf8(utf8);
  std::u32string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    out += LogicalLine(std::u32string_view(text).substr(start, end - start));
    if (end == text.size()) break;
    out.push_back(U'\n');
    start = end + 1;
  }
  return EncodeUtf8(out);
}

}  // namespace cp
