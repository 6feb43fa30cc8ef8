// Vowelled Arabic as the player draws it, against HarfBuzz's shaping of the
// same logical text in the same font.
//
// The scene holds display-order presentation forms (the language shaping);
// the renderer cuts them into script runs and draws each Arabic run right to
// left with the Arabic script set. Here each run is shaped exactly so
// (HarfBuzz, the font's own tables), and the glyphs and their positions must
// equal HarfBuzz's shaping of the original logical text: the marks sit on
// their own letters and the lam-alef ligatures form.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <string>
#include <vector>

#include "platform/text/arabic_shaper.h"
#include "script_runs.h"

namespace cp::player {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Glyph {
  unsigned id;
  int x;  // pen position plus offset, font units, from the line's left edge
  int y;
  int advance;
  bool mark;
};

class Shaper {
 public:
  Shaper() {
    blob_ = hb_blob_create_from_file(kFont);
    face_ = hb_face_create(blob_, 0);
    font_ = hb_font_create(face_);
  }
  ~Shaper() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }
  // Appends the glyphs of `text` laid out from `pen`; returns the new pen.
  int Shape(const std::string& text, bool rtl, int pen, std::vector<Glyph>& out) const {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.c_str(), -1, 0, -1);
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (rtl) hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font_, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned i = 0; i < n; ++i) {
      bool mark =
          hb_ot_layout_get_glyph_class(face_, info[i].codepoint) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
      out.push_back(
          {info[i].codepoint, pen + pos[i].x_offset, pos[i].y_offset, pos[i].x_advance, mark});
      pen += pos[i].x_advance;
    }
    hb_buffer_destroy(buf);
    return pen;
  }
  // The ink box of a glyph, horizontally, in font units.
  void InkX(unsigned id, int& left, int& right) const {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(font_, id, &e);
    left = e.x_bearing;
    right = e.x_bearing + e.width;
  }

 private:
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
};

// What the player draws for a logical text held by the scene after shaping.
std::vector<Glyph> AsDrawn(const Shaper& shaper, const std::string& logical) {
  std::string display = CorrectArabic(logical, kLatinDigits);
  std::vector<Glyph> glyphs;
  int pen = 0;
  for (const ScriptRun& run : SplitScriptRuns(display))
    pen = shaper.Shape(run.text, run.arabic, pen, glyphs);
  return glyphs;
}

std::vector<Glyph> Reference(const Shaper& shaper, const std::string& logical) {
  std::vector<Glyph> glyphs;
  shaper.Shape(logical, true, 0, glyphs);
  return glyphs;
}

struct Case {
  const char* name;
  const char* text;
  int lamAlefs;  // lam-alef ligature glyphs expected
};

class VowelledArabic : public testing::TestWithParam<Case> {};

TEST_P(VowelledArabic, DrawsTheGlyphsAndPositionsOfTheFontsOwnShaping) {
  Shaper shaper;
  const Case& c = GetParam();
  std::vector<Glyph> drawn = AsDrawn(shaper, c.text);
  std::vector<Glyph> ref = Reference(shaper, c.text);
  ASSERT_EQ(drawn.size(), ref.size());
  for (size_t i = 0; i < ref.size(); ++i) {
    EXPECT_EQ(drawn[i].id, ref[i].id) << "glyph " << i;
    EXPECT_EQ(drawn[i].x, ref[i].x) << "glyph " << i;
    EXPECT_EQ(drawn[i].y, ref[i].y) << "glyph " << i;
  }
}

TEST_P(VowelledArabic, EveryMarkSitsOverItsOwnLetter) {
  Shaper shaper;
  const Case& c = GetParam();
  std::vector<Glyph> drawn = AsDrawn(shaper, c.text);
  int marks = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!drawn[i].mark) continue;
    ++marks;
    // Right to left, a mark comes before its letter in display order; its
    // letter is the next glyph that is not a mark.
    size_t base = i + 1;
    while (base < drawn.size() && drawn[base].mark) ++base;
    ASSERT_LT(base, drawn.size()) << "mark " << i << " has no letter";
    int left = 0, right = 0;
    shaper.InkX(drawn[i].id, left, right);
    int centre = drawn[i].x + (left + right) / 2;
    EXPECT_GE(centre, drawn[base].x) << "mark " << i;
    EXPECT_LE(centre, drawn[base].x + drawn[base].advance) << "mark " << i;
  }
  EXPECT_GT(marks, 0);
}

TEST_P(VowelledArabic, LamAlefLigaturesForm) {
  Shaper shaper;
  const Case& c = GetParam();
  std::string display = CorrectArabic(c.text, kLatinDigits);
  // The held text has the ligature too (U+FEF5..U+FEFC).
  int held = 0;
  for (size_t i = 0; i + 2 < display.size(); ++i)
    if (static_cast<unsigned char>(display[i]) == 0xEF &&
        static_cast<unsigned char>(display[i + 1]) == 0xBB &&
        static_cast<unsigned char>(display[i + 2]) >= 0xB5 &&
        static_cast<unsigned char>(display[i + 2]) <= 0xBC)
      ++held;
  EXPECT_EQ(held, c.lamAlefs);
  std::vector<Glyph> ref = Reference(shaper, c.text);
  std::vector<Glyph> drawn = AsDrawn(shaper, c.text);
  int refNonMarks = 0, drawnNonMarks = 0;
  for (auto& g : ref) refNonMarks += !g.mark;
  for (auto& g : drawn) drawnNonMarks += !g.mark;
  EXPECT_EQ(drawnNonMarks, refNonMarks);
}

INSTANTIATE_TEST_SUITE_P(Texts, VowelledArabic,
                         testing::Values(Case{"Muhammad", "مُحَمَّدٌ", 0},
                                         Case{"LaSalamun", "لَا سَلَامٌ", 2}, Case{"LiIla", "لِإ", 1},
                                         Case{"BaBuBi", "بَبُبِ", 0}),
                         [](const testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

TEST(ScriptRuns, TextWithoutArabicIsOneUnchangedRun) {
  auto runs = SplitScriptRuns("Bonjour (12) !");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].arabic);
  EXPECT_EQ(runs[0].text, "Bonjour (12) !");
}

TEST(ScriptRuns, LatinAndDigitsInsideArabicStayLeftToRight) {
  std::string display = CorrectArabic("كَتَبَ 12 Word سَلَامٌ", kLatinDigits);
  auto runs = SplitScriptRuns(display);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0].arabic);
  EXPECT_EQ(runs[0].text, "سَلَامٌ");
  EXPECT_FALSE(runs[1].arabic);
  // "12" and "Word" are two left-to-right runs of a right-to-left line.
  EXPECT_EQ(runs[1].text, " Word 12 ");
  EXPECT_TRUE(runs[2].arabic);
  EXPECT_EQ(runs[2].text, "كَتَبَ");
}

TEST(ScriptRuns, BracketsInsideArabicComeBackLogical) {
  // Display order mirrors brackets of a right-to-left run; drawn right to
  // left they are mirrored again, so the run holds the logical ones.
  std::string display = CorrectArabic("قال (نعم) لي", kLatinDigits);
  auto runs = SplitScriptRuns(display);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].arabic);
  EXPECT_EQ(runs[0].text, "قال (نعم) لي");
}

}  // namespace
}  // namespace cp::player
