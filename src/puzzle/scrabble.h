// Word puzzle play: the case, its shared panel and the puzzle template's components.
//
// Index:
//   ScrabbleSetter     the word puzzle case: fills and starts a fresh copy of the template
//   ScrabblePanel      the shared panel: places the copy beneath itself, removes it when off
//   WordView           root of a copy: the word's slots, the pieces, the texts, the win panel
//   PuzzleLetterView   on each letter slot of the word
//   LetterPieceView    on each letter piece: its letter, its slot or its wrong mark
//   LetterHolderView, CheckCollision   template components without behaviour
#pragma once

#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "puzzle/word_model.h"

namespace cp {

class UIActivator;
class Text;
class Image;
class WordView;
class LetterPiecesArrangement;

class ScrabbleSetter : public ContentSetter {
 public:
  std::string Word;
  std::string AditionalLetters;
  std::vector<int> VisibleLetterIndices;
  std::string UpperText;
  std::string LowerText;
  Picture background;  // may be empty
  bool autoArrangeLetters = false;
  bool rightToLeft = false;  // the word reads right to left (an Arabic course)

  void OnCreate() override;
  // Makes a fresh copy of the puzzle template on the shared panel, fills its
  // first word with this case's content and starts it.
  void SetContent() override;
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
};

class ScrabblePanel : public Component {
 public:
  Template scrabbleTemplate;           // configured: the puzzle template (a WordView root)
  Ref<WordView> instantiatedScrabble;  // the current copy, or null
  Ref<GameObject> parent;              // the panel's own object

  // A new, inactive copy of the template beneath the panel (none without a template).
  void InstantiateScrabble();
  void ActivateInstantiatedScrabble(bool activate);
  // StartGame of the copy, or "scrabble manager is null" without a template.
  void StartScrabble();
  void SetReferences();
  void DeleteReferences();
  // Removes the current copy when the panel is switched off.
  void OnDisable() override;
  static void Describe(TypeBuilder& t);
};

class WordView : public Component {
 public:
  static constexpr int kMaxLetters = 12;

  Ref<GameObject> QuestionMainPanel;  // not used by the logic
  Ref<Image> background;
  Ref<Text> UpperText;
  Ref<Text> LowerText;
  Ref<GameObject> WinPanel;
  Ref<LetterPiecesArrangement> letterArrangement;
  bool autoArrangeLetters = false;
  // The word reads right to left: its first letter goes in the rightmost slot
  // of those in play (the slots and boxes swap places when the game starts).
  bool rightToLeft = false;
  std::vector<WordModel> Words{WordModel{}};
  static inline int wordsIndex = 0;        // nothing changes it: the first word is played
  std::vector<Ref<Text>> UIPuzzleLetters;  // the word's slots, in reading order
  std::vector<Ref<Text>> UILetterPieces;   // the letter pieces
  std::vector<Ref<Text>> UiEmptyLetters;   // the empty boxes under the slots

  void StartGame();
  void SetPuzzleLetters();
  void SetScrabbleText();
  // Logs "PUZZLE COMPLETE" and shows the win panel once the shown slots spell the word.
  void CheckWord();
  void SetWordLength();
  // Keeps the first `size` entries (nothing is cut for a size below 2).
  template <class T>
  static void SetArrayLength(int size, std::vector<T>& array) {
    if (size < 2 || size >= static_cast<int>(array.size())) return;
    array.resize(static_cast<size_t>(size));
  }
  void OnClickCloseButton();
  // Removes this copy from the scene (at the end of the frame).
  void DestroyScrabble();

  // The word being played (Words[wordsIndex]); null when Words is empty.
  WordModel* CurrentWord();

  static void Describe(TypeBuilder& t);

 private:
  // Swaps the x positions of the first n slots (and boxes) end for end.
  void MirrorSlots(size_t n);
};

class PuzzleLetterView : public Component {
 public:
  bool WasSet = false;  // shown from the start, or a piece has been assigned to it
  static void Describe(TypeBuilder& t);
};

class LetterPieceView : public Component {
 public:
  Ref<Text> LetterText;  // configured
  std::string LetterContent;
  Ref<GameObject> AssociatedLetterObject;  // the slot this piece fills; null for a decoy
  Ref<GameObject> WrongObject;             // configured: the wrong mark
  bool WasSet = false;
  Ref<WordView> Word;  // configured

  void SetLetter(std::string l);
  const std::string& GetLetter() const { return LetterContent; }
  // Sets the slot only when none is set yet: the first assignment wins.
  void SetAssociatedLetterObject(GameObject* g);
  // The tap: the piece empties, its slot (or its wrong mark) shows, the word is checked.
  void ActivateAssociatedLetterObject();
  // Shows the piece's image and letter and makes it tappable.
  void EnableLetterPieces();
  void RemoveAssociatedLetterObject();
  // Hides the wrong mark.
  void OnEnable() override;
  static void Describe(TypeBuilder& t);

 private:
  void ShowPiece(bool shown);
};

class LetterHolderView : public Component {
 public:
  Ref<WordView> wordView;
  int length = 0;
  static void Describe(TypeBuilder& t);
};

class CheckCollision : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
