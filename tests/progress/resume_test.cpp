// The course flow against real progress files: the resume jump, the end of a
// chapter and the continue control.
#include <gtest/gtest.h>

#include "course_fixture.h"
#include "flow/game_data.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"

namespace cp::test {
namespace {

// Plays the course flow from a stored progress file and checks which case is shown next, what the
// end of a subchapter or chapter marks, and how the continue control registers a chapter.
// CountingCase keeps a list of the cases shown, and LastShown reads its last entry. A case appears
// a short time after it is asked for, so a test must run the engine before it looks.
class ResumeTest : public CourseTest {
 protected:
  // A stored visit of chapter 1, subchapter 0 whose last answer was at `lastPlayedIndex`.
  void StoreVisit(int lastPlayedIndex) {
    WriteFile(
        "/ChapterDataen.json",
        R"([{"chapterName":"Chapter 1 en","index":1,"subChapters":[{"subChapterName":"Sub 1.0 en",)"
        R"("playedScore":2,"totalScore":6,"index":0,"lastPlayedIndex":)" +
            std::to_string(lastPlayedIndex) +
            R"(,"totalQuizNo":3,"completedQuizesNo":1,"questions":[{"questionText":"Q",)"
            R"("selectedAnswer":"A"}],"completed":false}],"chapterComplete":false}])");
  }
  // Both panels start inactive, so a later activeSelf of true means that the flow opened them.
  void AddEndScreens() {
    GameObject* end = scene().CreateObject("EndOfSubChapter");
    registry->endOfSubChapterPanel = end->AddComponent<EndOfSubChapterPanel>();
    end->SetActive(false);
    GameObject* endChapter = scene().CreateObject("EndOfChapter");
    registry->endOfChapterPanel = endChapter->AddComponent<EndOfChapterPanel>();
    endChapter->SetActive(false);
  }
  // Gives -1 while nothing has been shown; since indexes start at 0, this cannot be mistaken for a
  // case.
  int LastShown() const {
    auto& shown = CountingCase::Shown();
    return shown.empty() ? -1 : shown.back()->LocalContentIndex;
  }
};

TEST_F(ResumeTest, TheFirstForwardTapLandsAfterTheLastRecordedCase) {
  StoreVisit(2);
  Build({{2}, {6}});
  StartLanguage("en");
  Enter(1, 0);
  Run(0.25f);
  ASSERT_EQ(LastShown(), 0);

  flow->CheckEndOfContentPanel();
  Run(0.25f);
  // The stored last index is 2, so the first tap goes from case 0 straight to 2 + 1 = 3.
  EXPECT_EQ(LastShown(), 3);
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 3);

  // Later taps go on one case at a time.
  flow->CheckEndOfContentPanel();
  Run(0.25f);
  EXPECT_EQ(LastShown(), 4);
}

TEST_F(ResumeTest, ALastRecordedLastCaseEndsTheSubchapterAtOnceAndShowsItAgain) {
  // Chapter 1 has six cases, 0 to 5. With 5 as the last one recorded, the next would be 6, which
  // is past the end, so the tap ends the subchapter.
  StoreVisit(5);
  Build({{2}, {6}});
  StartLanguage("en");
  AddEndScreens();
  Enter(1, 0);
  Run(0.25f);
  ASSERT_EQ(LastShown(), 0);
  // Emptied so that LastShown gives -1 until a new case is shown.
  CountingCase::Shown().clear();

  flow->CheckEndOfContentPanel();
  // The end-of-subchapter steps ran within the tap.
  EXPECT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  EXPECT_TRUE(registry->endOfSubChapterPanel->gameObject()->activeSelf());
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 0);
  EXPECT_TRUE(progress->chapters.at(0).subChapters.at(0).completed);
  EXPECT_EQ(LastShown(), -1);

  // After 0.1 s the request is still waiting; another 0.15 s makes 0.25 s, past the 0.2 s delay.
  Run(0.1f);
  EXPECT_EQ(LastShown(), -1);
  Run(0.15f);
  EXPECT_EQ(LastShown(), 5);  // the pending request of the jump, 0.2 s later
}

TEST_F(ResumeTest, ASubchapterWithoutEntryStartsAtItsFirstCase) {
  // The stored visit belongs to subchapter 0. Subchapter 1 has no entry, so its first tap goes
  // from case 0 to 1 and the stored 4 plays no part.
  StoreVisit(4);
  Build({{3}, {6, 3}});
  StartLanguage("en");
  Enter(1, 1);
  Run(0.25f);
  flow->CheckEndOfContentPanel();
  Run(0.25f);
  EXPECT_EQ(LastShown(), 1);
}

TEST_F(ResumeTest, TheEndOfACompleteChapterMarksItsEntry) {
  Build({{1}, {2}});
  StartLanguage("en");
  AddEndScreens();
  chapterButtons[1]->gameObject()->AddComponent<ChapterBadgeSetter>()->chapterComplete = true;
  Enter(1, 0);
  Run(0.25f);
  // Creates the entry that the end of the chapter marks. It is the first one recorded, so it is at
  // position 0 although the chapter is number 1.
  Answer("Q", "A");
  flow->CheckEndOfSubChapters();
  EXPECT_TRUE(log.Contains("End of subChapters. checking end of chapter panels"));
  EXPECT_TRUE(progress->chapters.at(0).chapterComplete);
  EXPECT_NE(FileText("/ChapterDataen.json").find(R"("chapterComplete":true)"), std::string::npos);
}

TEST_F(ResumeTest, TheContinueControlRegistersTheCurrentChapter) {
  Build({{1}, {2}});
  StartLanguage("en");
  // The index is set directly and no chapter is entered, so the registration checked below has to
  // come from ContinueToPanels.
  GameData::Instance()->ChapterIndex = 1;
  EXPECT_TRUE(flow->CanContinueToPanels());
  flow->ContinueToPanels();
  ASSERT_EQ(exporter->userData.UserProgress->size(), 1u);
  EXPECT_EQ(exporter->userData.UserProgress->at(0).ChapterName, "Chapter 1 en");
  EXPECT_EQ(exporter->userData.UserProgress->at(0).ChapterId, 1);
  flow->ContinueToPanels();  // registered once
  EXPECT_EQ(exporter->userData.UserProgress->size(), 1u);
  Frames(2);
  EXPECT_EQ(LastShown(), 0);
}

}  // namespace
}  // namespace cp::test
