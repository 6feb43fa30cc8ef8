// The flow controller played through the engine with fixed frame steps: start
// of the course, forward and back, pending requests, the ends of subchapters
// and chapters, the continue and forward controls, and the "LEFT_CASES" keys.
#include <gtest/gtest.h>

#include "flow/scene_helpers.h"
#include "flow_scene.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/preferences.h"
#include "rewards/chapter_badge_setter.h"

namespace cp::test {
namespace {

// Plays the flow on a small course of uneven shape: S0 has three cases to step through, S2 has
// none, and the chapters differ in size. Ends of lists and empty nodes can so be reached by
// setting the position alone.
class FlowTest : public CourseTest {
 protected:
  // C0: S0 [c0 c1 c2], S1 [d0], S2 []   C1: T0 [e0], T1 [f0 f1]
  void BuildCourse() {
    tree = Tree("fr");
    c0 = Chapter(tree, "C0");
    s0 = Sub(c0, "S0");
    for (const char* n : {"c0", "c1", "c2"}) Case(s0, n);
    s0->subChapterBadgeContent = {{"keep going", {"low.svg"}}, {"well done", {"high.svg"}}};
    Case(Sub(c0, "S1"), "d0");
    Sub(c0, "S2");
    c0->chapterBadgeContent = {{"chapter low", {"c-low.svg"}, {}, 50},
                               {"chapter high", {"c-high.svg"}, {}, 100}};
    c1 = Chapter(tree, "C1");
    Case(Sub(c1, "T0"), "e0");
    SubChapterSetter* t1 = Sub(c1, "T1");
    Case(t1, "f0");
    Case(t1, "f1");
  }

  void SetUp() override {
    CourseTest::SetUp();
    // Both flags are static and tests change them, so they are set anew for each test; a leftover
    // value could send the flow down another path.
    GameManager::EnableChapterPanel = true;
    GameManager::CheckContentPanelProgress = false;
    BuildCourse();
  }

  // A chapter button under the home panel, with a badge setter whose one
  // subchapter badge is filled when the chapter is complete.
  ChapterButton* ChapterButtonFor(int index, bool complete) {
    GameObject* o = scene().CreateObject("C" + std::to_string(index), home->gameObject());
    o->AddComponent<Button>();
    auto* button = o->AddComponent<ChapterButton>();
    button->ChapterIndex = index;
    auto* badges = o->AddComponent<ChapterBadgeSetter>();
    badges->chapterComplete = complete;
    auto* badge = scene().CreateObject("Badge", o)->AddComponent<ChapterBadge>();
    badge->IsCompleted = complete;
    badges->ChapterBadges.emplace_back(badge);
    home->chapters.emplace_back(o->GetComponent<Button>());
    return button;
  }
  // A subchapter button under the subchapter panel.
  SubChapterButton* SubChapterButtonFor(int index) {
    GameObject* o =
        scene().CreateObject("S" + std::to_string(index), subChapterPanel->gameObject());
    o->AddComponent<Button>();
    o->AddComponent<Image>();
    auto* button = o->AddComponent<SubChapterButton>();
    button->SubChapterIndex = index;
    subChapterPanel->subChapters.emplace_back(o->GetComponent<Button>());
    return button;
  }

  // The position (chapter, subchapter, case) lives in this shared object. Tests place the learner
  // by writing the three indices before they call the flow.
  GameData& data() { return *GameData::Instance(); }
  bool Active(Component* c) { return c->gameObject()->activeSelf(); }

  MainSetter* tree = nullptr;
  ChapterSetter* c0 = nullptr;
  ChapterSetter* c1 = nullptr;
  SubChapterSetter* s0 = nullptr;
};

// Starting a course resets the position to 0/0/0; the indices are set to 1 first to make that
// visible. The tree, alias and language screen change at once, while the start panel is still off
// after 0.45 s and on after another 0.05 s.
TEST_F(FlowTest, ChoosingALanguageStartsTheCourseAndShowsTheStartPanelAfterHalfASecond) {
  scene().Start();
  data().ChapterIndex = 1;
  data().SubChapterIndex = 1;
  data().ContentPanelIndex = 1;
  flow->SetMultiLanguageData(tree, "fr");

  EXPECT_TRUE(tree->gameObject()->activeSelf());
  EXPECT_EQ(tree->chapterSetters.size(), 2u);  // numbered on the way
  EXPECT_EQ(locator->GetMainSetter(), tree);
  EXPECT_EQ(flow->GetMainSetter(), tree);
  EXPECT_EQ(flow->multiLanguageAlias, "fr");
  EXPECT_FALSE(languageSelect->activeSelf());
  EXPECT_EQ(data().ChapterIndex, 0);
  EXPECT_EQ(data().SubChapterIndex, 0);
  EXPECT_EQ(data().ContentPanelIndex, 0);

  home->gameObject()->SetActive(true);
  Run(0.45f);
  EXPECT_FALSE(startPanel->activeSelf());
  EXPECT_TRUE(Active(home));
  Run(0.05f);
  EXPECT_TRUE(startPanel->activeSelf());
  EXPECT_FALSE(Active(home));  // the case panels (home included) were switched off first
}

// A null tree is refused before the checked state is touched: the alias stays empty and the
// language screen stays up, so another choice is possible.
TEST_F(FlowTest, ALanguageWithoutTreeIsLoggedAndChangesNothing) {
  scene().Start();
  flow->SetMultiLanguageData(nullptr, "xx");
  EXPECT_TRUE(log.ContainsPrefix("SetMultiLanguageData: no content tree"));
  EXPECT_TRUE(languageSelect->activeSelf());
  EXPECT_EQ(flow->multiLanguageAlias, "");
}

// A step changes the case index at once, while the screen follows 0.2 s later: after 0.15 s c0 is
// still there, and 0.05 s more brings c1. During the wait, index and screen disagree.
TEST_F(FlowTest, ForwardAndBackWalkTheSubchapterWithTheStepDelay) {
  StartCourse(tree);
  Enter(0, 0);
  EXPECT_EQ(OnScreen(), "c0");

  flow->CheckEndOfContentPanel();
  EXPECT_EQ(data().ContentPanelIndex, 1);
  Run(0.15f);
  EXPECT_EQ(OnScreen(), "c0");
  Run(0.05f);
  EXPECT_EQ(OnScreen(), "c1");
  EXPECT_TRUE(GameManager::CheckContentPanelProgress);

  flow->CheckEndOfContentPanel();
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "c2");

  flow->EnablePrevoiusContentPanel();
  EXPECT_EQ(data().ContentPanelIndex, 1);
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "c1");
  flow->EnablePrevoiusContentPanel();
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "c0");

  // At case 0 a step back is logged and dropped. The screen alone could not tell this from showing
  // c0 a second time, so the number of showings is compared too.
  const size_t showings = shown.size();
  flow->EnablePrevoiusContentPanel();
  EXPECT_TRUE(log.Contains("starting of the chapter reached"));
  EXPECT_EQ(data().ContentPanelIndex, 0);
  Run(0.5f);
  EXPECT_EQ(OnScreen(), "c0");
  EXPECT_EQ(shown.size(), showings);
}

// Going back into a dialog sets its bubble index to the last of three, 3 - 1 = 2, with the step
// itself and not after the wait. The dialog sits in the third subchapter of C1, which is why the
// position is 1/2/1.
TEST_F(FlowTest, BackIntoADialogReentersItAtItsLastBubble) {
  SubChapterSetter* sub = Sub(c1, "talk");
  auto* dialog = Case<DialogPanelSetter>(sub, "dialog");
  for (int i = 0; i < 3; ++i)
    dialog->dialogBubbles.emplace_back(
        scene().CreateObject("bubble", dialog->gameObject())->AddComponent<DialogBubbleSetter>());
  Case(sub, "after");
  StartCourse(tree);
  Enter(1, 2, 1);
  EXPECT_EQ(OnScreen(), "after");

  flow->EnablePrevoiusContentPanel();
  EXPECT_EQ(dialog->LocalBubbleIndex, 2);
  Run(0.2f);
  EXPECT_TRUE(registry->dialogPanel->gameObject()->activeSelf());
  EXPECT_FALSE(Active(dessin));
}

// Requests do not cancel each other. Each keeps the position it was made with, so the first still
// shows c2 although the index has since become 1. They finish in the order they were made, which
// leaves c1 on screen.
TEST_F(FlowTest, OfTwoRequestsPendingInTheSameFrameTheLastOneMadeWins) {
  StartCourse(tree);
  Enter(0, 0);
  shown.clear();
  data().ContentPanelIndex = 2;
  flow->ActivateCasePanel(0.2f);
  data().ContentPanelIndex = 1;
  flow->ActivateCasePanel(0.2f);
  Run(0.2f);
  EXPECT_EQ(shown, (std::vector<std::string>{"c2", "c1"}));
  EXPECT_EQ(OnScreen(), "c1");
}

// Unlike the position, the tree is looked up when the wait ends: the request was made on the
// French tree at 0/0/0, and the case at 0/0/0 of the English one is shown.
TEST_F(FlowTest, ARequestShowsTheCaseOfTheTreeCurrentWhenItsWaitEnds) {
  MainSetter* en = Tree("en");
  Case(Sub(Chapter(en, "E0"), "ES0"), "english");
  StartCourse(tree);
  flow->ActivateCasePanel(0.2f);
  flow->SetMultiLanguageData(en, "en");
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "english");
}

// The four positions miss in different ways: chapter 5 of two, S2 without cases, case 3 of a list
// that ends at 2, and a negative chapter. Each request must still switch the panels off, so the
// panel is switched on again before each one.
TEST_F(FlowTest, ARequestWhoseIndicesAddressNothingSwitchesThePanelsOffAndShowsNothing) {
  StartCourse(tree);
  Enter(0, 0);
  ASSERT_EQ(OnScreen(), "c0");
  for (auto [chapter, sub, content] : {std::tuple{5, 0, 0}, {0, 2, 0}, {0, 0, 3}, {-1, 0, 0}}) {
    dessin->gameObject()->SetActive(true);
    data().ChapterIndex = chapter;
    data().SubChapterIndex = sub;
    data().ContentPanelIndex = content;
    flow->ActivateCasePanel(0);
    Frames(1);
    EXPECT_FALSE(Active(dessin)) << chapter << "/" << sub << "/" << content;
  }
  EXPECT_TRUE(log.ContainsPrefix("ActivateCasePanel: no case at chapter 5, subchapter 0, case 0"));
  EXPECT_EQ(shown.size(), 1u);
}

// Case 2 is the last of three, so the flow requests no further case: it sets the index back to 0,
// leaves both flags false and shows the end screen at once. Badge index 1 picks the second entry,
// "well done".
TEST_F(FlowTest, ForwardOnTheLastCaseEndsTheSubchapter) {
  StartCourse(tree);
  Enter(0, 0, 2);
  data().SubChapterBadgeIndex = 1;
  TopBar::firstSliderValueSet = true;
  const size_t showings = shown.size();

  flow->CheckEndOfContentPanel();
  EXPECT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  EXPECT_EQ(data().ContentPanelIndex, 0);
  EXPECT_FALSE(TopBar::firstSliderValueSet);
  EXPECT_FALSE(GameManager::CheckContentPanelProgress);
  EXPECT_FALSE(Active(dessin));
  EXPECT_TRUE(Active(endOfSub));
  EXPECT_EQ(endOfSub->infoText->text, "well done");
  EXPECT_EQ(endOfSub->infoImage->picture.path, "high.svg");
  Run(0.5f);
  EXPECT_EQ(shown.size(), showings);  // nothing else is requested
  // Without any chapter entry the progress record is not asked to mark anything.
  EXPECT_FALSE(DataFolder::Exists("/ChapterDatafr.json"));
}

// S1 has one case, so a step from 7 lands far past its end. The end has to be found by a range
// check; comparing for equality with the list size would miss it.
TEST_F(FlowTest, AForwardStepBeyondTheLastCaseCountsAsTheEndOfTheSubchapter) {
  StartCourse(tree);
  Enter(0, 1);
  data().ContentPanelIndex = 7;  // a position from an older course
  flow->CheckEndOfContentPanel();
  EXPECT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  EXPECT_TRUE(Active(endOfSub));
}

// A second visit of S0 [c0 c1 c2] whose progress entry holds `lastPlayedIndex`.
struct ResumeCase {
  int lastPlayedIndex;
  const char* shownAfterForward;  // the case on screen 0.2 s after the first forward tap
  bool endOfSubchapter;           // the end-of-subchapter steps run at once
};

class ResumeTest : public FlowTest, public ::testing::WithParamInterface<ResumeCase> {};

// The visit opens at c0 whatever the entry records. The first forward tap then goes to the case
// after the recorded one: with 1 that is 1 + 1 = 2, c2. With 2 it would be 3, past the end, so the
// end-of-subchapter steps run with the tap itself.
TEST_P(ResumeTest, TheFirstForwardTapOfAVisitLandsAfterTheLastRecordedCase) {
  const ResumeCase& p = GetParam();
  ChapterButton::ClickedChapterButton = ChapterButtonFor(0, false);
  SubChapterButton::ClickedSubChapter = SubChapterButtonFor(0);
  StartCourse(tree);
  SaveGameProgress::SubChapterProgress entry;
  entry.subChapterName = "S0";
  entry.lastPlayedIndex = p.lastPlayedIndex;
  progress->chapters = {{"C0", 0, {entry}, false}};
  Enter(0, 0);
  ASSERT_EQ(OnScreen(), "c0");

  flow->CheckEndOfContentPanel();
  EXPECT_EQ(Active(endOfSub), p.endOfSubchapter);
  Run(0.2f);
  EXPECT_EQ(OnScreen(), p.shownAfterForward);

  // Later forward taps of the same visit make no second jump.
  if (!p.endOfSubchapter) {
    EXPECT_TRUE(GameManager::CheckContentPanelProgress);
    // A second jump from 0 would land on c2 again, so reaching c1 proves a plain step.
    // CheckContentPanelProgress is true after the first tap and false again once a subchapter has
    // ended.
    data().ContentPanelIndex = 0;
    flow->CheckEndOfContentPanel();
    Run(0.2f);
    EXPECT_EQ(OnScreen(), "c1");
  }
}

INSTANTIATE_TEST_SUITE_P(LastPlayedIndex, ResumeTest,
                         ::testing::Values(ResumeCase{1, "c2", false}, ResumeCase{2, "c2", true}));

class EndOfSubchapterButtonTest : public FlowTest, public ::testing::WithParamInterface<int> {};

// In chapter 0 the button keeps the default colour, while in chapter 1 it takes completedColor. In
// both, the played score drops from 4 to 0 and the end screen shows.
TEST_P(EndOfSubchapterButtonTest, MarksTheSubchapterButtonOnlyOutsideTheFirstChapter) {
  const int chapter = GetParam();
  ChapterButton* chapterButton = ChapterButtonFor(chapter, false);
  SubChapterButton* subButton = SubChapterButtonFor(0);
  subButton->completedColor = Color{0, 1, 0, 1};
  subButton->SubChapterPlayedScore = 4;
  ChapterButton::ClickedChapterButton = chapterButton;
  SubChapterButton::ClickedSubChapter = subButton;
  StartCourse(tree);
  Enter(chapter, 0, 0);
  const int last = static_cast<int>(tree->SubChapterAt(chapter, 0)->contentPanels.size()) - 1;
  data().ContentPanelIndex = last;

  flow->CheckEndOfContentPanel();
  const Color tint = subButton->GetComponent<Image>()->color;
  if (chapter == 0)
    EXPECT_EQ(tint, Color{});
  else
    EXPECT_EQ(tint, (Color{0, 1, 0, 1}));
  EXPECT_EQ(subButton->SubChapterPlayedScore, 0);
  EXPECT_TRUE(Active(endOfSub));
}

INSTANTIATE_TEST_SUITE_P(ChapterIndex, EndOfSubchapterButtonTest, ::testing::Values(0, 1));

struct LeaveSubchapterCase {
  const char* name;
  int chapter, subChapter;
  bool enableChapterPanel;
  int expectedSubChapter;
  bool home;             // the home screen shows
  const char* nextCase;  // the case shown 0.2 s later, or ""
};

class LeaveSubchapterTest : public FlowTest,
                            public ::testing::WithParamInterface<LeaveSubchapterCase> {};

// The chapter is not complete, so its end screen plays no part. With the chapter panel off, S0
// leads on to S1 and d0. Leaving S1 moves the index to 2, but S2 has no case, so home shows.
// Leaving S2 itself sets the index back to 0, whereas leaving T1, the last of its chapter, keeps
// it at 1.
TEST_P(LeaveSubchapterTest, LeavingTheEndOfSubchapterScreenGoesOnOrHome) {
  const LeaveSubchapterCase& p = GetParam();
  ChapterButton::ClickedChapterButton = ChapterButtonFor(p.chapter, false);
  for (int i = 0; i < 3; ++i) SubChapterButtonFor(i);
  StartCourse(tree);
  data().ChapterIndex = p.chapter;
  data().SubChapterIndex = p.subChapter;
  data().ContentPanelIndex = 0;
  GameManager::EnableChapterPanel = p.enableChapterPanel;
  shown.clear();

  flow->CheckEndOfSubChapters();
  EXPECT_EQ(data().SubChapterIndex, p.expectedSubChapter);
  EXPECT_EQ(Active(home), p.home);
  Run(0.2f);
  EXPECT_EQ(shown.empty() ? "" : shown.back(), std::string(p.nextCase));
  // An empty string means that no case is expected. When the flow goes straight on, the clicked
  // subchapter button has to move along with the index.
  if (*p.nextCase) {
    ASSERT_TRUE(SubChapterButton::ClickedSubChapter);
    EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterIndex, p.expectedSubChapter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaveSubchapterTest,
    ::testing::Values(
        LeaveSubchapterCase{"StraightOnToTheNextSubchapter", 0, 0, false, 1, false, "d0"},
        LeaveSubchapterCase{"HomeWhenTheChapterPanelIsWanted", 0, 0, true, 0, true, ""},
        LeaveSubchapterCase{"HomeWhenTheNextSubchapterHasNoCase", 0, 1, false, 2, true, ""},
        LeaveSubchapterCase{"HomeFromTheLastSubchapter", 1, 1, false, 1, true, ""},
        LeaveSubchapterCase{"HomeAndFirstSubchapterFromOneWithoutCases", 0, 2, false, 0, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A complete chapter leads to its own end screen instead of home, and the subchapter index goes
// from 1 to 0. Badge index 1 picks "chapter high".
TEST_F(FlowTest, LeavingTheEndOfSubchapterScreenOfACompleteChapterShowsTheEndOfChapterScreen) {
  ChapterButton::ClickedChapterButton = ChapterButtonFor(0, /*complete=*/true);
  StartCourse(tree);
  data().SubChapterIndex = 1;
  data().ContentPanelIndex = 0;
  data().ChapterBadgeIndex = 1;

  flow->CheckEndOfSubChapters();
  EXPECT_TRUE(log.Contains("End of subChapters. checking end of chapter panels"));
  EXPECT_EQ(data().SubChapterIndex, 0);
  EXPECT_EQ(data().ContentPanelIndex, 0);
  EXPECT_TRUE(Active(endOfChapter));
  EXPECT_EQ(endOfChapter->infoText->text, "chapter high");
  EXPECT_FALSE(Active(home));
}

// Adds a scroll view with a back button and counts its clicks, because the flow returns to the
// chapter list by triggering that button. The count tells such a return from home merely being
// switched on.
class EndOfChapterTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    GameObject* scroll = scene().CreateObject("Scroll", home->gameObject());
    auto* scrollView = scroll->AddComponent<ScrollViewComponent>();
    auto* back = scene().CreateObject("Back", scroll)->AddComponent<Button>();
    back->AddListener([this] { ++backClicks; });
    scrollView->moveScrollViewButton = back;
    home->mainScrollView = scrollView;
  }
  // The course started, and the learner has tapped a chapter on the home
  // screen: the scroll view shows the subchapter list and its back control.
  void StartFromSubchapterList() {
    StartCourse(tree);
    home->gameObject()->SetActive(true);
    home->mainScrollView->SlideHorizontalScrollbarToTheLeft();
  }
  int backClicks = 0;
};

// With no incomplete chapter left, the position 1/1/1 becomes 0/0/0, and a single back click
// leaves the subchapter list.
TEST_F(EndOfChapterTest, WhenAllChaptersAreCompleteThePositionGoesBackToTheStartAndTheListShows) {
  ChapterButtonFor(0, true);
  ChapterButtonFor(1, true);
  StartFromSubchapterList();
  data().ChapterIndex = 1;
  data().SubChapterIndex = 1;
  data().ContentPanelIndex = 1;
  flow->CheckEndOfChapters();
  EXPECT_TRUE(log.Contains("End of chapters"));
  EXPECT_EQ(data().ChapterIndex, 0);
  EXPECT_EQ(data().SubChapterIndex, 0);
  EXPECT_EQ(data().ContentPanelIndex, 0);
  EXPECT_TRUE(Active(home));
  EXPECT_EQ(backClicks, 1);
}

// Chapter 1 is incomplete, so the index moves to 1 and its first case, e0, follows without a back
// click. TutorialCaseButtonComponent moves to the new chapter's button while ClickedChapterButton
// keeps the old one, so the two differ from here on.
TEST_F(EndOfChapterTest, WithoutTheChapterPanelTheFlowGoesStraightOnToTheNextChapter) {
  ChapterButton* first = ChapterButtonFor(0, true);
  ChapterButton* second = ChapterButtonFor(1, false);
  ChapterButton::ClickedChapterButton = first;
  ChapterButton::TutorialCaseButtonComponent = first;
  StartFromSubchapterList();
  GameManager::EnableChapterPanel = false;
  shown.clear();
  flow->CheckEndOfChapters();
  EXPECT_EQ(data().ChapterIndex, 1);
  EXPECT_EQ(ChapterButton::TutorialCaseButtonComponent.get(), second);
  EXPECT_EQ(ChapterButton::ClickedChapterButton.get(), first);
  EXPECT_EQ(backClicks, 0);
  Run(0.2f);
  EXPECT_EQ(shown, (std::vector<std::string>{"e0"}));
}

// With the panel on, the flow does not pick the next chapter: the index stays 0 and the learner
// chooses from the list.
TEST_F(EndOfChapterTest, WithTheChapterPanelTheLearnerGoesBackToTheChapterList) {
  ChapterButtonFor(0, true);
  ChapterButtonFor(1, false);
  StartFromSubchapterList();
  flow->CheckEndOfChapters();
  EXPECT_FALSE(log.Contains("End of chapters"));
  EXPECT_EQ(data().ChapterIndex, 0);
  EXPECT_TRUE(Active(home));
  EXPECT_EQ(backClicks, 1);
}

class ControlTest : public FlowTest {
 protected:
  // A control object with a switcher that hides `hidden` after a tap.
  template <class T>
  T* Control(GameObject* parent) {
    // The switcher sits on the control's own object, so the state of hidden tells whether the tap
    // ran it. A second call in one test would replace hidden.
    GameObject* o = scene().CreateObject("Control", parent);
    hidden = scene().CreateObject("Hint", canvas);
    o->AddComponent<ActivateDeactivateManager>()->objectsToDeactivate.emplace_back(hidden);
    return o->AddComponent<T>();
  }
  GameObject* hidden = nullptr;
};

// Continuing does not step: the case at index 1 is shown as it stands and without the step delay,
// so one frame is enough.
TEST_F(ControlTest, TheContinueControlShowsTheCurrentCaseAtTheNextFrame) {
  auto* control = Control<EnableLastPanel>(canvas);
  StartCourse(tree);
  data().ContentPanelIndex = 1;
  control->OnClick();
  EXPECT_FALSE(hidden->activeSelf());
  Frames(1);
  EXPECT_EQ(OnScreen(), "c1");
}

// S2 has no case to continue with. The tap must then have no effect at all, so even the hint stays
// on screen.
TEST_F(ControlTest, TheContinueControlOnASubchapterWithoutCasesDoesNothing) {
  auto* control = Control<EnableLastPanel>(canvas);
  StartCourse(tree);
  data().SubChapterIndex = 2;
  EXPECT_FALSE(flow->CanContinueToPanels());
  control->OnClick();
  Run(0.5f);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(hidden->activeSelf());
}

// The hint goes and the index moves with the tap, but the feedback stays until the 0.2 s wait ends
// and c1 appears. Hiding it earlier would change the quiz panel before the next case replaces it.
TEST_F(ControlTest, ForwardOnAQuizPanelHidesItsFeedbackAfterTheStepDelay) {
  StartCourse(tree);
  Enter(0, 0);
  auto* quiz = registry->quizPanel.get();
  GameObject* good = scene().CreateObject("Good", quiz->gameObject());
  quiz->goodPanel = good;
  auto* control = Control<EnableNextContentPanel>(quiz->gameObject());
  quiz->gameObject()->SetActive(true);

  control->OnClickForward();
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(data().ContentPanelIndex, 1);
  Run(0.15f);
  EXPECT_TRUE(good->activeSelf());
  Run(0.05f);
  EXPECT_FALSE(good->activeSelf());
  EXPECT_EQ(OnScreen(), "c1");
}

// With a QuizPanel_V2 on the control's own object, the tap steps forward but does not run the
// switcher, so the hint stays, unlike on the plain quiz panel.
TEST_F(ControlTest, ForwardOnAServerQuizPanelOnlyStepsForward) {
  StartCourse(tree);
  Enter(0, 0);
  GameObject* panel = scene().CreateObject("QuizV2", canvas);
  auto* control = Control<EnableNextContentPanel>(panel);
  control->gameObject()->AddComponent<QuizPanel_V2>();
  control->OnClickForward();
  EXPECT_EQ(data().ContentPanelIndex, 1);
  EXPECT_TRUE(hidden->activeSelf());
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "c1");
}

TEST_F(ControlTest, TheBackControlStepsBackAndHidesItsObjects) {
  auto* control = Control<EnableNextContentPanel>(canvas);
  StartCourse(tree);
  Enter(0, 0, 2);
  control->OnClickBackward();
  EXPECT_FALSE(hidden->activeSelf());
  Run(0.2f);
  EXPECT_EQ(OnScreen(), "c1");
}

// With nothing stored, the first call counts the two chapters of the tree. Decreasing by 1 stores
// 2 - 1 = 1, and from then on the stored value wins over a new count.
TEST_F(FlowTest, LeftCasesAreCountedFromTheTreeStoredAndReset) {
  StartCourse(tree);
  flow->SetTotalNoOfChapters();
  EXPECT_EQ(flow->GetTotalNoOfChapters(), 2);
  EXPECT_TRUE(log.Contains("left cases at start is 2"));
  flow->DecreaseTotalNoOfCases(1);
  EXPECT_EQ(Prefs().GetInt("LEFT_CASES", -1), 1);
  // Cleared so that the 1 below can only come from the store; a new count would give 2.
  flow->TotalNoOfChapters = 0;
  flow->SetTotalNoOfChapters();
  EXPECT_EQ(flow->TotalNoOfChapters, 1);
  EXPECT_TRUE(log.Contains("loaded left cases is 1"));
  flow->ResetKeybook();
  EXPECT_FALSE(Prefs().HasKey("LEFT_CASES"));
}

TEST_F(FlowTest, ReloadQuitAndTheEndGamePanel) {
  std::vector<std::string> loaded;
  // Scene loading is replaced by a recorder that returns an empty scene of the same name, so the
  // reload can be checked by the name it asks for.
  Engine::Get().SetSceneLoader([&](const std::string& name) {
    loaded.push_back(name);
    return std::make_unique<Scene>(name);
  });
  StartCourse(tree);
  flow->ActivateEndGamePanelProcess(1.0f);
  Run(0.9f);
  EXPECT_FALSE(endGamePanel->activeSelf());
  Run(0.1f);
  EXPECT_TRUE(endGamePanel->activeSelf());

  // The quit request is a shared flag. It is cleared first so that an earlier request cannot pass
  // the check, and again afterwards so that this one does not reach later tests.
  App::ClearQuit();
  flow->Quit();
  EXPECT_TRUE(App::QuitRequested());
  App::ClearQuit();

  data().ChapterIndex = 1;
  flow->ReloadScene();
  Frames(1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"test"}));
  EXPECT_EQ(data().ChapterIndex, 1);  // the position survives the reload
}

}  // namespace
}  // namespace cp::test
