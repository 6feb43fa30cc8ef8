// Numbering of the content tree: ids, positions, server question ids, quiz
// count and maximum score, and the end-screen and text fillers.
#include <gtest/gtest.h>

#include "flow_scene.h"
#include "progress/score_manager.h"

namespace cp::test {
namespace {

using ContentTreeTest = CourseTest;

// Positions and ids are separate numberings. The position counts all three chapters from 0, while
// the id skips a chapter created with count=false: A gets 1, B keeps 0 and C gets 2, so B leaves
// no gap.
TEST_F(ContentTreeTest, CountedChaptersAreNumberedFromOneAndEveryChapterGetsItsPosition) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* a = Chapter(tree, "A");
  ChapterSetter* b = Chapter(tree, "B", /*count=*/false);
  ChapterSetter* c = Chapter(tree, "C");
  scene().Start();
  // The numbers are read only after the tree is switched on, because that is when its children are
  // collected and counted.
  tree->gameObject()->SetActive(true);

  ASSERT_EQ(tree->chapterSetters.size(), 3u);
  EXPECT_EQ(tree->chapterSetters[0].get(), a);
  EXPECT_EQ(tree->chapterSetters[1].get(), b);
  EXPECT_EQ(tree->chapterSetters[2].get(), c);
  EXPECT_EQ(a->ChapterId, 1);
  EXPECT_EQ(b->ChapterId, 0);
  EXPECT_EQ(c->ChapterId, 2);
  EXPECT_EQ(a->ChapterIndex, 0);
  EXPECT_EQ(b->ChapterIndex, 1);
  EXPECT_EQ(c->ChapterIndex, 2);
  // The running counter is static, so it has to be back at 0 once a tree is numbered; left at 2,
  // it would start the next tree at 3.
  EXPECT_EQ(ChapterSetter::ChapterIdStatic, 0);
}

// The counter has to restart at each chapter: b1 follows a3 in the tree, yet it gets id 1 and not
// 4.
TEST_F(ContentTreeTest, SubchapterIdsRunWithinEachChapter) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* first = Chapter(tree, "A");
  ChapterSetter* second = Chapter(tree, "B");
  std::vector<SubChapterSetter*> subs = {Sub(first, "a1"), Sub(first, "a2"), Sub(first, "a3"),
                                         Sub(second, "b1"), Sub(second, "b2")};
  scene().Start();
  tree->gameObject()->SetActive(true);

  std::vector<int> ids, indices;
  for (auto* s : subs) {
    ids.push_back(s->SubChapterId);
    indices.push_back(s->SubChapterIndex);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(first->subChapters.size(), 3u);
  EXPECT_EQ(second->subChapters.size(), 2u);
  EXPECT_EQ(SubChapterSetter::SubchapterIdStatic, 0);
}

// Both trees share the static counter. The French one ends at 2; the English A is not counted and
// keeps 0, so the English B must get 1. A counter carried over would give it 3.
TEST_F(ContentTreeTest, ASecondLanguageTreeIsNumberedFromOneAgain) {
  MainSetter* fr = Tree("fr");
  Chapter(fr, "A");
  ChapterSetter* frB = Chapter(fr, "B");
  MainSetter* en = Tree("en");
  ChapterSetter* enA = Chapter(en, "A", /*count=*/false);
  ChapterSetter* enB = Chapter(en, "B");
  ChapterSetter* enC = Chapter(en, "C");
  StartCourse(fr, "fr");
  StartCourse(en, "en");
  EXPECT_EQ(frB->ChapterId, 2);
  EXPECT_EQ(enA->ChapterId, 0);
  EXPECT_EQ(enB->ChapterId, 1);
  EXPECT_EQ(enC->ChapterId, 2);
  EXPECT_EQ(locator->GetMainSetter(), en);
}

// Pre-order puts a case before the cases beneath it, and a switched-off case keeps its place in
// the list: first 0, group 1, inner 2, hidden 3. Leaving out inactive cases would shift the cases
// placed after them.
TEST_F(ContentTreeTest, CasesAreCollectedInPreOrderWithInactiveOnesAndGetTheirPositions) {
  MainSetter* tree = Tree("fr");
  SubChapterSetter* sub = Sub(Chapter(tree, "A"), "a1");
  ProbeCase* first = Case(sub, "first");
  ProbeCase* nested = Case(sub, "group");  // a case with a case beneath it
  ProbeCase* inner = scene().CreateObject("inner", nested->gameObject())->AddComponent<ProbeCase>();
  ProbeCase* hidden = Case(sub, "hidden");
  hidden->gameObject()->SetActive(false);
  scene().Start();
  tree->gameObject()->SetActive(true);

  ASSERT_EQ(sub->contentPanels.size(), 4u);
  std::vector<ContentSetter*> order;
  for (auto& c : sub->contentPanels) order.push_back(c.get());
  EXPECT_EQ(order, (std::vector<ContentSetter*>{first, nested, inner, hidden}));
  EXPECT_EQ(hidden->LocalContentIndex, 3);
  EXPECT_EQ(inner->LocalContentIndex, 2);
  EXPECT_EQ(tree->CaseAt(0, 0, 2), inner);
  // Four cases have positions 0 to 3, so 4 is the first one past the end. The next two calls miss
  // at the subchapter and at a negative chapter index; each miss gives null.
  EXPECT_EQ(tree->CaseAt(0, 0, 4), nullptr);
  EXPECT_EQ(tree->CaseAt(0, 1, 0), nullptr);
  EXPECT_EQ(tree->CaseAt(-1, 0, 0), nullptr);
}

TEST_F(ContentTreeTest, ChaptersAndSubchaptersWithoutChildrenStayUnnumberedBelow) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* empty = Chapter(tree, "empty");
  SubChapterSetter* bare = Sub(Chapter(tree, "B"), "bare");
  scene().Start();
  tree->gameObject()->SetActive(true);
  EXPECT_TRUE(empty->subChapters.empty());
  EXPECT_TRUE(bare->contentPanels.empty());
  EXPECT_EQ(bare->TotalSubChapterScore, 0);
  EXPECT_EQ(bare->TotalSubchapterQuizNo, 0);
}

// Server question ids: one row per subchapter layout.
struct ServerIdCase {
  const char* name;
  std::vector<std::string> kinds;  // "v2", "free", "stars", "dialog"
  bool wide;
  std::vector<int> ids;  // 0 for cases without a server id
  int first;             // position of the case marked first, -1 for none
};

class ServerIdTest : public CourseTest, public ::testing::WithParamInterface<ServerIdCase> {};

// The id joins the chapter id, the subchapter id and a running case number: 2 * 100 + 3 * 10 + 1 =
// 231, or 2 * 1000 + 3 * 100 + 1 = 2301 in the wide form. One running number serves all three
// server kinds, and a dialog does not use one up, so a free text after a quiz and a dialog gets
// 232.
TEST_P(ServerIdTest, NumbersTheServerCasesOfASubchapter) {
  const ServerIdCase& p = GetParam();
  // Chapter id 2 (after one counted chapter), subchapter id 3 (the third).
  MainSetter* tree = Tree("fr");
  SubChapterSetter* before = Sub(Chapter(tree, "one"), "x");
  Case<FreeTextSetter>(before, "earlier free text");  // other subchapters do not shift the ids
  ChapterSetter* two = Chapter(tree, "two");
  Sub(two, "s1");
  Sub(two, "s2");
  SubChapterSetter* sub = Sub(two, "s3");
  std::vector<ContentSetter*> cases;
  for (const std::string& kind : p.kinds) {
    if (kind == "v2") {
      auto* c = Case<QuizPanelSetter_V2>(sub, kind);
      c->extraNumericId = p.wide;
      cases.push_back(c);
    } else if (kind == "free") {
      auto* c = Case<FreeTextSetter>(sub, kind);
      c->extraNumericId = p.wide;
      cases.push_back(c);
    } else if (kind == "stars") {
      auto* c = Case<FiveStarsSetter>(sub, kind);
      c->extraNumericId = p.wide;
      cases.push_back(c);
    } else {
      cases.push_back(Case<DialogPanelSetter>(sub, kind));
    }
  }
  scene().Start();
  tree->gameObject()->SetActive(true);

  std::vector<int> ids;
  int first = -1;
  for (size_t i = 0; i < cases.size(); ++i) {
    // A case that matches none of the casts below keeps 0 and is not first, as the rows expect for
    // a dialog.
    int id = 0;
    bool isFirst = false;
    if (auto* v2 = dynamic_cast<QuizPanelSetter_V2*>(cases[i]))
      id = v2->GetId(), isFirst = v2->isFirst;
    if (auto* f = dynamic_cast<FreeTextSetter*>(cases[i])) id = f->GetId(), isFirst = f->isFirst;
    if (auto* s = dynamic_cast<FiveStarsSetter*>(cases[i])) id = s->GetId(), isFirst = s->isFirst;
    ids.push_back(id);
    // The mark may appear only once in a subchapter, whatever the kind of case. The recorded
    // position counts dialogs too: in DialogFreeTextRating the free text is first at 1, not 0.
    if (isFirst) {
      EXPECT_EQ(first, -1) << "two cases marked first";
      first = static_cast<int>(i);
    }
  }
  EXPECT_EQ(ids, p.ids);
  EXPECT_EQ(first, p.first);
  // All three static counters must be back at 0 after numbering, or the leftover would shift ids
  // given out later.
  EXPECT_EQ(QuizPanelSetter_V2::idForDatabase, 0);
  EXPECT_EQ(FreeTextSetter::idForDatabase, 0);
  EXPECT_EQ(FiveStarsSetter::idForDatabase, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ServerIdTest,
    ::testing::Values(
        ServerIdCase{
            "QuizDialogFreeTextQuiz", {"v2", "dialog", "free", "v2"}, false, {231, 0, 232, 233}, 0},
        ServerIdCase{"DialogFreeTextRating", {"dialog", "free", "stars"}, false, {0, 231, 232}, 1},
        ServerIdCase{"QuizAfterFirstFreeText", {"free", "v2"}, false, {231, 232}, 0},
        ServerIdCase{"RatingFirst", {"stars", "dialog", "stars"}, false, {231, 0, 232}, 0},
        ServerIdCase{"WideLayout", {"v2", "free"}, true, {2301, 2302}, 0},
        ServerIdCase{"NoServerCase", {"dialog"}, false, {0}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// 1 * 1000 + 2 * 100 + 1 = 1201. The chapter and subchapter ids differ, so swapping them would
// show up as 2101.
TEST_F(ContentTreeTest, WideLayoutOfChapterOneSubchapterTwoStartsAt1201) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* one = Chapter(tree, "one");
  Sub(one, "s1");
  auto* quiz = Case<QuizPanelSetter_V2>(Sub(one, "s2"), "quiz");
  quiz->extraNumericId = true;
  scene().Start();
  tree->gameObject()->SetActive(true);
  EXPECT_EQ(quiz->GetId(), 1201);
}

// Five cases go in and three are counted; at 2 points each that makes a maximum of 6. Being a case
// is not enough to add to either total.
TEST_F(ContentTreeTest, QuizCountAndMaximumScoreComeFromTheScoredKindsOnly) {
  MainSetter* tree = Tree("fr");
  SubChapterSetter* sub = Sub(Chapter(tree, "A"), "a1");
  Case<QuizPanelSetter>(sub, "q1");
  Case<DialogPanelSetter>(sub, "talk");
  Case<QuizPanelSetter>(sub, "q2");
  Case<QuizPanelSetter_V2>(sub, "server quiz");
  Case<QuizSliderSetter>(sub, "slider");
  scene().Start();
  tree->gameObject()->SetActive(true);
  EXPECT_EQ(sub->TotalSubchapterQuizNo, 3);
  EXPECT_EQ(sub->TotalSubChapterScore, 6);

  // Switching the tree off and on again does not count anything twice.
  tree->gameObject()->SetActive(false);
  tree->gameObject()->SetActive(true);
  EXPECT_EQ(sub->TotalSubchapterQuizNo, 3);
  EXPECT_EQ(sub->TotalSubChapterScore, 6);
}

// Two quizzes at 5 points make 10. The add-on becomes 2 before the total is read; a total worked
// out on reading would be 4, so it has to be fixed when the tree is switched on.
TEST_F(ContentTreeTest, MaximumScoreUsesTheScoreAddOnOfTheMoment) {
  MainSetter* tree = Tree("fr");
  SubChapterSetter* sub = Sub(Chapter(tree, "A"), "a1");
  Case<QuizImagesSetter>(sub, "images");
  Case<QuizMiseQuestionSetter>(sub, "bet");
  scene().Start();
  ScoreManager::ScoreAddon = 5;
  tree->gameObject()->SetActive(true);
  ScoreManager::ScoreAddon = 2;
  EXPECT_EQ(sub->TotalSubChapterScore, 10);
  EXPECT_EQ(sub->TotalSubchapterQuizNo, 2);
}

// The title named opening is created before the subchapter and so is the chapter's first child.
// The inner title also comes first, but among the cases of a subchapter, and that must not earn it
// the mark.
TEST_F(ContentTreeTest, ATitleAsFirstChildOfAChapterIsMarkedAsTheChapterTitle) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* chapter = Chapter(tree, "A");
  auto* opening =
      scene().CreateObject("opening", chapter->gameObject())->AddComponent<TitleSetter>();
  SubChapterSetter* sub = Sub(chapter, "a1");
  auto* inner = Case<TitleSetter>(sub, "inner title");
  scene().Start();
  tree->gameObject()->SetActive(true);
  EXPECT_TRUE(opening->isTitle);
  EXPECT_FALSE(inner->isTitle);
}

// The level is an index into the node's badge list, so 1 picks the second of two entries. A level
// outside the list, or a null screen, must leave the earlier text in place.
TEST_F(ContentTreeTest, EndScreenFillersShowTheLevelAndIgnoreALevelOutOfRange) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* chapter = Chapter(tree, "A");
  chapter->chapterBadgeContent = {{"bronze chapter", {"bronze.svg"}, {"trophy.svg"}, 50},
                                  {"gold chapter", {"gold.svg"}, {}, 100}};
  SubChapterSetter* sub = Sub(chapter, "a1");
  sub->subChapterBadgeContent = {{"try again", {"empty.svg"}}, {"well done", {"full.svg"}}};
  scene().Start();
  tree->gameObject()->SetActive(true);

  sub->SetSubChapterBadgeContent(endOfSub, 1);
  EXPECT_TRUE(log.Contains("SetSubChapterBadgeContent index: 1"));
  EXPECT_EQ(endOfSub->infoText->text, "well done");
  EXPECT_EQ(endOfSub->infoImage->picture.path, "full.svg");
  // Two entries allow levels 0 and 1, so 2 is the first one out of range. The call is still
  // logged, so the log line does not prove that the screen was filled.
  sub->SetSubChapterBadgeContent(endOfSub, 2);
  EXPECT_TRUE(log.Contains("SetSubChapterBadgeContent index: 2"));
  EXPECT_EQ(endOfSub->infoText->text, "well done");

  chapter->SetEndOfChapterBadgeContent(endOfChapter, 0);
  EXPECT_EQ(endOfChapter->infoText->text, "bronze chapter");
  EXPECT_EQ(endOfChapter->infoImage->picture.path, "bronze.svg");
  chapter->SetEndOfChapterBadgeContent(endOfChapter, -1);
  chapter->SetEndOfChapterBadgeContent(nullptr, 1);
  EXPECT_EQ(endOfChapter->infoText->text, "bronze chapter");
}

// A filler writes into the label of a dialog that has a marker component beneath it. The chapter
// filler uses the chapter's name and the subchapter filler the subchapter's. Both must pass over
// nodes that hold no dialog.
TEST_F(ContentTreeTest, TextFillersWriteTheNameIntoTheTutorialIntroDialog) {
  MainSetter* tree = Tree("fr");
  ChapterSetter* chapter = Chapter(tree, "Les bases");
  Case(Sub(chapter, "plain"), "probe");
  // The chapter filler looks at dialog cases carried by the subchapter objects.
  SubChapterSetter* intro = Sub(chapter, "intro");
  intro->gameObject()->AddComponent<DialogPanelSetter>();
  scene().CreateObject("marker", intro->gameObject())->AddComponent<TutorialIntroTextSetter>();
  Text* chapterLabel = scene().CreateObject("label", intro->gameObject())->AddComponent<Text>();
  // The subchapter filler looks at its cases.
  SubChapterSetter* named = Sub(chapter, "Premiers pas");
  Case(named, "probe");
  auto* dialog = Case<DialogPanelSetter>(named, "dialog");
  scene().CreateObject("marker", dialog->gameObject())->AddComponent<TutorialIntroTextSetter>();
  Text* caseLabel = scene().CreateObject("label", dialog->gameObject())->AddComponent<Text>();
  auto* plainDialog = Case<DialogPanelSetter>(named, "no marker");
  Text* untouched = scene().CreateObject("label", plainDialog->gameObject())->AddComponent<Text>();
  // This dialog has no marker, so the preset text would be lost if the filler wrote into every
  // dialog.
  untouched->text = "keep";
  scene().Start();
  tree->gameObject()->SetActive(true);

  chapter->SetIntroText();
  EXPECT_EQ(chapterLabel->text, "Les bases");
  named->SetSubChapterName();
  EXPECT_EQ(caseLabel->text, "Premiers pas");
  EXPECT_EQ(untouched->text, "keep");
}

}  // namespace
}  // namespace cp::test
