// Arabic shaping with FriBidi and line measuring with FreeType.
//
// Index:
//   ShapeLine               digits, levels, joining, presentation forms, display order
//   FontCache               FreeType faces and glyph advances, per font and size
//   Line breaking           greedy, at spaces, inside over-long words

#include "platform/text/arabic_shaper.h"

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/text/fonts.h"
#include "platform/text/utf8.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

// --- shaping

// Direction of a paragraph from its first strong letter; left to right when
// it has none.
FriBidiParType ParagraphDirection(const std::u32string& text) {
  if (text.empty()) return FRIBIDI_PAR_LTR;
  std::vector<FriBidiCharType> types(text.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()),
                         static_cast<FriBidiStrIndex>(text.size()), types.data());
  FriBidiParType dir =
      fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size()));
  return dir == FRIBIDI_PAR_RTL ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
}

void ApplyNumeralStyle(std::u32string& line, int numeralStyle) {
  if (numeralStyle != kArabicDigits) return;
  for (char32_t& c : line)
    if (c >= U'0' && c <= U'9') c = 0x0660 + (c - U'0');
}

bool IsArabicMark(char32_t c) {
  return (c >= 0x064B && c <= 0x065F) || c == 0x0670;
}

bool IsAlefAfterLam(char32_t c) {
  return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627;
}

// The joining step ligates a lam and an alef only when they touch; a vowel
// or shadda on the lam (لَا) sits between them in logical order. It is moved
// behind the alef so the ligature forms, and the marks follow it.
void MoveLamMarksBehindAlef(std::u32string& line) {
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    if (line[i] != 0x0644) continue;
    size_t j = i + 1;
    while (j < line.size() && IsArabicMark(line[j])) ++j;
    if (j == i + 1 || j >= line.size() || !IsAlefAfterLam(line[j])) continue;
    std::rotate(line.begin() + static_cast<std::ptrdiff_t>(i + 1),
                line.begin() + static_cast<std::ptrdiff_t>(j),
                line.begin() + static_cast<std::ptrdiff_t>(j + 1));
    i = j;
  }
}

// One line (no line break inside) in joined presentation forms and display order.
std::u32string ShapeLine(std::u32string line, int numeralStyle, FriBidiParType direction) {
  ApplyNumeralStyle(line, numeralStyle);
  MoveLamMarksBehindAlef(line);
  const auto len = static_cast<FriBidiStrIndex>(line.size());
  if (len == 0) return line;
  auto* str = reinterpret_cast<FriBidiChar*>(line.data());

  std::vector<FriBidiCharType> types(len);
  std::vector<FriBidiBracketType> brackets(len);
  std::vector<FriBidiLevel> levels(len);
  std::vector<FriBidiArabicProp> props(len);
  fribidi_get_bidi_types(str, len, types.data());
  fribidi_get_bracket_types(str, len, types.data(), brackets.data());
  FriBidiParType dir = direction;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &dir,
                                           levels.data())) {
    Log::Warning("Arabic shaping failed; the text is shown as written");
    return line;
  }
  fribidi_get_joining_types(str, len, props.data());
  fribidi_join_arabic(types.data(), len, levels.data(), props.data());
  fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), len, props.data(),
                str);
  if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, dir, levels.data(), str,
                            nullptr)) {
    Log::Warning("Arabic reordering failed; the text is shown in logical order");
  }
  // Ligatures leave a filler where their second letter was.
  std::u32string out;
  out.reserve(line.size());
  for (char32_t c : line)
    if (c != FRIBIDI_CHAR_FILL) out.push_back(c);
  return out;
}

std::vector<std::u32string> SplitLines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : text) {
    if (c == U'\n')
      lines.emplace_back();
    else if (c != U'\r')
      lines.back().push_back(c);
  }
  return lines;
}

// --- fonts

class FontCache {
 public:
  static FontCache& Get() {
    static FontCache cache;
    return cache;
  }
  ~FontCache() {
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
  }

  // Advance of each code point in pixels; false when the font cannot be read.
  bool Width(const std::u32string& text, const std::string& path, int pixelSize, float& out) {
    Face* face = Open(path);
    if (!face) return false;
    if (pixelSize <= 0) pixelSize = 1;
    auto& advances = face->advances[pixelSize];
    if (face->currentSize != pixelSize) {
      FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize));
      face->currentSize = pixelSize;
    }
    float total = 0;
    for (char32_t c : text) {
      auto it = advances.find(c);
      if (it == advances.end()) {
        float adv = 0;
        FT_UInt glyph = FT_Get_Char_Index(face->face, c);
        if (FT_Load_Glyph(face->face, glyph, FT_LOAD_DEFAULT) == 0)
          adv = static_cast<float>(face->face->glyph->advance.x) / 64.0f;
        it = advances.emplace(c, adv).first;
      }
      total += it->second;
    }
    out = total;
    return true;
  }

 private:
  struct Face {
    FT_Face face = nullptr;
    int currentSize = 0;
    std::map<int, std::unordered_map<char32_t, float>> advances;
    ~Face() {
      if (face) FT_Done_Face(face);
    }
  };

  FontCache() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      Log::Error("FreeType could not be initialised; texts are not measured");
    }
  }

  Face* Open(const std::string& path) {
    if (!library_) return nullptr;
    auto it = faces_.find(path);
    if (it != faces_.end()) return it->second.get();
    auto face = std::make_unique<Face>();
    if (FT_New_Face(library_, path.c_str(), 0, &face->face) != 0) {
      face->face = nullptr;
      Log::Error("cannot read font " + path);
      faces_.emplace(path, nullptr);
      return nullptr;
    }
    return faces_.emplace(path, std::move(face)).first->second.get();
  }

  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<Face>> faces_;
};

// --- line breaking

// Breaks one logical paragraph into lines whose shaped form fits `maxWidth`.
// Breaks fall at spaces (the space is dropped); a word wider than a line is
// cut between code points.
std::vector<std::u32string> BreakParagraph(const std::u32string& para, int numeralStyle,
                                           FriBidiParType dir, float maxWidth,
                                           const std::string& font, int size) {
  auto fits = [&](const std::u32string& candidate) {
    float w = 0;
    if (!FontCache::Get().Width(ShapeLine(candidate, numeralStyle, dir), font, size, w))
      return true;  // no metrics: never break
    return w <= maxWidth;
  };

  // Words, split at spaces.
  std::vector<std::u32string> words;
  std::u32string current;
  for (char32_t c : para) {
    if (c == U' ') {
      words.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  words.push_back(current);

  std::vector<std::u32string> lines;
  std::u32string line;
  bool lineHasWord = false;
  for (auto& word : words) {
    std::u32string candidate = lineHasWord ? line + U' ' + word : word;
    if (fits(candidate)) {
      line = std::move(candidate);
      lineHasWord = true;
      continue;
    }
    if (lineHasWord) {
      lines.push_back(line);
      line.clear();
      lineHasWord = false;
    }
    // The word alone: cut it while it is too wide for a line.
    std::u32string rest = word;
    while (!rest.empty() && !fits(rest)) {
      size_t take = 1;
      while (take < rest.size() && fits(rest.substr(0, take + 1))) ++take;
      lines.push_back(rest.substr(0, take));
      rest.erase(0, take);
    }
    line = rest;
    lineHasWord = true;
  }
  if (lineHasWord || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string CorrectArabic(const std::string& text, int numeralStyle) {
  std::u32string logical = DecodeUtf8(text);
  FriBidiParType dir = ParagraphDirection(logical);
  std::u32string out;
  bool first = true;
  for (auto& line : SplitLines(logical)) {
    if (!first) out.push_back(U'\n');
    first = false;
    out += ShapeLine(line, numeralStyle, dir);
  }
  return EncodeUtf8(out);
}

std::string CorrectArabicWrapped(const std::string& text, int numeralStyle, const Text& uiText) {
  const GameObject* object = uiText.gameObject();
  return CorrectArabicWrapped(text, numeralStyle, object ? object->Size().x : 0, uiText.font.path,
                              uiText.size, uiText.bold);
}

std::string CorrectArabicWrapped(const std::string& text, int numeralStyle, float width,
                                 const std::string& fontPath, int pixelSize, bool bold) {
  if (width <= 0) return CorrectArabic(text, numeralStyle);
  const std::string font = !fontPath.empty() ? fontPath : DefaultFontPath(bold);

  std::u32string logical = DecodeUtf8(text);
  FriBidiParType dir = ParagraphDirection(logical);
  std::u32string out;
  bool first = true;
  for (auto& para : SplitLines(logical)) {
    for (auto& line : BreakParagraph(para, numeralStyle, dir, width, font, pixelSize)) {
      if (!first) out.push_back(U'\n');
      first = false;
      out += ShapeLine(line, numeralStyle, dir);
    }
  }
  return EncodeUtf8(out);
}

std::string WithDigits(const std::string& utf8, int numeralStyle) {
  if (numeralStyle != kArabicDigits ||
      std::none_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return utf8;
  std::u32string text = DecodeUtf8(utf8);
  ApplyNumeralStyle(text, numeralStyle);
  return EncodeUtf8(text);
}

float MeasureTextWidth(const std::string& utf8, const std::string& fontPath, int pixelSize) {
  float w = 0;
  if (!FontCache::Get().Width(DecodeUtf8(utf8), fontPath.empty() ? DefaultFontPath() : fontPath,
                              pixelSize, w))
    return -1;
  return w;
}

bool ContainsArabic(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    // Every Arabic letter starts with one of these lead bytes (U+0600..U+08FF,
    // U+FB50..U+FEFC).
    if (b >= 0xD8 && b <= 0xDF) return true;
    if (b == 0xE0 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA2)
      return true;
    if (b == 0xEF && i + 1 < text.size()) {
      auto n = static_cast<unsigned char>(text[i + 1]);
      if (n >= 0xAD && n <= 0xBB) return true;
    }
  }
  return false;
}

bool HasUnshapedArabic(const std::string& utf8) {
  // Only the letters that have presentation forms: shaping leaves the hamza
  // (U+0621), the tatweel (U+0640) and U+063B..U+063F as they are, so a
  // shaped text may hold those.
  for (char32_t c : DecodeUtf8(utf8))
    if ((c >= 0x0622 && c <= 0x063A) || (c >= 0x0641 && c <= 0x064A)) return true;
  return false;
}

}  // namespace cp
