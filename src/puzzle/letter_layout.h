// The layout of a word puzzle that does not depend on play.
//
// Index:
//   PuzzlePosition           positions with y upwards, as the puzzle's values are given
//   LetterPiecesArrangement  the grid of cells and the random scatter of the letter pieces
//   SetRectanglePosition     the word's frame, resized and shifted to the word's length
//
// Both components sit inside the word puzzle template (a copy per showing).
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class WordView;

// The puzzle's positions are anchored positions in canvas units with x to the
// right and y upwards; the engine's rectangles grow downwards, so y flips.
Vec2 PuzzlePosition(const GameObject& object);
void SetPuzzlePosition(GameObject& object, Vec2 position);

class LetterPiecesArrangement : public Component {
 public:
  Ref<WordView> word;                              // configured: the puzzle owning the pieces
  std::vector<Ref<GameObject>> LetterPieces;       // configured: the letter piece objects
  Template cell;                                   // configured: one grid cell
  Ref<GameObject> GridParent;                      // configured: the cells' container
  std::vector<std::vector<Ref<GameObject>>> Grid;  // [row][column], built by CreateMatrix
  int GridLines = 3;                               // rows
  int GridRaws = 8;                                // columns

  // Moves GridParent by (+20, +20).
  void OnCreate() override;
  // LetterPieces cut or padded (with empty entries) to the current word's length.
  void CreateArray();
  // GridLines x GridRaws cells named "Box[r][c]" at their staggered positions.
  void CreateMatrix();
  // Scatters the pieces over free cells, one frame later.
  void StartArrangement();

  static void Describe(TypeBuilder& t);

 private:
  Task Scatter();
  GameObject* CellAt(int row, int column) const;
};

class SetRectanglePosition : public Component {
 public:
  Ref<WordView> wordView;        // configured
  int wordLength = 0;            // the last length laid out
  Ref<GameObject> BackGround;    // configured: the frame behind the word
  float xPos = -40;              // the frame's x for short words
  float initialWidth = 650;      // the frame's width for short words
  Ref<GameObject> MainPanel;     // configured: the panel that holds the puzzle
  Ref<GameObject> WordPosition;  // configured: the row of letter slots
  static inline int index = 0;   // which entry of the puzzle's Words is laid out

  void OnUpdate() override { SetPosition(); }
  // Lays the frame out for the length of Words[index] (table of the frame layout).
  void SetPosition();

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
