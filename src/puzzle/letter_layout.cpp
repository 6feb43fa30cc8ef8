/*
 * Builds the staggered grid of cells, drops the letter pieces on randomly drawn free cells, and
 * fits the frame to the length of the word. The piece list has to be sized and the grid built
 * before the scatter starts, since the scatter walks that list and looks its cells up in the grid.
 * The scatter is a coroutine that runs once per start, while the frame is laid out again on every
 * update. Both parts read the length from the puzzle's Words, but each picks the entry with an
 * index of its own.
 */
#include "puzzle/letter_layout.h"

#include <algorithm>
#include <string>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "puzzle/scrabble.h"

namespace cp {

// The flip is its own inverse, so a position read here and written back with SetPuzzlePosition is
// unchanged. An anchored y of -140 reads as 140.
Vec2 PuzzlePosition(const GameObject& object) {
  return {object.rect.anchoredPosition.x, -object.rect.anchoredPosition.y};
}

void SetPuzzlePosition(GameObject& object, Vec2 position) {
  object.rect.anchoredPosition = {position.x, -position.y};
}

// --- LetterPiecesArrangement

void LetterPiecesArrangement::OnCreate() {
  // Going through the y-up pair makes the +20 a move upwards; added straight to the anchored
  // position it would move the grid down.
  if (GridParent) SetPuzzlePosition(*GridParent, PuzzlePosition(*GridParent) + Vec2{20, 20});
}

void LetterPiecesArrangement::CreateArray() {
  if (!word || word->Words.empty()) {
    Log::Error("CreateArray: the puzzle has no word");
    return;
  }
  // The index is clamped to the list, so 5 with three words picks entry 2. The empty list is ruled
  // out above because the upper bound would then be -1, below the lower one.
  const int length = word->Words[static_cast<size_t>(std::clamp(WordView::wordsIndex, 0,
                                                                int(word->Words.size()) - 1))]
                         .WordLength;
  // A shorter word drops pieces from the end of the list. A longer one adds empty entries, and
  // Scatter stops at the first of those.
  LetterPieces.resize(static_cast<size_t>(length > 0 ? length : 0));
}

void LetterPiecesArrangement::CreateMatrix() {
  // Every slot exists before a cell is made, so after an early return CellAt still finds a slot,
  // only an empty one.
  Grid.assign(static_cast<size_t>(std::max(GridLines, 0)),
              std::vector<Ref<GameObject>>(static_cast<size_t>(std::max(GridRaws, 0))));
  if (!cell) {
    Log::Error("CreateMatrix: no cell template");
    return;
  }
  Scene* scene = gameObject()->scene();
  for (int r = 0; r < GridLines; ++r) {
    for (int c = 0; c < GridRaws; ++c) {
      GameObject* box = scene->Instantiate(cell, GridParent.get());
      if (!box) return;
      // Row 0 is the lowest, as y grows upwards. Box[1][1] starts at (-270, -30), rises by 30 for
      // its odd column and moves right by 20 for its row, ending at (-250, 0).
      Vec2 p{120.0f * c - 390, 110.0f * r - 140};
      if (c % 2 == 1) p.y += 30;  // odd columns sit higher: a staggered pattern
      if (r == 0) p = p + Vec2{-20, -15};
      if (r == 1) p.x += 20;
      SetPuzzlePosition(*box, p);
      box->name = "Box[" + std::to_string(r) + "][" + std::to_string(c) + "]";
      Grid[static_cast<size_t>(r)][static_cast<size_t>(c)] = Ref<GameObject>(box);
    }
  }
}

void LetterPiecesArrangement::StartArrangement() {
  StartCoroutine(Scatter());
}

GameObject* LetterPiecesArrangement::CellAt(int row, int column) const {
  // Bounds come from the grid as built, not from GridLines and GridRaws, so a lookup before
  // CreateMatrix gives null.
  if (row < 0 || row >= static_cast<int>(Grid.size())) return nullptr;
  const auto& line = Grid[static_cast<size_t>(row)];
  if (column < 0 || column >= static_cast<int>(line.size())) return nullptr;
  return line[static_cast<size_t>(column)].get();
}

// Draws cells for each piece until a free one turns up. Occupancy is kept nowhere else: a cell is
// taken when it has a child, so moving a piece also frees the cell it leaves.
Task LetterPiecesArrangement::Scatter() {
  co_await NextFrame();
  auto place = [](GameObject& piece, GameObject& box) {
    piece.SetParent(&box, false);
    piece.rect.anchoredPosition = {0, 0};
  };
  auto freeCells = [this] {
    int n = 0;
    for (int r = 0; r < GridLines; ++r)
      for (int c = 0; c < GridRaws; ++c)
        if (GameObject* box = CellAt(r, c); box && box->childCount() == 0) ++n;
    return n;
  };
  // The relocation draw needs another row and another column than the taken
  // cell's; on a grid too small for that it is left out.
  const bool canRelocate = GridLines >= 2 && GridRaws >= 3;
  for (size_t i = 0; i < LetterPieces.size(); ++i) {
    GameObject* piece = LetterPieces[i].get();
    if (!piece) {
      Log::Error("StartArrangement: letter piece " + std::to_string(i) +
                 " is missing; the pieces after it are not placed");
      co_return;
    }
    for (;;) {
      // Checked on every pass because the relocation below can use up the last free cell. With 6
      // pieces on 6 cells, the last piece may be parked on the only free one and the next pass
      // ends here; one spare cell prevents that.
      if (freeCells() == 0) {
        Log::Error("StartArrangement: no free cell for letter piece " + std::to_string(i) +
                   "; the pieces must stay fewer than the cells");
        co_return;
      }
      const int a = Random::Range(0, GridLines);
      const int b = Random::Range(0, GridRaws);
      GameObject* box = CellAt(a, b);
      if (!box) {
        Log::Error("StartArrangement: the grid has no cell [" + std::to_string(a) + "," +
                   std::to_string(b) + "]");
        co_return;
      }
      if (box->childCount() == 0) {
        place(*piece, *box);
        break;
      }
      if (!canRelocate) continue;
      int d = 0, e = 0;
      do {
        // The upper bound is exclusive, so three columns give d the values 0 and 1, enough to
        // differ from b. With two columns d could only be 0, and the loop would not end for b = 0.
        d = Random::Range(0, GridRaws - 1);
        e = Random::Range(0, GridLines);
      } while (d == b || e == a);
      // This stop is not final: the other cell may be taken too, so there is no break and the next
      // pass draws again.
      if (GameObject* other = CellAt(e, d)) place(*piece, *other);
    }
  }
}

// Grid is left out because CreateMatrix fills it at run time.
void LetterPiecesArrangement::Describe(TypeBuilder& t) {
  t.Field("word", &LetterPiecesArrangement::word);
  t.Field("LetterPieces", &LetterPiecesArrangement::LetterPieces);
  t.Field("cell", &LetterPiecesArrangement::cell);
  t.Field("GridParent", &LetterPiecesArrangement::GridParent);
  t.Field("GridLines", &LetterPiecesArrangement::GridLines);
  t.Field("GridRaws", &LetterPiecesArrangement::GridRaws);
  t.Method("CreateArray", &LetterPiecesArrangement::CreateArray);
  t.Method("CreateMatrix", &LetterPiecesArrangement::CreateMatrix);
  t.Method("StartArrangement", &LetterPiecesArrangement::StartArrangement);
}

// --- SetRectanglePosition

namespace {
// One row of the frame layout: shifts of the frame's x and width from the
// short-word values, the word row's x and the main panel's x.
struct FrameRow {
  float backgroundShift, widthAdd, wordX;
  // When false, the panel keeps the x it has and panelX is not read.
  bool movePanel;
  float panelX;
};

const FrameRow* FrameRowFor(int length) {
  static const FrameRow rows[] = {
      {0, 0, -80, false, 0},         // 1
      {0, 0, -80, false, 0},         // 2
      {0, 0, -80, false, 0},         // 3
      {0, 0, -100, false, 0},        // 4
      {0, 0, -140, false, 0},        // 5
      {0, 0, -180, false, 0},        // 6
      {0, 0, -200, false, 0},        // 7
      {0, 0, -240, false, 0},        // 8
      {35, 70, -255, true, -100},    // 9
      {70, 140, -260, true, -160},   // 10
      {105, 210, -260, true, -180},  // 11
      {140, 295, -265, true, -200},  // 12
      {175, 370, -266, true, -240},  // 13
      {210, 440, -270, true, -260},  // 14
  };
  if (length < 1 || length > 14) return nullptr;
  return &rows[length - 1];
}
}  // namespace

// Works from xPos and initialWidth, not from the frame's present values, so running on every
// update does not add the shifts up. With the defaults, 10 letters give x = -40 + 70 = 30 and
// width = 650 + 140 = 790.
void SetRectanglePosition::SetPosition() {
  if (!wordView || wordView->Words.empty()) return;
  if (index < 0 || index >= static_cast<int>(wordView->Words.size())) return;
  const int length = wordView->Words[static_cast<size_t>(index)].WordLength;
  const FrameRow* row = FrameRowFor(length);
  if (!row) return;  // 0 or more than 14 letters: the frame stays as it is
  wordLength = length;
  if (BackGround) {
    BackGround->rect.anchoredPosition.x = xPos + row->backgroundShift;
    BackGround->rect.sizeDelta.x = initialWidth + row->widthAdd;
  }
  if (WordPosition) WordPosition->rect.anchoredPosition.x = row->wordX;
  if (MainPanel && row->movePanel) MainPanel->rect.anchoredPosition.x = row->panelX;
}

void SetRectanglePosition::Describe(TypeBuilder& t) {
  t.Field("wordView", &SetRectanglePosition::wordView);
  t.Field("BackGround", &SetRectanglePosition::BackGround);
  t.Field("xPos", &SetRectanglePosition::xPos);
  t.Field("initialWidth", &SetRectanglePosition::initialWidth);
  t.Field("MainPanel", &SetRectanglePosition::MainPanel);
  t.Field("WordPosition", &SetRectanglePosition::WordPosition);
}

}  // namespace cp
