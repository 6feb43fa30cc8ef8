// Rich-text tags and line layout, measured with a fixed advance per code point.
#include <gtest/gtest.h>

#include "text_layout.h"

namespace cp::player {
namespace {

// Checks two steps in turn: ParseRichText turns tagged text into styled runs, and LayoutText
// breaks those runs into lines of positioned pieces. The layout tests feed the parser's output
// straight into the layout and pass Measure as the width function, so expected widths can be
// worked out by hand without a font. The wrapping table switches tags off and compares only the
// joined text of the lines; the later tests switch them on and look at pieces, positions and
// style.
TextStyle Base() {
  return TextStyle{false, false, {0, 0, 0, 1}, 30};
}

TextStyle With(bool bold, bool italic, Color color, float size) {
  // Bold and italic are both bool and filled by position, so swapping them would still compile.
  return TextStyle{bold, italic, color, size};
}

struct TagCase {
  const char* name;
  const char* text;
  std::vector<TextRun> expected;
};

TEST(RichTextTest, TagsChangeTheStyleOfWhatTheyEnclose) {
  const Color black{0, 0, 0, 1}, red{1, 0, 0, 1};
  Color parsedTeal;
  ASSERT_TRUE(Color::Parse("#008080", parsedTeal));
  // A closing tag ends only its own style: in "<b><i>x</b>y</i>z" the y loses bold and keeps
  // italic. An unknown tag or one with a bad colour stays as text within a single run.
  const TagCase cases[] = {
      {"plain", "Bonjour", {{"Bonjour", Base()}}},
      {"bold",
       "a <b>b</b> c",
       {{"a ", Base()}, {"b", With(true, false, black, 30)}, {" c", Base()}}},
      {"nested bold italic",
       "<b>x<i>y</i></b>",
       {{"x", With(true, false, black, 30)}, {"y", With(true, true, black, 30)}}},
      {"colour and size",
       "<color=#FF0000>r</color><size=48>S</size>",
       {{"r", With(false, false, red, 30)}, {"S", With(false, false, black, 48)}}},
      {"quoted colour",
       "<color=\"#008080\">t</color>",
       {{"t", With(false, false, parsedTeal, 30)}}},
      {"named colour", "<color=red>r</color>", {{"r", With(false, false, red, 30)}}},
      {"closed out of order",
       "<b><i>x</b>y</i>z",
       {{"x", With(true, true, black, 30)}, {"y", With(false, true, black, 30)}, {"z", Base()}}},
      {"unknown tag stays", "1 <u>2</u>", {{"1 <u>2</u>", Base()}}},
      {"bad colour stays", "<color=nope>x", {{"<color=nope>x", Base()}}},
      {"lone angle bracket", "a < b", {{"a < b", Base()}}},
      {"stray closing tag dropped", "a</b>b", {{"ab", Base()}}},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseRichText(c.text, Base(), true), c.expected);
  }
}

TEST(RichTextTest, WithoutRichTextTagsAreText) {
  EXPECT_EQ(ParseRichText("<b>x</b>", Base(), false), (std::vector<TextRun>{{"<b>x</b>", Base()}}));
}

// 10 units per code point, 20 in bold.
float Measure(const TextStyle& s, std::string_view text) {
  float n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are skipped, so an Arabic letter of
  // two bytes still counts 10 units.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n * (s.bold ? 20 : 10);
}

std::vector<std::string> Lines(const std::vector<LaidLine>& lines) {
  std::vector<std::string> out;
  for (const LaidLine& l : lines) {
    std::string s;
    for (const LaidPiece& p : l.pieces) s += p.text;
    out.push_back(s);
  }
  return out;
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::vector<std::string> lines;
};

TEST(TextLayoutTest, WrapsAtSpacesKeepsLineBreaksAndBreaksLongWords) {
  // A width of 0 means no limit. "abcd efgh" is nine code points, 90 units, and stays whole at 90,
  // so only a line beyond the width wraps.
  const WrapCase cases[] = {
      {"fits", "un deux", 100, {"un deux"}},
      {"no limit", "un deux trois quatre", 0, {"un deux trois quatre"}},
      {"wraps at the space", "un deux trois", 80, {"un deux", "trois"}},
      {"exact fit is not wrapped", "abcd efgh", 90, {"abcd efgh"}},
      {"line break", "un\ndeux", 200, {"un", "deux"}},
      {"empty line kept", "un\n\ndeux", 200, {"un", "", "deux"}},
      {"spaces at a wrap dropped", "aaaa    bbbb", 50, {"aaaa", "bbbb"}},
      {"long word broken", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
      {"multibyte counted by code point", "مرحبا بكم", 50, {"مرحبا", "بكم"}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto runs = ParseRichText(c.text, Base(), false);
    EXPECT_EQ(Lines(LayoutText(runs, c.width, Measure)), c.lines);
  }
}

TEST(TextLayoutTest, StylesSplitAWordIntoPiecesAtTheirPositions) {
  auto runs = ParseRichText("ab<b>cd</b> ef", Base(), true);
  // The third run begins with the space, so its piece is " ef": it starts at 20 + 40 = 60 and adds
  // 30, which gives the line's 90.
  auto lines = LayoutText(runs, 0, Measure);
  ASSERT_EQ(lines.size(), 1u);
  const auto& p = lines[0].pieces;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].text, "ab");
  EXPECT_FLOAT_EQ(p[0].x, 0);
  EXPECT_EQ(p[1].text, "cd");
  EXPECT_FLOAT_EQ(p[1].x, 20);
  EXPECT_FLOAT_EQ(p[1].width, 40);
  EXPECT_EQ(p[2].text, " ef");
  EXPECT_FLOAT_EQ(p[2].x, 60);
  EXPECT_FLOAT_EQ(lines[0].width, 90);
}

TEST(TextLayoutTest, ABoldWordWrapsByItsBoldWidth) {
  // "aa" (20) + " " (10) + bold "bb" (40) = 70 > 60.
  auto lines = LayoutText(ParseRichText("aa <b>bb</b>", Base(), true), 60, Measure);
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"aa", "bb"}));
  EXPECT_TRUE(lines[1].pieces[0].style.bold);
}

}  // namespace
}  // namespace cp::player
