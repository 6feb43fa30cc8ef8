// Arabic shaping against known code points, and wrapping with real font metrics.
#include "platform/text/arabic_shaper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : c;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ShapeCase {
  const char* name;
  std::string input;
  int numeralStyle;
  std::u32string expected;  // display order, left to right
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class CorrectArabicTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CorrectArabicTest, GivesPresentationFormsInDisplayOrder) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(CodePoints(CorrectArabic(c.input, c.numeralStyle)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectArabicTest,
    ::testing::Values(
        // seen initial, lam-alef final ligature, meem isolated; read right to left.
        ShapeCase{"Salam", "سلام", kLatinDigits, U"\uFEE1\uFEFC\uFEB3"},
        // beh initial, alef final, beh isolated: "باب".
        ShapeCase{"Bab", "باب", kLatinDigits, U"\uFE8F\uFE8E\uFE91"},
        // Digits keep their own left-to-right order inside the right-to-left line.
        ShapeCase{"ArabicDigits", "باب 12", kArabicDigits, U"\u0661\u0662 \uFE8F\uFE8E\uFE91"},
        ShapeCase{"LatinDigits", "باب 12", kLatinDigits, U"12 \uFE8F\uFE8E\uFE91"},
        // Latin text is left as written (apart from the digit style).
        ShapeCase{"Latin", "Chapitre 3", kLatinDigits, U"Chapitre 3"},
        ShapeCase{"LatinWithArabicDigits", "Chapitre 3", kArabicDigits, U"Chapitre \u0663"},
        // Each line is reordered on its own; the first line stays first.
        ShapeCase{"TwoLines", "باب\nسلام", kLatinDigits, U"\uFE8F\uFE8E\uFE91\n\uFEE1\uFEFC\uFEB3"},
        // Invalid UTF-8 becomes the replacement character rather than failing.
        ShapeCase{"InvalidUtf8", std::string("a\xFF") + "b", kLatinDigits, U"a\uFFFDb"},
        ShapeCase{"Empty", "", kArabicDigits, U""}),
    [](const auto& info) { return std::string(info.param.name); });

// A text is shaped for display once: whatever shaping gives must not look
// unshaped again, or the renderer and the layout check would shape it twice
// and draw every word backwards.
TEST(HasUnshapedArabic, TellsTextAsWrittenFromShapedText) {
  const std::vector<std::string> written = {
      "سلام",
      "إلى الوراء دائما.",  // a hamza on its own
      "سماء",               // a final hamza
      "جميـــل",            // tatweel
      "نعم! نتقدم بخطوات صغيرة، ويمكننا الرجوع إلى الوراء دائما.",
  };
  for (const std::string& text : written) {
    EXPECT_TRUE(HasUnshapedArabic(text)) << text;
    EXPECT_FALSE(HasUnshapedArabic(CorrectArabic(text, kArabicDigits))) << text;
  }
  EXPECT_FALSE(HasUnshapedArabic("Chapitre 3"));
  EXPECT_FALSE(HasUnshapedArabic(""));
}

class WrappedTest : public ::testing::Test {
 protected:
  Text& MakeText(float width, int size) {
    GameObject* o = scene.CreateObject("Label");
    o->rect.sizeDelta = {width, 200};
    Text* t = o->AddComponent<Text>();
    t->size = size;
    return *t;
  }
  Scene scene;
};

TEST_F(WrappedTest, BreaksLinesToTheTextWidthWithTheFontsMetrics) {
  // Four words: "salam" "bab" "salam" "bab".
  const std::string text = "سلام باب سلام باب";
  const float oneWord = MeasureTextWidth(CorrectArabic("سلام باب", 0), "", 40);
  ASSERT_GT(oneWord, 0) << "the default font must be readable";
  // Wide enough for two words and their space, not for three.
  Text& label = MakeText(oneWord + 5, 40);
  std::string wrapped = CorrectArabicWrapped(text, kLatinDigits, label);
  auto lines = Lines(wrapped);
  ASSERT_EQ(lines.size(), 2u) << wrapped;
  for (auto& line : lines) EXPECT_LE(MeasureTextWidth(line, "", 40), oneWord + 5) << line;
  // Each line reads right to left on its own: the first logical words on the first line.
  EXPECT_EQ(CodePoints(lines[0]), U"\uFE8F\uFE8E\uFE91 \uFEE1\uFEFC\uFEB3");
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(WrappedTest, WidthDependsOnTheFontSize) {
  const std::string text = "سلام باب سلام باب";
  const float width = MeasureTextWidth(CorrectArabic(text, 0), "", 20) + 10;
  Text& small = MakeText(width, 20);
  Text& large = MakeText(width, 40);
  EXPECT_EQ(Lines(CorrectArabicWrapped(text, 0, small)).size(), 1u);
  EXPECT_GT(Lines(CorrectArabicWrapped(text, 0, large)).size(), 1u);
}

TEST_F(WrappedTest, CutsAWordWiderThanALine) {
  // One long joined word in a box far narrower than the word.
  const std::string word = "مستشفياتهم";
  const float full = MeasureTextWidth(CorrectArabic(word, 0), "", 40);
  Text& label = MakeText(full / 3, 40);
  auto lines = Lines(CorrectArabicWrapped(word, 0, label));
  EXPECT_GE(lines.size(), 3u);
  for (auto& line : lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_LE(MeasureTextWidth(line, "", 40), full / 3);
  }
}

TEST_F(WrappedTest, KeepsLineBreaksAndArabicDigits) {
  Text& label = MakeText(2000, 32);
  EXPECT_EQ(CodePoints(CorrectArabicWrapped("باب 7\nسلام", kArabicDigits, label)),
            U"\u0667 \uFE8F\uFE8E\uFE91\n\uFEE1\uFEFC\uFEB3");
}

TEST_F(WrappedTest, TextWithoutWidthIsNotWrapped) {
  Text& label = MakeText(0, 32);
  EXPECT_EQ(CorrectArabicWrapped("سلام باب", 0, label), CorrectArabic("سلام باب", 0));
}

TEST(MeasureTextWidth, UnreadableFontIsReported) {
  EXPECT_EQ(MeasureTextWidth("abc", "/nonexistent/font.ttf", 20), -1);
  EXPECT_GT(MeasureTextWidth("abc", "", 20), MeasureTextWidth("ab", "", 20));
}

}  // namespace
}  // namespace cp
