// The score values: the total score over the course, the score of the
// subchapter being played (mirrored onto every quiz panel's score text) and
// the score add-on, the points one correct quiz answer is worth.
#pragma once

#include "platform/ref.h"

namespace cp {

class SaveGameProgress;

class ScoreManager {
 public:
  // The process's one instance, created on first use.
  static ScoreManager* Instance();

  static inline int TotalScore = 0;
  static inline int ScoreAddon = 2;

  [[nodiscard]] int SubChapterScore() const { return subChapterScore; }
  // Stores v and writes it, in decimal, to the score text of each quiz panel of
  // the registry that is present and has one, in the registry's panel order.
  void SetSubChapterScore(int v);
  // Sets the subchapter score from the progress record for the clicked
  // subchapter (0 when it has no entry).
  void SetSubChapterScore();

 private:
  ScoreManager() = default;
  Ref<SaveGameProgress> gameProgress;
  int subChapterScore = 0;
};

}  // namespace cp
