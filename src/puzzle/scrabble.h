// The word puzzle case, its shared panel and the root of the puzzle template.
// FIXME: laying out letters and playing the puzzle come with the word puzzle
// issue; until then SetContent() logs that the case cannot be played yet.
#pragma once

#include "flow/content_tree.h"

namespace cp {

class ScrabbleSetter : public ContentSetter {
 public:
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class ScrabblePanel : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

// Root of a copy of the puzzle template.
class WordView : public Component {
 public:
  // Removes this copy from the scene (at the end of the frame).
  void DestroyScrabble();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
