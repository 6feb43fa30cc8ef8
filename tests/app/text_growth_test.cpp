// Larger text on the demo's screens: at 150 % the texts of the home screen,
// a subchapter list, a dialog and a quiz with its feedback are drawn at the
// full size asked for (their boxes grew to hold them), in French and in
// Arabic; and the lines of the texts and the buttons neither run into one
// another nor leave the screen where they did not at 100 %. Back at 100 %
// every rectangle is as authored.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "demo_drawing_fixture.h"
#include "platform/ui/accessibility.h"
#include "pointer_input.h"
#include "script.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

struct Language {
  const char* alias;
  const char* chapter;  // the first chapter's and subchapter's buttons
  const char* subchapter;
};
constexpr Language kFrench{"fr", "Introduction", "Bienvenue"};
constexpr Language kArabic{"ar", "مقدمة", "مرحبا"};

struct ScreenCase {
  const char* name;
  const char* screen;  // the screen's object beneath /Canvas
  int steps;           // how far into the journey below it is
};
// The journey to each screen, step by step (each a line of the script below).
constexpr ScreenCase kScreens[] = {
    {"Home", "Home", 0},
    {"SubchapterList", "Home", 1},
    {"Dialog", "DialogPanel", 2},
    {"Quiz", "QuizPanel", 3},
    {"QuizFeedback", "QuizPanel", 4},
};

std::string Journey(const Language& l, int steps) {
  std::string s = "wait 0.5\ntap /Canvas/LanguageSelect/Buttons/" + std::string(l.alias) +
                  "\nwait 1\ntap /Canvas/StartPanel/Continue\nwait 0.5\n";
  const std::string leg[] = {
      "tap /Canvas/Home/Scroll/Chapters/List/Content/" + std::string(l.chapter) + "\nwait 0.5\n",
      "tap /Canvas/Home/Scroll/SubChapters/List/Content/" + std::string(l.subchapter) +
          "\nwait 0.5\ntap /Canvas/DessinPanel/Next\nwait 0.5\ntap /Canvas/TitlePanel/Next\n"
          "wait 0.5\ntap /Canvas/DessinPanelV2/Next\nwait 0.5\nexpect-active /Canvas/DialogPanel\n"
          "tap /Canvas/DialogPanel/Next\nwait 0.5\ntap /Canvas/DialogPanel/Translate\nwait 0.5\n",
      "tap /Canvas/DialogPanel/Next\ntap /Canvas/DialogPanel/Next\ntap /Canvas/DialogPanel/Next\n"
      "wait 0.5\nexpect-active /Canvas/QuizPanel\n",
      "tap /Canvas/QuizPanel/Answers/A1\nwait 0.5\n"};
  for (int i = 0; i < steps; ++i) s += leg[i];
  return s;
}

void PrintTo(const Language& l, std::ostream* out) { *out << l.alias; }
void PrintTo(const ScreenCase& s, std::ostream* out) { *out << s.name; }

struct Box {
  GameObject* object;
  Rect rect;
};

class TextGrowthTest : public DemoDrawingTest,
                       public ::testing::WithParamInterface<std::tuple<Language, ScreenCase>> {
 protected:
  void SetUp() override {
    DemoDrawingTest::SetUp();
    Accessibility().textSize = 100;
  }
  void TearDown() override {
    Accessibility().textSize = 100;
    DemoDrawingTest::TearDown();
  }
  void Play(const std::string& text) {
    Script s;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseScript(text, "journey.txt", s, errors)) << errors[0];
    const ScriptOutcome r = RunScript(s, input, log, {});
    ASSERT_TRUE(r.ok) << r.error;
  }
  // A frame at `percent`: the boxes grow at its end, then it is drawn.
  void DrawAt(int percent) {
    Accessibility().textSize = percent;
    Frames(2);
    renderer->WaitForPictures(10);
    renderer->Draw(scene(), /*force=*/true);
  }
  // The texts and buttons on show, by object: the screen's and the controls
  // over every screen (the language control, the side menu, the speaker).
  std::map<GameObject*, Box> Boxes(const std::string& screen) {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    std::map<GameObject*, Box> out;
    for (const Visual& v : visuals) {
      const std::string path = v.object->Path();
      if (path.rfind("/Canvas/" + screen + "/", 0) != 0 &&
          path.rfind("/Canvas/ChangeLanguage", 0) != 0 && path.rfind("/Canvas/SideMenu/", 0) != 0 &&
          path.rfind("/Canvas/Speaker", 0) != 0)
        continue;
      // On show: not faded out, not slid off the screen.
      if (v.alpha <= 0.05f || v.rect.w <= 1 || v.rect.h <= 1 || v.rect.x >= 1920 ||
          v.rect.x + v.rect.w <= 0)
        continue;
      // A text takes the room its lines take, a button its rectangle.
      if (const Text* t = v.object->GetComponent<Text>();
          t && !t->text.empty() && t->color.a > 0.05f)
        out[v.object] = {v.object, renderer->ShownRect(*t)};
      else if (v.object->GetComponent<Button>())
        out[v.object] = {v.object, v.rect};
    }
    return out;
  }
  PointerInput input;
};

bool Overlap(const Rect& a, const Rect& b) {
  constexpr float kTouch = 1;
  return a.x < b.x + b.w - kTouch && b.x < a.x + a.w - kTouch && a.y < b.y + b.h - kTouch &&
         b.y < a.y + a.h - kTouch;
}
bool OnScreen(const Rect& r) {
  return r.x >= -1 && r.y >= -1 && r.x + r.w <= 1921 && r.y + r.h <= 1081;
}
std::string Shown(const Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << " " << r.w << "x" << r.h << "]";
  return s.str();
}

TEST_P(TextGrowthTest, TheTextsAreDrawnAtTheFullLargerSizeInBoxesClearOfEachOther) {
  const auto& [language, screen] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Play(Journey(language, screen.steps)));
  DrawAt(100);
  const std::map<GameObject*, Box> before = Boxes(screen.screen);
  DrawAt(150);
  const std::map<GameObject*, Box> after = Boxes(screen.screen);
  ASSERT_EQ(after.size(), before.size());
  std::ostringstream failures;
  int texts = 0;
  for (const auto& [object, box] : after) {
    const Box& was = before.at(object);
    if (const Text* t = object->GetComponent<Text>(); t && !t->text.empty()) {
      ++texts;
      const int wanted = static_cast<int>(std::lround(t->size * 1.5));
      if (renderer->ShownSize(*t) != wanted)
        failures << object->Path() << " \"" << t->text.substr(0, 30) << "\" is drawn at "
                 << renderer->ShownSize(*t) << ", not " << wanted << " in " << Shown(box.rect)
                 << "\n";
    }
    if (OnScreen(was.rect) && !OnScreen(box.rect))
      failures << object->Path() << " leaves the screen: " << Shown(box.rect) << "\n";
    for (const auto& [other, otherBox] : after) {
      if (other <= object || object->IsDescendantOf(other) || other->IsDescendantOf(object))
        continue;
      if (Overlap(box.rect, otherBox.rect) && !Overlap(was.rect, before.at(other).rect))
        failures << object->Path() << " " << Shown(box.rect) << " runs into " << other->Path()
                 << " " << Shown(otherBox.rect) << "\n";
    }
  }
  EXPECT_GT(texts, 2);
  EXPECT_EQ(failures.str(), "");
}

TEST_P(TextGrowthTest, BackAtTheAuthoredSizeEveryRectangleIsAsAuthored) {
  const auto& [language, screen] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Play(Journey(language, screen.steps)));
  DrawAt(100);
  const std::map<GameObject*, Box> authored = Boxes(screen.screen);
  DrawAt(150);
  DrawAt(100);
  for (const auto& [object, box] : Boxes(screen.screen)) {
    EXPECT_EQ(object->rect.textGrowth, (Vec2{0, 0})) << object->Path();
    EXPECT_EQ(object->rect.textShift, (Vec2{0, 0})) << object->Path();
    EXPECT_EQ(Shown(box.rect), Shown(authored.at(object).rect)) << object->Path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    DemoScreens, TextGrowthTest,
    ::testing::Combine(::testing::Values(kFrench, kArabic), ::testing::ValuesIn(kScreens)),
    [](const ::testing::TestParamInfo<std::tuple<Language, ScreenCase>>& info) {
      return std::string(std::get<0>(info.param).alias) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace cp::player
