// The badge row and chapter badge of a chapter button.
// FIXME: building the badge row and choosing badge levels come with the badges
// issue; until then the setter only answers from its chapterComplete flag.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ChapterBadgeSetter : public Component {
 public:
  bool chapterComplete = false;  // every subchapter badge of the chapter is filled

  [[nodiscard]] bool IsChapterComplete();
  // Sets the chapter badge from the stored progress.
  void SetMainBadge();
  // Fills the badges of the subchapters the progress record holds as completed.
  void SetCompletedSubchaptersBadges();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
