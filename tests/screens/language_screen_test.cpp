// The language selection of the default scene: its buttons stay centred for
// any number of languages, and a language without its own text for the
// language-change control shows its label there.
#include <gtest/gtest.h>

#include "screens/course_screens.h"

namespace cp {
namespace {

class LanguageScreenTest : public test::CourseScreensTest {
 protected:
  void LoadLanguages(const std::string& languages) {
    const std::string course =
        test::WriteFile(dataDir.path() / "course" / "course.yaml", "languages:\n" + languages);
    auto errors = test::LoadSceneFiles(scene(), test::SourceDir() + "/content/scene.yaml", course);
    ASSERT_TRUE(errors.empty()) << errors.front();
    Run(0.5f);
  }
  static std::string Language(const std::string& alias, const std::string& extra = "") {
    return "  - alias: " + alias + "\n    label: Lang " + alias + "\n" + extra +
           "    chapters: [{name: C, subchapters: [{name: S, cases: [{title: T}]}]}]\n";
  }
  // The buttons' row, centred on the screen's middle.
  void ExpectCentred(int count) {
    GameObject* buttons = Find("/Canvas/LanguageSelect/Buttons");
    ASSERT_EQ(buttons->childCount(), count);
    Frames(1);
    const float middle = buttons->WorldRect().Center().x;
    const float left = buttons->GetChild(0)->WorldRect().x;
    const Rect last = buttons->GetChild(count - 1)->WorldRect();
    EXPECT_NEAR(middle - left, last.x + last.w - middle, 0.5f) << count << " languages";
    EXPECT_NEAR(middle, 960, 0.5f);
  }
};

TEST_F(LanguageScreenTest, TwoLanguageButtonsSitAroundTheMiddle) {
  LoadLanguages(Language("fr") + Language("en"));
  ExpectCentred(2);
}

TEST_F(LanguageScreenTest, OneLanguageButtonSitsInTheMiddle) {
  LoadLanguages(Language("fr"));
  ExpectCentred(1);
}

TEST_F(LanguageScreenTest, ThreeLanguageButtonsSitAroundTheMiddle) {
  LoadLanguages(Language("fr") + Language("en") + Language("de"));
  ExpectCentred(3);
}

TEST_F(LanguageScreenTest, WithoutItsOwnTextTheChangeLanguageControlShowsTheLanguagesLabel) {
  LoadLanguages(Language("fr", "    changeLanguageText: Changer de langue\n") + Language("en"));
  Tap("/Canvas/LanguageSelect/Buttons/en");
  EXPECT_EQ(TextOf("/Canvas/ChangeLanguage/Label"), "Lang en");
}

}  // namespace
}  // namespace cp
