// The learner's current position in the current content tree and the badge
// levels computed last. One per process; it keeps its values when the scene
// is loaded again.
#pragma once

namespace cp {

class GameData {
 public:
  // Created on first use and never replaced.
  static GameData* Instance();

  int ChapterIndex = 0;          // position in MainSetter::chapterSetters
  int SubChapterIndex = 0;       // position in the chapter's subChapters
  int ContentPanelIndex = 0;     // position in the subchapter's contentPanels
  int SubChapterBadgeIndex = 0;  // level of the last finished subchapter
  int ChapterBadgeIndex = 0;     // level of the last finished chapter
};

}  // namespace cp
