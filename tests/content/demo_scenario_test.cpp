// The demo scene and course, played headless through taps as a learner would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

class DemoScenarioTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    Run(0.5f);  // the fade cover lifts
  }
  void Tap(const std::string& path) { test::Tap(scene(), path); }
  bool On(const std::string& path) { return test::IsOn(scene(), path); }
  std::string TextOf(const std::string& path) { return test::TextOf(scene(), path); }
  // A forward or back step shows the next case 0.2 s later.
  void Step(const std::string& path) {
    Tap(path);
    Run(0.25f);
  }
  // From the start panel through the home screen's chapter and subchapter
  // lists: the subchapter's first case shows 0.2 s after its tap.
  void EnterFromHome(const std::string& chapter, const std::string& subChapter) {
    Tap("/Canvas/StartPanel/Continue");
    EXPECT_FALSE(On("/Canvas/StartPanel"));
    ASSERT_TRUE(On("/Canvas/Home"));
    Tap("/Canvas/Home/Scroll/Chapters/List/Content/" + chapter);
    Run(0.4f);
    Tap("/Canvas/Home/Scroll/SubChapters/List/Content/" + subChapter);
    Run(0.25f);
    EXPECT_FALSE(On("/Canvas/Home"));
  }
};

TEST_F(DemoScenarioTest, StartsOnTheLanguageSelectionWithOneButtonPerLanguage) {
  EXPECT_TRUE(On("/Canvas/LanguageSelect"));
  EXPECT_FALSE(On("/Canvas/Fade"));
  EXPECT_FALSE(On("/Canvas/StartPanel"));
  GameObject* buttons = scene().FindPath("/Canvas/LanguageSelect/Buttons");
  ASSERT_EQ(buttons->childCount(), 3);
  EXPECT_EQ(TextOf("/Canvas/LanguageSelect/Buttons/fr/Label"), "Français");
  EXPECT_EQ(TextOf("/Canvas/LanguageSelect/Buttons/en/Label"), "English");
  EXPECT_EQ(TextOf("/Canvas/LanguageSelect/Buttons/ar/Label"), CorrectArabic("العربية", 1));
  for (const char* alias : {"fr", "en", "ar"}) EXPECT_FALSE(On(std::string("/Course ") + alias));
}

TEST_F(DemoScenarioTest, PlaysTheFirstSubchapterForwardAndBack) {
  Tap("/Canvas/LanguageSelect/Buttons/fr");
  EXPECT_FALSE(On("/Canvas/LanguageSelect"));
  Run(0.6f);
  ASSERT_TRUE(On("/Canvas/StartPanel"));
  EXPECT_TRUE(On("/Canvas/ChangeLanguage"));
  EXPECT_EQ(TextOf("/Canvas/ChangeLanguage/Label"), "Changer de langue");

  // Continue to the home screen, then the first chapter and its first subchapter.
  EnterFromHome("Introduction", "Bienvenue");
  ASSERT_TRUE(On("/Canvas/DessinPanel"));
  EXPECT_EQ(TextOf("/Canvas/DessinPanel/Text"),
            "Bienvenue dans ce parcours ! Chaque chapitre se découpe en étapes courtes.");
  EXPECT_TRUE(On("/Canvas/DessinPanel/Picture"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 0);

  // Back on the first case: the start is reached and the case stays.
  Step("/Canvas/DessinPanel/Back");
  EXPECT_TRUE(log.Contains("starting of the chapter reached"));
  EXPECT_TRUE(On("/Canvas/DessinPanel"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 0);

  // Forward to a title with its own text: the back button stays.
  Step("/Canvas/DessinPanel/Next");
  EXPECT_FALSE(On("/Canvas/DessinPanel"));
  ASSERT_TRUE(On("/Canvas/TitlePanel"));
  EXPECT_EQ(TextOf("/Canvas/TitlePanel/Title"), "Un parcours en étapes");
  EXPECT_TRUE(On("/Canvas/TitlePanel/Back"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 1);

  // Back and forward again.
  Step("/Canvas/TitlePanel/Back");
  ASSERT_TRUE(On("/Canvas/DessinPanel"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 0);
  Step("/Canvas/DessinPanel/Next");
  Step("/Canvas/TitlePanel/Next");
  ASSERT_TRUE(On("/Canvas/DessinPanelV2"));
  EXPECT_FALSE(On("/Canvas/TitlePanel"));

  // The dialog: forward through its four bubbles; forward on the last one is
  // the end-of-subchapter step.
  Step("/Canvas/DessinPanelV2/Next");
  ASSERT_TRUE(On("/Canvas/DialogPanel"));
  EXPECT_EQ(TextOf("/Canvas/DialogPanel/BubbleLeft/Text"),
            "Bonjour Omar ! Tu commences le parcours toi aussi ?");
  for (int i = 0; i < 3; ++i) Step("/Canvas/DialogPanel/Next");
  EXPECT_EQ(TextOf("/Canvas/DialogPanel/BubbleRight/Text"), "Bonne idée. Allons-y !");
  Step("/Canvas/DialogPanel/Next");
  // The subchapter's question, answered right; forward on it is the
  // end-of-subchapter step.
  ASSERT_TRUE(On("/Canvas/QuizPanel"));
  EXPECT_FALSE(On("/Canvas/DialogPanel"));
  Tap("/Canvas/QuizPanel/Answers/A2");
  log.Clear();
  Step("/Canvas/QuizPanel/Next");
  EXPECT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_FALSE(On("/Canvas/QuizPanel"));
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Info"), "Bon début !");
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 0);

  // The chapter's only subchapter is done: leaving its end screen shows the
  // end of the chapter, and leaving that the chapter list.
  Tap("/Canvas/EndOfSubChapter/Continue");
  Run(0.25f);
  EXPECT_FALSE(On("/Canvas/EndOfSubChapter"));
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Score"), "2");
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);
  EXPECT_TRUE(On("/Canvas/Home/Scroll/Chapters"));
  EXPECT_FALSE(On("/Canvas/Home/Scroll/Back"));
}

TEST_F(DemoScenarioTest, ArabicCourseShowsShapedTexts) {
  Tap("/Canvas/LanguageSelect/Buttons/ar");
  Run(0.6f);
  EXPECT_TRUE(GameManager::Instance()->IsArabic);
  EXPECT_EQ(GameManager::Instance()->multiLanguageAlias, "ar");
  // The course's texts stay as written; they are shaped when drawn.
  EnterFromHome("مقدمة", "مرحبا");
  Text* shown = scene().FindPath("/Canvas/DessinPanel/Text")->GetComponent<Text>();
  EXPECT_EQ(shown->text, "مرحبا بكم في هذا المسار! كل فصل مقسم إلى خطوات قصيرة.");
  Step("/Canvas/DessinPanel/Next");
  EXPECT_EQ(TextOf("/Canvas/TitlePanel/Title"), "مسار على مراحل");
}

// The progress record carries the course's Arabic as it is written in the
// course file, byte for byte: no presentation forms.
TEST_F(DemoScenarioTest, AnArabicCoursesStoredTextsAreTheCourseFilesText) {
  Tap("/Canvas/LanguageSelect/Buttons/ar");
  Run(0.6f);
  // A question answered: the progress record takes it at once.
  EnterFromHome("الختام", "الاختبارات");
  ASSERT_TRUE(On("/Canvas/QuizPanel"));
  Tap("/Canvas/QuizPanel/Answers/A2");
  Run(0.5f);
  std::string progress;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir.str()))
    if (entry.path().filename() == "ChapterDataar.json") {
      std::ifstream in(entry.path(), std::ios::binary);
      progress.assign(std::istreambuf_iterator<char>(in), {});
    }
  ASSERT_FALSE(progress.empty());
  for (const char* text : {"الاختبارات", "كم عدد مستويات الشارات في كل فصل فرعي؟", "ثلاثة"})
    EXPECT_NE(progress.find(std::string("\"") + text + "\""), std::string::npos) << progress;
  // U+FB50..U+FEFF, the Arabic presentation forms, begin with EF AD..EF BB in UTF-8.
  for (size_t i = 0; i + 1 < progress.size(); ++i)
    ASSERT_FALSE(static_cast<unsigned char>(progress[i]) == 0xEF &&
                 static_cast<unsigned char>(progress[i + 1]) >= 0xAD &&
                 static_cast<unsigned char>(progress[i + 1]) <= 0xBB)
        << progress;
}

// The user data saved at the end of a subchapter names the chapters as the
// course file writes them, byte for byte.
TEST_F(DemoScenarioTest, AnArabicCoursesExportedChapterNamesAreTheCourseFilesText) {
  Tap("/Canvas/LanguageSelect/Buttons/ar");
  Run(0.6f);
  EnterFromHome("مقدمة", "مرحبا");
  Step("/Canvas/DessinPanel/Next");
  Step("/Canvas/TitlePanel/Next");
  Step("/Canvas/DessinPanelV2/Next");
  for (int i = 0; i < 10 && On("/Canvas/DialogPanel"); ++i) Step("/Canvas/DialogPanel/Next");
  ASSERT_TRUE(On("/Canvas/QuizPanel"));
  Tap("/Canvas/QuizPanel/Answers/A2");
  Step("/Canvas/QuizPanel/Next");
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  std::string userData;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir.str()))
    if (entry.path().filename() == "GameProgressDataar.json") {
      std::ifstream in(entry.path(), std::ios::binary);
      userData.assign(std::istreambuf_iterator<char>(in), {});
    }
  // Only the chapter entered is listed; its name, question and answer as written.
  EXPECT_NE(userData.find("\"UserProgress\":[{\"ChapterName\":\"مقدمة\",\"ChapterId\":0,"
                          "\"Quizes\":[{\"question\":\"كيف تنتقل من خطوة إلى التالية؟\","
                          "\"questionId\":0,\"answers\":[{\"answerText\":\"بالسهم الأيمن\","),
            std::string::npos)
      << userData;
}

TEST_F(DemoScenarioTest, AChaptersOpeningTitleShowsTheChapterNameWithoutBack) {
  Tap("/Canvas/LanguageSelect/Buttons/en");
  Run(0.6f);
  // Into the second chapter's first subchapter.
  EnterFromHome("The basics", "First steps");
  ASSERT_TRUE(On("/Canvas/TitlePanel"));
  EXPECT_EQ(TextOf("/Canvas/TitlePanel/Title"), "The basics");
  EXPECT_FALSE(On("/Canvas/TitlePanel/Back"));
  Step("/Canvas/TitlePanel/Next");
  EXPECT_TRUE(On("/Canvas/DessinPanel"));
  // The scene shows the back button again once the title card is left.
  EXPECT_TRUE(scene().FindPath("/Canvas/TitlePanel/Back")->activeSelf());
}

TEST_F(DemoScenarioTest, EveryLanguageTreeNumbersItsCountedChaptersFromOne) {
  for (const char* alias : {"fr", "en", "ar"}) {
    GameObject* root = scene().FindPath(std::string("/Course ") + alias);
    root->SetActive(true);
    auto* tree = root->GetComponent<MainSetter>();
    ASSERT_EQ(tree->chapterSetters.size(), 3u) << alias;
    EXPECT_EQ(tree->chapterSetters[0]->ChapterId, 0) << alias;  // the uncounted introduction
    EXPECT_EQ(tree->chapterSetters[1]->ChapterId, 1) << alias;
    EXPECT_EQ(tree->chapterSetters[2]->ChapterId, 2) << alias;
    ASSERT_EQ(tree->chapterSetters[1]->subChapters.size(), 2u);
    EXPECT_EQ(tree->chapterSetters[1]->subChapters[1]->SubChapterId, 2);
    EXPECT_EQ(tree->chapterSetters[1]->subChapters[0]->contentPanels.size(), 5u);
  }
}

}  // namespace
}  // namespace cp
