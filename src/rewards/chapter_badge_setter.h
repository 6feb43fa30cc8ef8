// Badges: the row of subchapter badges and the chapter badge of a chapter
// button on the home screen, and the badge of a subchapter button.
//
// Index:
//   ChapterBadge          one small badge of a chapter button's row
//   MainChapterBadge      the chapter badge: its level from the chapter average
//   SubChapterBadge       a subchapter button's badge: its level from the score
//   BadgeLayoutComponent  spaces the row's badges in their layout group
//   ChapterBadgeSetter    builds the row, fills it from the progress record and
//                         decides whether the chapter is complete
//
// Every badge state is derived from the progress record: a subchapter counts
// as completed when its entry is marked completed. The levels chosen last go
// to GameData, where they select the end screens' content.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "progress/save_game_progress.h"

namespace cp {

class ChapterButton;
class SubChapterButton;
class HorizontalLayoutGroup;
class Image;
class MainSetter;
class UIActivator;

class ChapterBadge : public Component {
 public:
  Picture customBadge;  // the subchapter's own filled picture; may be empty
  std::string corespondentChapterName;
  bool IsCompleted = false;
  int BadgeIndex = 0;  // the subchapter's position in its chapter

  // Shows the empty picture (IsCompleted is left as it is).
  void SetEmptyBadge();
  // Shows the custom picture, or the filled one without it, and marks the badge.
  void SetFullBadge();
  void SetCorespondentChapterName(const std::string& name) { corespondentChapterName = name; }
  static void Describe(TypeBuilder& t);

 private:
  Image* BadgeImage();
  Picture emptyBadge;
  Picture filledBadge;
  Ref<Image> badge;
};

// One level of a chapter or subchapter badge. Its position in the level array
// is the index that selects the end screen's content.
struct BadgeSettings {
  Picture badgeImage;
  float minPercentage = 0;
  float maxPercentage = 0;
  static void Describe(TypeBuilder& t);
};

// What the chapter badge and the subchapter badge share: the empty picture,
// the levels, and the image on the badge's own object.
class LevelBadge : public Component {
 public:
  using BadgeSettings = cp::BadgeSettings;
  std::vector<BadgeSettings> completedBadges;

  void SetEmptyBadge();
  static void Describe(TypeBuilder& t);

 protected:
  // Shows the picture of level `index`.
  void ShowLevel(size_t index);

 private:
  Image* BadgeImage();
  Picture emptyBadge;
  Ref<Image> badge;
};

class MainChapterBadge : public LevelBadge {
 public:
  // Every level with minPercentage < average <= maxPercentage shows its
  // picture and sets GameData's ChapterBadgeIndex; the last match wins.
  void SetCompletedBadge(bool isCompleted, float chapterAvarage);
  static void Describe(TypeBuilder& t);
};

class SubChapterBadge : public LevelBadge {
 public:
  // The integer percentage playedScore * 100 / totalScore picks the first
  // level with minPercentage <= percentage <= maxPercentage.
  void SetCompletedBadges(int playedScore, int totalScore);
  // That level's index, or -1 when no level holds the percentage.
  [[nodiscard]] int LevelFor(int playedScore, int totalScore) const;
  static void Describe(TypeBuilder& t);
};

class BadgeLayoutComponent : public Component {
 public:
  int distanceBetweenBadges = 5;

  // Sets the layout's spacing to n * w + distanceBetweenBadges - W for the n
  // badges of the row (w the width of the last badge, W the layout's width).
  void SetBadgesInLayout();
  static void Describe(TypeBuilder& t);

 private:
  Ref<HorizontalLayoutGroup> currentLayout;
  Vec2 initialLayoutSize;
  Ref<class ChapterBadgeSetter> badgeSetter;
  std::vector<Ref<ChapterBadge>> chapterBadges;
};

class ChapterBadgeSetter : public Component {
 public:
  Ref<MainChapterBadge> mainBadge;  // configured: the chapter badge
  Ref<GameObject> badgeLayout;      // holds the row; the first layout group beneath when absent
  Color completedColor{1, 0.93f, 0.7f, 1};
  bool chapterComplete = false;                  // every subchapter badge of the chapter is filled
  std::vector<Ref<ChapterBadge>> ChapterBadges;  // element i belongs to subchapter i

  // Builds the badge row and sets the chapter badge from the stored progress.
  void SetBadges();
  // Fills the badges of the subchapters the progress record holds as completed.
  void SetCompletedSubchaptersBadges();
  // Recomputes completion, the chapter badge and the button's tint.
  void SetMainBadge();
  // True when every badge of the row is filled (true for an empty row).
  [[nodiscard]] bool IsChapterComplete();
  // Gives the completed subchapters' buttons their stored scores and their
  // completed look.
  void SetSubchapterAsCompleted(const std::vector<SaveGameProgress::ChapterProgress>& savedChapters,
                                const std::vector<SubChapterButton*>& chapterBadges);
  // Fills the first badge that is not yet filled (scene binding).
  void AddBadge();
  static void Describe(TypeBuilder& t);

 private:
  void TakeReferences();
  // Position of the chapter's entry in the progress record, or -1.
  int FindChapterProgress();
  [[nodiscard]] float ChapterAverage(bool& hasTotal);

  Ref<ChapterBadge> chapterBadge;  // configured: the template badge
  int distanceBetweenBadges = 5;
  bool arrangeInLayout = true;
  std::string chapterName;
  int chapterIndex = -1;
  float chapterAvarge = 0;
  int noOfSubchapters = 0;
  int chapterIndexInGameProgressList = -1;
  Vec2 initialRectanglePosition;
  Vec2 initialRectangleSize;
  Ref<MainSetter> mainSetter;
  Ref<ChapterButton> chapterButton;
  Ref<SaveGameProgress> gameProgress;
  Ref<UIActivator> uiActivator;
  Ref<MainChapterBadge> mainChapterBadge;
  bool chapterFound = false;
};

}  // namespace cp
