// The demo's screens in Arabic against French: every object shows at the
// mirror image of its French place (x' = W - x - w) unless it opts out, the
// next arrow's ink lies in the left half and points the other way, list
// labels sit at the right, the score line reads label then number as
// FriBidi orders it, the digits follow the language's setting on screen only,
// and the language control stays clear of the top bars' sliders and the
// stake label.
#include <SDL.h>
#include <fribidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo_drawing_fixture.h"
#include "language/language_button.h"
#include "loader/scene_dump.h"
#include "platform/text/arabic_shaper.h"
#include "platform/text/utf8.h"
#include "platform/ui/elements.h"
#include "puzzle/scrabble.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

struct Shown {
  Rect rect;
  bool mirrored = false;
};
using ScreenMap = std::map<std::string, Shown>;

class RightToLeftTest : public DemoDrawingTest {
 protected:

  void Choose(const std::string& alias) {
    GameObject* b = scene().FindPath("/Canvas/LanguageSelect/Buttons/" + alias);
    ASSERT_NE(b, nullptr) << alias;
    b->GetComponent<LanguageButton>()->OnClick();
    Run(1);
  }
  GameObject* Canvas() { return scene().FindPath("/Canvas"); }
  // The screens: the canvas's children but the backdrop, the language
  // control and the fade cover, which stay as they are.
  std::vector<GameObject*> Screens() {
    std::vector<GameObject*> out;
    for (auto& c : Canvas()->children())
      if (c->name != "Background" && c->name != "ChangeLanguage" && c->name != "Fade")
        out.push_back(c.get());
    return out;
  }
  // Shows `screen` alone (with the backdrop and the language control).
  void ShowAlone(GameObject* screen) {
    for (GameObject* s : Screens()) s->SetActive(s == screen);
    if (GameObject* fade = scene().FindPath("/Canvas/Fade")) fade->SetActive(false);
    if (GameObject* lang = scene().FindPath("/Canvas/ChangeLanguage")) lang->SetActive(true);
    Frames(2);
  }
  ScreenMap Collect() {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    ScreenMap out;
    for (const Visual& v : visuals) out[v.object->Path()] = {v.rect, v.mirrored};
    return out;
  }
  // Every screen's objects on screen, by path, in the chosen language.
  std::map<std::string, ScreenMap> EveryScreen() {
    std::map<std::string, ScreenMap> out;
    for (GameObject* s : Screens()) {
      ShowAlone(s);
      out[s->name] = Collect();
    }
    return out;
  }
  // Draws the scene as it stands and returns the output's pixels.
  std::vector<Uint32> Draw() {
    renderer->WaitForPictures(10);
    renderer->Draw(scene(), /*force=*/true);
    const auto* p = static_cast<const Uint32*>(surface->pixels);
    std::vector<Uint32> out;
    for (int y = 0; y < kOutH; ++y)
      out.insert(out.end(), p + y * (surface->pitch / 4), p + y * (surface->pitch / 4) + kOutW);
    return out;
  }
  // The pixels `object` puts on screen: those that change when it is hidden.
  std::vector<char> InkOf(GameObject* object) {
    const std::vector<Uint32> with = Draw();
    object->SetActive(false);
    const std::vector<Uint32> without = Draw();
    object->SetActive(true);
    std::vector<char> ink(with.size());
    for (size_t i = 0; i < with.size(); ++i) ink[i] = with[i] != without[i];
    return ink;
  }
  struct Span {
    int minX = kOutW, maxX = -1, count = 0;
  };
  static Span SpanOf(const std::vector<char>& ink) {
    Span s;
    for (int y = 0; y < kOutH; ++y)
      for (int x = 0; x < kOutW; ++x)
        if (ink[static_cast<size_t>(y * kOutW + x)]) {
          s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x), ++s.count;
        }
    return s;
  }

};

bool Near(float a, float b) {
  return std::abs(a - b) < 0.05f;
}

TEST_F(RightToLeftTest, EveryScreenShowsMirroredInArabicAndWhatOptsOutStays) {
  ASSERT_NO_FATAL_FAILURE(Choose("fr"));
  EXPECT_EQ(scene().direction, LayoutDirection::LeftToRight);
  const auto french = EveryScreen();
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  EXPECT_EQ(scene().direction, LayoutDirection::RightToLeft);
  const auto arabic = EveryScreen();
  const float W = scene().canvasSize.x;
  int mirrored = 0, kept = 0;
  for (const auto& [screen, objects] : arabic) {
    const ScreenMap& fr = french.at(screen);
    for (const auto& [path, ar] : objects) {
      auto it = fr.find(path);
      if (it == fr.end()) continue;  // a list item named in the language
      const Rect& f = it->second.rect;
      const Rect& a = ar.rect;
      const float expectX = ar.mirrored ? W - f.x - f.w : f.x;
      EXPECT_TRUE(Near(a.x, expectX) && Near(a.y, f.y) && Near(a.w, f.w) && Near(a.h, f.h))
          << path << (ar.mirrored ? " mirrored" : " kept") << ": French {" << f.x << ", " << f.y
          << ", " << f.w << ", " << f.h << "}, Arabic {" << a.x << ", " << a.y << ", " << a.w
          << ", " << a.h << "}";
      ++(ar.mirrored ? mirrored : kept);
    }
  }
  EXPECT_GT(mirrored, 300);
  // The screens hold nothing that opts out: the word puzzle's letters (which
  // do) are copied in when a puzzle case shows (PuzzleRightToLeftTest).
  EXPECT_EQ(kept, 0);
  // The tree dump says where a mirrored object shows.
  ShowAlone(scene().FindPath("/Canvas/DessinPanel"));
  const Rect next = scene().FindPath("/Canvas/DessinPanel/Next")->WorldRect();
  const std::string dump = DumpObject(*scene().FindPath("/Canvas/DessinPanel/Next"), 0);
  EXPECT_NE(dump.find("mirrored to: [" + std::to_string(static_cast<int>(next.x)) + ", "),
            std::string::npos)
      << dump;
}

TEST_F(RightToLeftTest, TheNextArrowsInkLiesInTheLeftHalfAndPointsTheOtherWay) {
  std::map<std::string, std::vector<char>> frenchInk;
  ASSERT_NO_FATAL_FAILURE(Choose("fr"));
  for (GameObject* s : Screens()) {
    GameObject* next = s->FindChild("Next");
    if (!next || !next->activeSelf()) continue;
    ShowAlone(s);
    frenchInk[s->name] = InkOf(next);
    const Span span = SpanOf(frenchInk[s->name]);
    EXPECT_GT(span.count, 100) << s->name;
    EXPECT_GE(span.minX, kOutW / 2) << s->name;
  }
  ASSERT_GE(frenchInk.size(), 8u);
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  for (const auto& [name, fr] : frenchInk) {
    GameObject* screen = Canvas()->FindChild(name);
    ShowAlone(screen);
    const std::vector<char> ar = InkOf(screen->FindChild("Next"));
    const Span span = SpanOf(ar);
    EXPECT_GT(span.count, 100) << name;
    EXPECT_LT(span.maxX, kOutW / 2) << name;
    // Flipped: the Arabic ink is the French ink's mirror image.
    int same = 0, either = 0;
    for (int y = 0; y < kOutH; ++y)
      for (int x = 0; x < kOutW; ++x) {
        const bool a = ar[static_cast<size_t>(y * kOutW + x)];
        const bool f = fr[static_cast<size_t>(y * kOutW + (kOutW - 1 - x))];
        same += a && f;
        either += a || f;
      }
    EXPECT_GT(same, either * 9 / 10) << name << ": " << same << " of " << either;
  }
}

TEST_F(RightToLeftTest, ListLabelsSitAtTheRightOfTheirButtons) {
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  ShowAlone(scene().FindPath("/Canvas/Home"));
  GameObject* list = scene().FindPath("/Canvas/Home/Scroll/Chapters/List/Content");
  ASSERT_NE(list, nullptr);
  int checked = 0;
  for (auto& item : list->children()) {
    if (!item->activeInHierarchy()) continue;
    Text* label = item->GetComponentInChildren<Text>();
    ASSERT_NE(label, nullptr) << item->name;
    if (label->text.empty()) continue;
    const Rect box = label->gameObject()->WorldRect();
    const Span ink = SpanOf(InkOf(label->gameObject()));
    ASSERT_GT(ink.count, 50) << item->name;
    // Output pixels are half the canvas units.
    const float right = (box.x + box.w) / 2, centre = (box.x + box.w / 2) / 2;
    EXPECT_NEAR(static_cast<float>(ink.maxX), right, 8) << item->name;
    EXPECT_GT(static_cast<float>(ink.minX), centre) << item->name;
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

TEST_F(RightToLeftTest, TheScoreLineReadsLabelThenNumberInFriBidisOrder) {
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  ShowAlone(scene().FindPath("/Canvas/EndOfSubChapter"));
  Text* caption = Get<Text>("/Canvas/EndOfSubChapter/ScoreCaption");
  Text* score = Get<Text>("/Canvas/EndOfSubChapter/Score");
  ASSERT_TRUE(caption && score);
  score->text = "2";
  // FriBidi's visual order of the line as one right-to-left paragraph: the
  // number stands left of every Arabic letter.
  const std::string logical = "\u0627\u0644\u0646\u0642\u0627\u0637: 2";
  std::u32string in = DecodeUtf8(logical), visual(in.size(), 0);
  FriBidiParType dir = FRIBIDI_PAR_RTL;
  ASSERT_TRUE(fribidi_log2vis(
      reinterpret_cast<const FriBidiChar*>(in.data()), static_cast<FriBidiStrIndex>(in.size()),
      &dir, reinterpret_cast<FriBidiChar*>(visual.data()), nullptr, nullptr, nullptr));
  const size_t digit = visual.find(U'2'), colon = visual.find(U':');
  const size_t firstLetter = visual.find_first_of(U"\u0627\u0644\u0646\u0642\u0637");
  ASSERT_NE(digit, std::u32string::npos);
  EXPECT_LT(digit, colon);
  EXPECT_LT(colon, firstLetter);
  // On screen: the number's ink left of the label's, the label's colon at
  // its left end, next to the number.
  const Span number = SpanOf(InkOf(score->gameObject()));
  const Span label = SpanOf(InkOf(caption->gameObject()));
  ASSERT_GT(number.count, 20);
  ASSERT_GT(label.count, 100);
  EXPECT_LT(number.maxX, label.minX);
  EXPECT_LT(label.minX - number.maxX, 40);  // one line, not two columns apart
  // The label is shown in display order: its colon is its leftmost character.
  const std::string shown = HasUnshapedArabic(caption->text)
                                ? CorrectArabic(caption->text, kArabicDigits)
                                : caption->text;
  EXPECT_EQ(DecodeUtf8(shown).front(), U':') << shown;
}

TEST_F(RightToLeftTest, ScoresBetsStakesAndSliderMarksShowTheLanguagesDigitsAndKeepAsciiOnes) {
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  EXPECT_EQ(scene().digits, DigitStyle::ArabicIndic);
  struct Where {
    const char* screen;
    const char* shown;  // made active for the test (a panel shown on the way)
    const char* text;
  };
  const Where places[] = {
      {"/Canvas/QuizPanel", "", "/Canvas/QuizPanel/Score"},
      {"/Canvas/QuizPanelSuperScore", "/Canvas/QuizPanelSuperScore/BetInfo",
       "/Canvas/QuizPanelSuperScore/BetInfo/Bets/B2/Label"},
      {"/Canvas/QuizPanelMiseQuestion", "/Canvas/QuizPanelMiseQuestion/Stake",
       "/Canvas/QuizPanelMiseQuestion/Stake/Value"},
      {"/Canvas/QuizSliderPanel", "/Canvas/QuizSliderPanel/Marks/Template",
       "/Canvas/QuizSliderPanel/Marks/Template"},
  };
  for (const Where& w : places) {
    ShowAlone(scene().FindPath(w.screen));
    if (*w.shown) scene().FindPath(w.shown)->SetActive(true);
    Text* text = Get<Text>(w.text);
    ASSERT_NE(text, nullptr) << w.text;
    for (DigitStyle style : {DigitStyle::Latin, DigitStyle::ArabicIndic}) {
      for (char d = '0'; d <= '9'; ++d) {
        const std::string ascii(1, d);
        const std::string glyph =
            WithDigits(ascii, style == DigitStyle::ArabicIndic ? kArabicDigits : kLatinDigits);
        scene().digits = style;
        text->text = ascii;
        const std::vector<Uint32> shown = Draw();
        // Drawn as the glyph of the setting, kept as written.
        scene().digits = DigitStyle::Latin;
        text->text = glyph;
        const std::vector<Uint32> expected = Draw();
        // Within the text's rectangle (pixels are half the canvas units).
        const Rect r = text->gameObject()->WorldRect();
        int differ = 0, firstDiffer = -1;
        for (int y = static_cast<int>(r.y / 2); y < static_cast<int>((r.y + r.h) / 2); ++y)
          for (int x = static_cast<int>(r.x / 2); x < static_cast<int>((r.x + r.w) / 2); ++x) {
            const size_t i = static_cast<size_t>(y * kOutW + x);
            if (shown[i] == expected[i]) continue;
            if (firstDiffer < 0) firstDiffer = static_cast<int>(i);
            ++differ;
          }
        EXPECT_EQ(differ, 0) << w.text << " digit " << d << " at " << firstDiffer % kOutW << ","
                             << firstDiffer / kOutW;
        if (style == DigitStyle::ArabicIndic) EXPECT_NE(glyph, ascii);
      }
    }
    text->text = "7";
    scene().digits = DigitStyle::ArabicIndic;
    Draw();
    EXPECT_EQ(text->text, "7");  // stored and posted values keep ASCII digits
  }
}

TEST_F(RightToLeftTest, TheLanguageControlStaysClearOfTheSlidersAndTheStakeLabel) {
  for (const char* alias : {"fr", "ar"}) {
    ASSERT_NO_FATAL_FAILURE(Choose(alias));
    for (GameObject* s : Screens()) {
      ShowAlone(s);
      if (GameObject* stake = s->FindChild("Stake")) stake->SetActive(true);
      const ScreenMap shown = Collect();
      auto lang = shown.find("/Canvas/ChangeLanguage");
      ASSERT_NE(lang, shown.end());
      for (const auto& [path, v] : shown) {
        GameObject* o = scene().FindPath(path);
        const bool slider = o && o->GetComponent<Slider>();
        const bool stake = path.find("/Stake") != std::string::npos;
        if (!slider && !stake) continue;
        const Rect overlap = Intersect(lang->second.rect, v.rect);
        EXPECT_TRUE(overlap.w <= 0 || overlap.h <= 0)
            << alias << ": the language control covers " << path;
      }
    }
  }
}

TEST_F(RightToLeftTest, ChoosingALeftToRightLanguageUnmirrorsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  GameObject* next = scene().FindPath("/Canvas/DessinPanel/Next");
  ShowAlone(next->parent());
  const Rect ar = next->WorldRect();
  EXPECT_LT(ar.x, 960);
  // The language chosen again (the control reloads the scene in play; the
  // direction is the scene's and follows each choice at once).
  scene().FindPath("/Canvas/LanguageSelect/Buttons/fr")->GetComponent<LanguageButton>()->OnClick();
  EXPECT_EQ(scene().direction, LayoutDirection::LeftToRight);
  EXPECT_EQ(scene().digits, DigitStyle::Latin);
  EXPECT_GT(next->WorldRect().x, 960);
}

TEST_F(RightToLeftTest, TheWordPuzzleKeepsItsOwnRightToLeftOrderUnmirrored) {
  ASSERT_NO_FATAL_FAILURE(Choose("ar"));
  auto* puzzle =
      scene().FindPath("/Course ar")->GetComponentInChildren<ScrabbleSetter>(IncludeInactive::Yes);
  ASSERT_NE(puzzle, nullptr);
  puzzle->SetContent();
  Run(1);
  // The letters shown from the start, by where they stand on screen.
  std::vector<std::pair<float, std::string>> letters;
  for (Text* t : scene().FindPath("/Canvas")->GetComponentsInChildren<Text>()) {
    GameObject* o = t->gameObject();
    if (o->name.rfind("Slot", 0) != 0 || t->text.empty()) continue;
    EXPECT_FALSE(o->IsMirrored()) << o->Path();
    letters.emplace_back(o->WorldRect().x, t->text);
  }
  ASSERT_FALSE(letters.empty());
  std::sort(letters.begin(), letters.end());
  // The word's first letter shown stands rightmost: the word reads right to left.
  const std::u32string word = DecodeUtf8(puzzle->Word);
  size_t firstShown = std::u32string::npos;
  for (const auto& [x, letter] : letters) {
    const size_t at = word.find(DecodeUtf8(letter));
    if (at != std::u32string::npos) firstShown = std::min(firstShown, at);
  }
  ASSERT_NE(firstShown, std::u32string::npos);
  EXPECT_EQ(DecodeUtf8(letters.back().second), word.substr(firstShown, 1));
}

}  // namespace
}  // namespace cp::player
