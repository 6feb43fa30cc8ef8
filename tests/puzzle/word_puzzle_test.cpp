// The word puzzle on the demo scene's own template: layout, scatter and play.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/course_test_support.h"
#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/ui/elements.h"
#include "puzzle/letter_layout.h"
#include "puzzle/scrabble.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Puzzle cases beneath a content tree, next to the demo scene.
constexpr const char* kCases = R"(
objects:
  - name: Course
    components: [{MainSetter: {}}]
    children:
      - name: Chapter
        components: [{ChapterSetter: {caseName: "Mots"}}]
        children:
          - name: Sub
            components: [{SubChapterSetter: {subChapterName: "Lettres"}}]
            children:
              - name: Chat
                components:
                  - ScrabbleSetter: {Word: CHAT, AditionalLetters: XY, VisibleLetterIndices: [0, 2], UpperText: "Un animal", LowerText: "Il miaule"}
              - name: ChatScattered
                components:
                  - ScrabbleSetter: {Word: CHAT, AditionalLetters: XY, VisibleLetterIndices: [0, 2], autoArrangeLetters: true}
              - name: Long
                components:
                  - ScrabbleSetter: {Word: ABCDEFGHIJKL, VisibleLetterIndices: [0], AditionalLetters: Z, autoArrangeLetters: true}
              - name: TooLong
                components:
                  - ScrabbleSetter: {Word: ABCDEFGHIJKLM, UpperText: "trop long"}
              - name: AllVisible
                components:
                  - ScrabbleSetter: {Word: OUI, VisibleLetterIndices: [0, 1, 2], AditionalLetters: Z}
              - name: ManyDecoys
                components:
                  - ScrabbleSetter: {Word: AB, VisibleLetterIndices: [0], AditionalLetters: XYZ}
              - name: Repeated
                components:
                  - ScrabbleSetter: {Word: PAPA, VisibleLetterIndices: [1, 3]}
              - name: Arabic
                components:
                  - ScrabbleSetter: {Word: "قلم", VisibleLetterIndices: [0], AditionalLetters: "ب"}
              - name: ArabicRightToLeft
                components:
                  - ScrabbleSetter: {Word: "قلم", VisibleLetterIndices: [0], AditionalLetters: "ب", rightToLeft: true}
)";

// Loads the demo scene and the cases above into one scene, then plays puzzles the way a user
// would. Show fills the panel from a named case and returns the word view it created, PieceWith
// finds a piece by its letter, and Tap clicks it. The tests then read the slots, the win panel and
// the log. A word view belongs to one showing: once the panel is hidden and a frame has run, the
// pointer from Show must not be used.
class WordPuzzleTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // Both documents go through the same loader, and Finish is called once after them. If it
    // fails, the assertion leaves SetUp before the scene is started.
    SceneLoader loader(scene());
    loader.LoadFile(test::SourceDir() + "/content/scene.yaml");
    loader.LoadText(kCases, "cases.yaml", dataDir.str());
    ASSERT_TRUE(loader.Finish()) << loader.Errors().front();
    scene().Start();
    panel = scene().FindPath("/Canvas/ScrabblePanel")->GetComponent<ScrabblePanel>();
    ASSERT_NE(panel, nullptr);
  }

  // Returns whatever the panel holds after SetContent, which is null when the panel had no
  // template to copy. An unknown case name isn't caught here, so the name must match one in
  // kCases.
  WordView* Show(const std::string& name) {
    auto* setter = scene().FindPath("/Course/Chapter/Sub/" + name)->GetComponent<ScrabbleSetter>();
    setter->SetContent();
    return panel->instantiatedScrabble.get();
  }
  // The pieces in play, each with its letter.
  static std::multiset<std::string> PieceLetters(WordView& word) {
    // A multiset ignores the order of the pieces but still counts repeated letters. The filter
    // looks at the own flag of the text's direct parent, so hiding the whole panel wouldn't drop a
    // piece.
    std::multiset<std::string> out;
    for (auto& t : word.UILetterPieces)
      if (t->gameObject()->parent()->activeSelf()) out.insert(t->text);
    return out;
  }
  // Returns the first match in list order, so with a repeated letter the later pieces can't be
  // reached this way. Inactive parents are searched too, which lets it find a piece that has been
  // switched off.
  static LetterPieceView* PieceWith(WordView& word, const std::string& letter) {
    for (auto& t : word.UILetterPieces)
      if (t->text == letter)
        return t->gameObject()->GetComponentInParent<LetterPieceView>(IncludeInactive::Yes);
    return nullptr;
  }
  // Checks first that a user could really press the piece, since it must be visible and its button
  // enabled. The function returns void because ASSERT macros need that; a failure leaves only Tap,
  // and the calling test carries on.
  static void Tap(LetterPieceView* piece) {
    ASSERT_NE(piece, nullptr);
    Button* b = piece->GetComponent<Button>();
    ASSERT_TRUE(piece->gameObject()->activeInHierarchy());
    ASSERT_TRUE(b->interactable);
    b->Click();
  }
  // An empty reference counts as off, so EXPECT_FALSE(On(...)) also passes when the object doesn't
  // exist. Activity is judged through all parents, not by the object's own flag.
  static bool On(const Ref<Text>& t) { return t && t->gameObject()->activeInHierarchy(); }
  static bool On(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

  ScrabblePanel* panel = nullptr;
};

TEST_F(WordPuzzleTest, GridCellsAreNamedRowFirstAtTheirStaggeredPositions) {
  WordView* word = Show("Chat");
  ASSERT_NE(word, nullptr);
  auto* arrangement = word->letterArrangement.get();
  ASSERT_EQ(arrangement->Grid.size(), 3u);
  std::vector<std::string> names;
  for (auto& child : arrangement->GridParent->children()) names.push_back(child->name);
  // Three rows of eight cells. The child index is row * 8 + column, so index 8 is Box[1][0] and
  // index 23 is Box[2][7].
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "Box[0][0]");
  EXPECT_EQ(names[3], "Box[0][3]");
  EXPECT_EQ(names[8], "Box[1][0]");
  EXPECT_EQ(names.back(), "Box[2][7]");

  struct Case {
    int r, c;
    Vec2 at;
  };
  // The cells don't lie on straight rows: from Box[0][0] to Box[0][1], x grows by 120 but y also
  // rises by 30. That is why positions are compared cell by cell.
  for (Case k : {Case{0, 0, {-410, -155}}, Case{1, 1, {-250, 0}}, Case{2, 7, {450, 110}},
                 Case{0, 1, {-290, -125}}, Case{2, 0, {-390, 80}}}) {
    GameObject* box = arrangement->Grid[k.r][k.c].get();
    EXPECT_EQ(PuzzlePosition(*box), k.at) << box->name;
  }
}

// Creation adds 20 to both coordinates: -40 becomes -20 and -250 becomes -230. Applying the shift
// twice to the same copy would give (0, -210) and fail here.
TEST_F(WordPuzzleTest, GridParentMovesByTwentyEachWayWhenThePuzzleIsCreated) {
  WordView* word = Show("Chat");
  // The template's grid sits at (-40, -250) with y upwards.
  EXPECT_EQ(PuzzlePosition(*word->letterArrangement->GridParent), (Vec2{-20, -230}));
}

TEST_F(WordPuzzleTest, ChatWithTwoVisibleLettersAndTwoDecoysPlaysToTheEnd) {
  // The fixed seed makes the run repeatable. The checks below look pieces up by letter, so they
  // don't depend on where each letter was dealt.
  Random::Seed(7);
  WordView* word = Show("Chat");
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(test::TextOf(scene(), word->gameObject()->Path() + "/MainPanel/Upper"), "Un animal");
  EXPECT_EQ(word->LowerText->text, "Il miaule");
  ASSERT_EQ(word->UIPuzzleLetters.size(), 4u);
  EXPECT_TRUE(On(word->UIPuzzleLetters[0]));
  EXPECT_FALSE(On(word->UIPuzzleLetters[1]));
  EXPECT_TRUE(On(word->UIPuzzleLetters[2]));
  EXPECT_FALSE(On(word->UIPuzzleLetters[3]));
  EXPECT_EQ(word->UIPuzzleLetters[0]->text, "C");
  EXPECT_EQ(word->UIPuzzleLetters[2]->text, "A");
  // The boxes are on for every slot, whether or not its letter is shown.
  for (auto& box : word->UiEmptyLetters) EXPECT_TRUE(On(box));
  // C and A are already shown, which leaves H and T to deal, plus the two decoys. That makes four
  // pieces, exactly the word's length, so none is cut.
  EXPECT_EQ(PieceLetters(*word), (std::multiset<std::string>{"H", "T", "X", "Y"}));

  LetterPieceView* h = PieceWith(*word, "H");
  LetterPieceView* t = PieceWith(*word, "T");
  LetterPieceView* x = PieceWith(*word, "X");
  LetterPieceView* y = PieceWith(*word, "Y");
  // The link to a slot's letter is what sets a right piece apart from a decoy: H leads to slot 1,
  // T to slot 3, and the decoys have no link.
  EXPECT_EQ(h->AssociatedLetterObject.get(), word->UIPuzzleLetters[1]->gameObject());
  EXPECT_EQ(t->AssociatedLetterObject.get(), word->UIPuzzleLetters[3]->gameObject());
  EXPECT_FALSE(x->AssociatedLetterObject);
  EXPECT_FALSE(y->AssociatedLetterObject);
  EXPECT_TRUE(log.ContainsPrefix("H: Slot1 <->Piece"));

  // A wrong tap uses the piece up: its mark appears, its button is disabled and its first child is
  // hidden. The puzzle goes on and can still be won.
  Tap(x);
  EXPECT_TRUE(On(x->WrongObject));
  EXPECT_FALSE(x->GetComponent<Button>()->interactable);
  EXPECT_FALSE(x->gameObject()->FirstChild()->activeSelf());
  EXPECT_FALSE(On(word->WinPanel));

  // H uncovers slot 1, but slot 3 is still hidden, so the word isn't complete yet. Tapping T fills
  // the last gap.
  Tap(h);
  EXPECT_TRUE(On(word->UIPuzzleLetters[1]));
  EXPECT_FALSE(On(h->WrongObject));
  EXPECT_FALSE(log.Contains("PUZZLE COMPLETE"));
  Tap(t);
  EXPECT_TRUE(log.Contains("PUZZLE COMPLETE"));
  EXPECT_TRUE(On(word->WinPanel));
}

TEST_F(WordPuzzleTest, TappingOnlyTheDecoysNeverCompletesTheWord) {
  WordView* word = Show("Chat");
  Tap(PieceWith(*word, "X"));
  Tap(PieceWith(*word, "Y"));
  // H and T are still hidden although both decoys are used up, so completion depends on the slots
  // and not on the number of taps.
  EXPECT_FALSE(log.Contains("PUZZLE COMPLETE"));
  EXPECT_FALSE(On(word->WinPanel));
}

TEST_F(WordPuzzleTest, AWordShownWholeWinsOnlyOnTheFirstTap) {
  // All three letters of OUI are shown, so no piece fits a slot. Nothing announces the win on
  // display; the tap on the decoy Z brings it, even though Z is a wrong letter.
  WordView* word = Show("AllVisible");
  EXPECT_FALSE(On(word->WinPanel));
  EXPECT_EQ(PieceLetters(*word), (std::multiset<std::string>{"Z"}));
  Tap(PieceWith(*word, "Z"));
  EXPECT_TRUE(On(word->WinPanel));
}

TEST_F(WordPuzzleTest, PiecesBeyondTheWordsLengthAreCutAndStayHidden) {
  // The word AB with A shown leaves B to place, and three decoys make four letters for a word of
  // length two.
  WordView* word = Show("ManyDecoys");
  // B, X, Y, Z are dealt, but only the first two pieces are in play.
  ASSERT_EQ(word->UILetterPieces.size(), 2u);
  ASSERT_EQ(word->letterArrangement->LetterPieces.size(), 2u);
  // The pieces are fetched by object name because the word's own lists have already been shortened
  // to two. Pieces 2 and 3 still carry a letter, but their buttons are disabled.
  auto* pieces = word->gameObject()->FindChild("Pieces");
  for (int i = 0; i < 4; ++i) {
    auto* view = pieces->FindChild("Piece" + std::to_string(i))->GetComponent<LetterPieceView>();
    EXPECT_EQ(view->GetComponent<Button>()->interactable, i < 2) << i;
    EXPECT_FALSE(view->GetLetter().empty()) << i;
  }
  // Pieces that got no letter at all are switched off.
  EXPECT_FALSE(pieces->FindChild("Piece4")->activeSelf());
}

TEST_F(WordPuzzleTest, RepeatedLettersEachTakeTheirOwnPiece) {
  WordView* word = Show("Repeated");
  // PAPA shows both As, so the two pieces with letters are both P. The conditional below is
  // assignable: the first P found goes into first, a later one into second.
  LetterPieceView* first = nullptr;
  LetterPieceView* second = nullptr;
  for (auto& t : word->UILetterPieces) {
    auto* v = t->gameObject()->GetComponentInParent<LetterPieceView>(IncludeInactive::Yes);
    if (!v->gameObject()->activeSelf()) continue;  // dealt no letter
    ASSERT_EQ(v->GetLetter(), "P");
    (first ? second : first) = v;
  }
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->AssociatedLetterObject.get(), word->UIPuzzleLetters[0]->gameObject());
  EXPECT_EQ(second->AssociatedLetterObject.get(), word->UIPuzzleLetters[2]->gameObject());
  // The second P is played before the first to show that slots can be filled in any order.
  Tap(second);
  Tap(first);
  EXPECT_TRUE(On(word->WinPanel));
}

TEST_F(WordPuzzleTest, ArabicLettersAreWholeCharacters) {
  WordView* word = Show("Arabic");
  // Each of these letters takes two bytes in UTF-8, so counting bytes would give 6 instead of 3.
  ASSERT_EQ(word->Words[0].WordLength, 3);
  EXPECT_EQ(word->UIPuzzleLetters[0]->text, "ق");
  EXPECT_TRUE(On(word->UIPuzzleLetters[0]));
  EXPECT_EQ(PieceLetters(*word), (std::multiset<std::string>{"ل", "م", "ب"}));
  Tap(PieceWith(*word, "ل"));
  Tap(PieceWith(*word, "م"));
  EXPECT_TRUE(log.Contains("PUZZLE COMPLETE"));
}

TEST_F(WordPuzzleTest, ARightToLeftWordStartsInTheRightmostSlot) {
  WordView* ltr = Show("Arabic");
  // The x positions are copied out as numbers because the first word view is gone once the panel
  // has been hidden and a frame has run.
  std::vector<float> leftToRight;
  for (auto& t : ltr->UIPuzzleLetters)
    leftToRight.push_back(t->gameObject()->rect.anchoredPosition.x);
  scene().FindPath("/Canvas/ScrabblePanel")->SetActive(false);
  Frames(1);
  WordView* rtl = Show("ArabicRightToLeft");
  ASSERT_EQ(rtl->UIPuzzleLetters.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The slots are mirrored: with three letters, slot 0 takes the x of slot 2, slot 1 stays in
    // the middle and slot 2 takes the x of slot 0. The empty boxes must move along with their
    // letters.
    EXPECT_EQ(rtl->UIPuzzleLetters[i]->gameObject()->rect.anchoredPosition.x, leftToRight[2 - i])
        << i;
    EXPECT_EQ(rtl->UiEmptyLetters[i]->gameObject()->rect.anchoredPosition.x, leftToRight[2 - i])
        << i;
  }
  EXPECT_EQ(rtl->UIPuzzleLetters[0]->text, "ق");  // still the word's first letter
  // Guards the mirror check above, which would also pass if all slots had the same x.
  EXPECT_GT(leftToRight[2], leftToRight[0]);
}

TEST_F(WordPuzzleTest, AWordOverTwelveLettersIsRefusedButTheGridIsBuilt) {
  WordView* word = Show("TooLong");
  EXPECT_TRUE(log.Contains("Maximum length of the word is 12 letters. You word has 13 letters."));
  EXPECT_EQ(word->UpperText->text, "");  // the texts are not set up either
  // The refusal comes after the grid has been made, so its 3 * 8 cells exist even though the word
  // wasn't set up.
  EXPECT_EQ(word->letterArrangement->GridParent->childCount(), 24);
}

TEST_F(WordPuzzleTest, NoTwoPiecesShareACellOverAThousandSeededScatters) {
  for (int seed = 0; seed < 1000; ++seed) {
    Random::Seed(static_cast<uint64_t>(seed));
    // Odd seeds use the 12-letter word, where 11 hidden letters and one decoy give 12 pieces. Even
    // seeds use CHAT with H, T, X and Y. The 24 cells have room for both.
    WordView* word = Show(seed % 2 ? "Long" : "ChatScattered");
    ASSERT_NE(word, nullptr);
    Frames(1);  // the scatter waits one frame
    auto* arrangement = word->letterArrangement.get();
    std::set<const GameObject*> cells;
    for (auto& piece : arrangement->LetterPieces) {
      ASSERT_TRUE(piece);
      // A scattered piece is made a child of its cell, so comparing parents is enough to detect a
      // shared cell.
      const GameObject* cell = piece->parent();
      ASSERT_EQ(cell->parent(), arrangement->GridParent.get()) << "seed " << seed;
      // insert reports false in second when the cell is already in the set, meaning that another
      // piece took it.
      EXPECT_TRUE(cells.insert(cell).second) << "two pieces in " << cell->name << ", seed " << seed;
      EXPECT_EQ(cell->childCount(), 1) << cell->name;
      // The offset within the cell must be zero, so that the piece's place comes from the cell
      // alone.
      EXPECT_EQ(piece->rect.anchoredPosition, (Vec2{0, 0}));
    }
    ASSERT_EQ(cells.size(), seed % 2 ? 12u : 4u);
  }
}

TEST_F(WordPuzzleTest, ASecondShowingStartsFresh) {
  // Held in a Ref, which turns false once its object is destroyed. A raw pointer would dangle and
  // couldn't be tested below.
  Ref<WordView> first(Show("Chat"));
  Tap(PieceWith(*first, "H"));
  scene().FindPath("/Canvas/ScrabblePanel")->SetActive(false);  // as DisableAllPanels does
  // The frame lets the removal of the hidden copy finish before it is checked.
  Frames(1);
  EXPECT_FALSE(first);  // the copy is gone
  WordView* word = Show("Chat");
  ASSERT_NE(word, nullptr);
  EXPECT_FALSE(On(word->UIPuzzleLetters[1]));
  EXPECT_FALSE(On(word->UIPuzzleLetters[3]));
  for (auto& t : word->UILetterPieces) {
    auto* v = t->gameObject()->GetComponentInParent<LetterPieceView>(IncludeInactive::Yes);
    EXPECT_TRUE(v->GetComponent<Button>()->interactable);
    EXPECT_FALSE(On(v->WrongObject));
  }
  // Exactly one child shows that the old copy is gone and that the new one was added just once.
  EXPECT_EQ(panel->gameObject()->childCount(), 1);
}

TEST_F(WordPuzzleTest, WithoutATemplateThePanelStaysEmptyAndSaysSo) {
  // With its references dropped, the panel has nothing to copy. Show then returns null and logs
  // the reason, while the panel itself still becomes active.
  panel->DeleteReferences();
  EXPECT_EQ(Show("Chat"), nullptr);
  EXPECT_TRUE(log.Contains("scrabble manager is null"));
  EXPECT_TRUE(panel->gameObject()->activeInHierarchy());
}

// The frame layout for each word length: BackGround x and width, WordPosition x, MainPanel x.
TEST_F(WordPuzzleTest, TheFrameFollowsTheWordsLength) {
  WordView* word = Show("Chat");
  auto* frame = word->gameObject()->GetComponentInChildren<SetRectanglePosition>();
  ASSERT_NE(frame, nullptr);
  struct Row {
    int length;
    float bgX, bgW, wordX, panelX;
  };
  // A marker that isn't a value from the table. It is put into MainPanel's x before each call, so
  // rows up to length 8 prove that x was left alone, and a result from an earlier row can't pass
  // for a new one.
  const float unchanged = 12345;
  for (Row row : {Row{1, -40, 650, -80, unchanged}, Row{4, -40, 650, -100, unchanged},
                  Row{8, -40, 650, -240, unchanged}, Row{9, -5, 720, -255, -100},
                  Row{12, 100, 945, -265, -200}, Row{13, 135, 1020, -266, -240},
                  Row{14, 170, 1090, -270, -260}}) {
    frame->MainPanel->rect.anchoredPosition.x = unchanged;
    // The length is set directly on the word, bypassing the 12-letter limit, so the rows for 13
    // and 14 can be reached. SetPosition must read it afresh on each call.
    word->Words[0].WordLength = row.length;
    frame->SetPosition();
    EXPECT_EQ(frame->BackGround->rect.anchoredPosition.x, row.bgX) << row.length;
    EXPECT_EQ(frame->BackGround->rect.sizeDelta.x, row.bgW) << row.length;
    EXPECT_EQ(frame->WordPosition->rect.anchoredPosition.x, row.wordX) << row.length;
    EXPECT_EQ(frame->MainPanel->rect.anchoredPosition.x, row.panelX) << row.length;
  }
  // Lengths just outside the table's 1 to 14 must leave the frame as the last call set it.
  for (int length : {0, 15}) {
    // Copied by value, because a reference would follow any change and the comparison would then
    // always hold.
    const RectTransform before = frame->BackGround->rect;
    word->Words[0].WordLength = length;
    frame->SetPosition();
    EXPECT_EQ(frame->BackGround->rect.anchoredPosition, before.anchoredPosition) << length;
    EXPECT_EQ(frame->BackGround->rect.sizeDelta, before.sizeDelta) << length;
  }
}

}  // namespace
}  // namespace cp
