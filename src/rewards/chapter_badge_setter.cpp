/*
 * Draws a chapter's row of subchapter badges and its main badge from the saved progress.
 * SetBadges() makes the full pass: it copies a template badge for each subchapter, fills the
 * copies whose saved entry is completed, arranges the row and then settles the main badge. The
 * order matters, because the main badge is judged by the IsCompleted flags on the copies, while
 * its level comes from the saved scores. The level chosen for a chapter or subchapter is also kept
 * as an index in GameData.
 */
#include "rewards/chapter_badge_setter.h"

#include <optional>

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"

namespace cp {

namespace {
// The image on a badge's own object, looked up the first time it is needed.
Image* OwnImage(Component& c, Ref<Image>& cached) {
  // A failed search leaves the cache empty and is repeated on the next call; the null it returns
  // is ignored by Show().
  if (!cached) cached = c.GetComponent<Image>();
  return cached.get();
}

void Show(Image* image, const Picture& picture) {
  if (image) image->picture = picture;
}
}  // namespace

// --- ChapterBadge

void ChapterBadge::Describe(TypeBuilder& t) {
  t.Field("emptyBadge", &ChapterBadge::emptyBadge);
  t.Field("filledBadge", &ChapterBadge::filledBadge);
  t.Field("customBadge", &ChapterBadge::customBadge);
  t.Field("corespondentChapterName", &ChapterBadge::corespondentChapterName);
  t.Field("IsCompleted", &ChapterBadge::IsCompleted);
  t.Field("BadgeIndex", &ChapterBadge::BadgeIndex);
  t.Method("SetEmptyBadge", &ChapterBadge::SetEmptyBadge);
  t.Method("SetFullBadge", &ChapterBadge::SetFullBadge);
}

Image* ChapterBadge::BadgeImage() {
  return OwnImage(*this, badge);
}

void ChapterBadge::SetEmptyBadge() {
  Show(BadgeImage(), emptyBadge);
}

// A custom picture takes precedence over the general filled one. IsCompleted is what
// IsChapterComplete() and AddBadge() go by; SetEmptyBadge() changes the picture only and leaves
// the flag as it is.
void ChapterBadge::SetFullBadge() {
  Show(BadgeImage(), customBadge.empty() ? filledBadge : customBadge);
  IsCompleted = true;
}

// --- levels

void BadgeSettings::Describe(TypeBuilder& t) {
  t.Field("badgeImage", &BadgeSettings::badgeImage);
  t.Field("minPercentage", &BadgeSettings::minPercentage);
  t.Field("maxPercentage", &BadgeSettings::maxPercentage);
}

void LevelBadge::Describe(TypeBuilder& t) {
  t.Field("emptyBadge", &LevelBadge::emptyBadge);
  t.Field("completedBadges", &LevelBadge::completedBadges);
  t.Method("SetEmptyBadge", &LevelBadge::SetEmptyBadge);
}

Image* LevelBadge::BadgeImage() {
  return OwnImage(*this, badge);
}

void LevelBadge::SetEmptyBadge() {
  Show(BadgeImage(), emptyBadge);
}

// The index is not checked here and must lie within completedBadges; the two choosers below take
// it from that list's own positions.
void LevelBadge::ShowLevel(size_t index) {
  Show(BadgeImage(), completedBadges[index].badgeImage);
}

void MainChapterBadge::Describe(TypeBuilder& t) {
  t.Base<LevelBadge>();
}

// An incomplete chapter or an empty level list leaves both the picture and the stored index
// unchanged, so the caller shows the empty badge itself.
void MainChapterBadge::SetCompletedBadge(bool isCompleted, float chapterAvarage) {
  if (!isCompleted || completedBadges.empty()) return;
  std::optional<size_t> chosen;
  for (size_t i = 0; i < completedBadges.size(); ++i) {
    const BadgeSettings& level = completedBadges[i];
    // The lower bound is excluded and the upper included: with levels 0 to 50 and 50 to 100, an
    // average of 50 takes the first and 50.5 the second. The loop runs on after a match, so the
    // last of several overlapping levels wins.
    if (level.minPercentage < chapterAvarage && chapterAvarage <= level.maxPercentage) chosen = i;
  }
  // An average on no level's range (0 when every answer was wrong, as the
  // lowest bound is excluded) takes the nearest level: the highest one above
  // them all, the lowest one otherwise; never the level of the chapter before.
  if (!chosen) {
    // The strict comparisons below keep the earlier level when two share the same bound.
    size_t lowest = 0, highest = 0;
    for (size_t i = 1; i < completedBadges.size(); ++i) {
      if (completedBadges[i].minPercentage < completedBadges[lowest].minPercentage) lowest = i;
      if (completedBadges[i].maxPercentage > completedBadges[highest].maxPercentage) highest = i;
    }
    chosen = chapterAvarage > completedBadges[highest].maxPercentage ? highest : lowest;
  }
  ShowLevel(*chosen);
  GameData::Instance()->ChapterBadgeIndex = static_cast<int>(*chosen);
}

void SubChapterBadge::Describe(TypeBuilder& t) {
  t.Base<LevelBadge>();
}

// Returns the first level whose range holds the percentage, with both bounds included, so a shared
// bound goes to the earlier level, or -1 when none fits. MainChapterBadge differs on both points.
int SubChapterBadge::LevelFor(int playedScore, int totalScore) const {
  // Integer division drops the fraction before the ranges are tested: 2 of 3 points gives 66. A
  // total of 0 counts as 0 percent and avoids the division.
  const int percentage = totalScore > 0 ? playedScore * 100 / totalScore : 0;
  for (size_t i = 0; i < completedBadges.size(); ++i) {
    const BadgeSettings& level = completedBadges[i];
    if (level.minPercentage <= static_cast<float>(percentage) &&
        static_cast<float>(percentage) <= level.maxPercentage)
      return static_cast<int>(i);
  }
  return -1;
}

void SubChapterBadge::SetCompletedBadges(int playedScore, int totalScore) {
  const int level = LevelFor(playedScore, totalScore);
  // A percentage outside the levels keeps the picture and the index in GameData as they were.
  if (level < 0) return;
  ShowLevel(static_cast<size_t>(level));
  GameData::Instance()->SubChapterBadgeIndex = level;
}

// --- BadgeLayoutComponent

void BadgeLayoutComponent::Describe(TypeBuilder& t) {
  t.Field("distanceBetweenBadges", &BadgeLayoutComponent::distanceBetweenBadges);
  t.Method("SetBadgesInLayout", &BadgeLayoutComponent::SetBadgesInLayout);
}

// Takes its own copy of the setter's badge list, so it has to run after the badges have been
// created. With fewer than two badges the spacing stays as authored.
void BadgeLayoutComponent::SetBadgesInLayout() {
  currentLayout = GetComponent<HorizontalLayoutGroup>();
  badgeSetter = gameObject()->GetComponentInParent<ChapterBadgeSetter>(IncludeInactive::Yes);
  if (badgeSetter) chapterBadges = badgeSetter->ChapterBadges;
  initialLayoutSize = gameObject()->Size();
  if (chapterBadges.size() < 2 || !currentLayout) return;
  const ChapterBadge* last = chapterBadges.back().get();
  const float w = last ? last->gameObject()->Size().x : 0;
  const float n = static_cast<float>(chapterBadges.size());
  // The last badge's width stands for all of them: 3 badges of width 40, a distance of 10 and a
  // layout 100 wide give 120 + 10 - 100 = 30.
  currentLayout->spacing = n * w + static_cast<float>(distanceBetweenBadges) - initialLayoutSize.x;
}

// --- ChapterBadgeSetter

void ChapterBadgeSetter::Describe(TypeBuilder& t) {
  t.Field("chapterBadge", &ChapterBadgeSetter::chapterBadge);
  t.Field("mainBadge", &ChapterBadgeSetter::mainBadge);
  t.Field("badgeLayout", &ChapterBadgeSetter::badgeLayout);
  t.Field("distanceBetweenBadges", &ChapterBadgeSetter::distanceBetweenBadges);
  t.Field("arrangeInLayout", &ChapterBadgeSetter::arrangeInLayout);
  t.Field("completedColor", &ChapterBadgeSetter::completedColor);
  t.Field("chapterComplete", &ChapterBadgeSetter::chapterComplete);
  t.Method("SetBadges", &ChapterBadgeSetter::SetBadges);
  t.Method("SetCompletedSubchaptersBadges", &ChapterBadgeSetter::SetCompletedSubchaptersBadges);
  t.Method("SetMainBadge", &ChapterBadgeSetter::SetMainBadge);
  t.Method("AddBadge", &ChapterBadgeSetter::AddBadge);
}

// Looks up only what is still empty, so each entry point can call it again, and a reference that
// was not available before gets another try.
void ChapterBadgeSetter::TakeReferences() {
  GOManager* locator = GOManager::Instance();
  if (!mainSetter) mainSetter = locator->GetMainSetter();
  if (!chapterButton) chapterButton = GetComponent<ChapterButton>();
  if (!gameProgress) gameProgress = locator->GetSaveGameProgress();
  if (!uiActivator) uiActivator = locator->GetUiActivator();
}

void ChapterBadgeSetter::SetBadges() {
  if (chapterBadge) {
    // The template's place and size are the starting point for the row when the copies are
    // positioned one by one.
    initialRectanglePosition = chapterBadge->gameObject()->rect.anchoredPosition;
    initialRectangleSize = chapterBadge->gameObject()->Size();
  }
  TakeReferences();
  if (!badgeLayout)
    if (auto* layout =
            gameObject()->GetComponentInChildren<HorizontalLayoutGroup>(IncludeInactive::Yes))
      badgeLayout = layout->gameObject();

  // Without a chapter button the first chapter is assumed; a chapter that cannot be found counts
  // as having no subchapters, and no badges are made.
  const int index = chapterButton ? chapterButton->ChapterIndex : 0;
  ChapterSetter* chapter = mainSetter ? mainSetter->ChapterAt(index) : nullptr;
  noOfSubchapters = chapter ? static_cast<int>(chapter->subChapters.size()) : 0;
  if (chapterButton) chapterButton->NoOfSubchapters = noOfSubchapters;

  if (noOfSubchapters > 0 && chapterBadge) {
    // Falls back to this object when a layout is wanted but none was found.
    GameObject* holder = arrangeInLayout && badgeLayout ? badgeLayout.get() : gameObject();
    Text* label = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
    for (int i = 0; i < noOfSubchapters; ++i) {
      SubChapterSetter* sub = chapter->SubChapterAt(i);
      GameObject* copy = gameObject()->scene()->Instantiate(*chapterBadge->gameObject(), holder);
      auto* badge = copy->GetComponent<ChapterBadge>();
      const std::string name = sub ? sub->subChapterName : std::string();
      copy->name = name;
      badge->SetCorespondentChapterName(name);
      badge->customBadge = sub ? sub->customBadge : Picture{};
      chapterName = label ? label->text : std::string();
      // FindChapterProgress() searches by this index, so it has to be set before the completed
      // badges are filled in after the loop.
      chapterIndex = index;
      badge->SetEmptyBadge();
      ChapterBadges.emplace_back(badge);
      if (i == 0) {
        copy->rect.anchoredPosition = initialRectanglePosition;
      } else {
        // The new badge is already in the list, so its predecessor is the second from the end.
        // With a start at 0, a width of 50 and a distance of 10, the badges stand at 0, 60 and
        // 120.
        const Vec2 previous =
            ChapterBadges[ChapterBadges.size() - 2]->gameObject()->rect.anchoredPosition;
        copy->rect.anchoredPosition = {
            previous.x + initialRectangleSize.x + static_cast<float>(distanceBetweenBadges),
            previous.y};
      }
      // Saved entries are matched to badges by this number, which is the subchapter's position in
      // the chapter.
      badge->BadgeIndex = i;
    }
    SetCompletedSubchaptersBadges();
  }
  // The template is hidden only after the copies and their positions have been taken from it.
  if (chapterBadge) chapterBadge->gameObject()->SetActive(false);
  if (badgeLayout) {
    if (arrangeInLayout) {
      if (auto* layout = badgeLayout->GetComponent<BadgeLayoutComponent>())
        layout->SetBadgesInLayout();
    } else {
      badgeLayout->SetActive(false);
    }
  }
  // Comes last, as it needs the completion flags set on the badges above.
  SetMainBadge();
}

// Returns the position in the saved list, which can differ from the chapter's index: with saved
// indices 2 and 0, chapter 0 is at position 1. The result is -1 without saved progress or a
// matching entry, and callers must test for that before indexing.
int ChapterBadgeSetter::FindChapterProgress() {
  TakeReferences();
  // Reset first, so that a failed search does not leave the position of an earlier one.
  chapterIndexInGameProgressList = -1;
  if (!gameProgress) return -1;
  const auto& chapters = gameProgress->chapters;
  for (size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i].index == chapterIndex) {
      chapterIndexInGameProgressList = static_cast<int>(i);
      chapterFound = true;
      break;
    }
  return chapterIndexInGameProgressList;
}

// Only fills badges and does not empty any, so an entry that is not completed leaves its badge as
// it is.
void ChapterBadgeSetter::SetCompletedSubchaptersBadges() {
  const int position = FindChapterProgress();
  if (position < 0) return;
  for (const auto& entry : gameProgress->chapters[static_cast<size_t>(position)].subChapters)
    for (const auto& badge : ChapterBadges)
      if (badge && badge->BadgeIndex == entry.index && entry.completed) badge->SetFullBadge();
}

// Empty references are skipped, and a list without badges yields true.
bool ChapterBadgeSetter::IsChapterComplete() {
  for (const auto& badge : ChapterBadges)
    if (badge && !badge->IsCompleted) return false;
  return true;
}

// The position is found in this setter's own gameProgress and then used on savedChapters, so both
// lists must hold the chapters in the same order. The range check covers a shorter list.
void ChapterBadgeSetter::SetSubchapterAsCompleted(
    const std::vector<SaveGameProgress::ChapterProgress>& savedChapters,
    const std::vector<SubChapterButton*>& chapterBadges) {
  const int position = FindChapterProgress();
  if (position < 0 || position >= static_cast<int>(savedChapters.size())) return;
  for (const auto& entry : savedChapters[static_cast<size_t>(position)].subChapters)
    for (SubChapterButton* button : chapterBadges)
      if (button && button->SubChapterIndex == entry.index && entry.completed) {
        button->SetSubChapterData(entry.totalScore, entry.playedScore, entry.completed);
        button->SetSubChapterAsComplete();
      }
}

// Weighs subchapters by their points: 3 of 10 and 20 of 20 give 23 * 100 / 30, about 76.7, not the
// 65 of averaging the two percentages. Every saved entry of the chapter counts, completed or not.
float ChapterBadgeSetter::ChapterAverage(bool& hasTotal) {
  hasTotal = false;
  const int position = FindChapterProgress();
  if (position < 0) return 0;
  float played = 0, total = 0;
  for (const auto& entry : gameProgress->chapters[static_cast<size_t>(position)].subChapters) {
    played += static_cast<float>(entry.playedScore);
    total += static_cast<float>(entry.totalScore);
  }
  // Without a total there is no average and so no level.
  hasTotal = total != 0;
  return hasTotal ? played * 100 / total : 0;
}

// Recomputes completion from the badge flags on each call and passes it to the chapter button,
// then sets badge and tint to match.
void ChapterBadgeSetter::SetMainBadge() {
  TakeReferences();
  chapterComplete = IsChapterComplete();
  if (chapterButton) chapterButton->IsCompleted = chapterComplete;
  if (!mainChapterBadge)
    mainChapterBadge = gameObject()->GetComponentInChildren<MainChapterBadge>(IncludeInactive::Yes);
  Image* tint = GetComponent<Image>();
  if (chapterComplete) {
    bool hasTotal = false;
    const float average = ChapterAverage(hasTotal);
    // Without a total, the average stored earlier is kept.
    if (hasTotal) chapterAvarge = average;
    // A chapter without points to earn (reading cases only) takes its lowest level.
    if (mainChapterBadge) mainChapterBadge->SetCompletedBadge(true, hasTotal ? average : 0);
    if (tint) tint->color = completedColor;
  } else {
    if (mainChapterBadge) mainChapterBadge->SetEmptyBadge();
    // White is set explicitly, so a completed colour from an earlier call does not remain.
    if (tint) tint->color = Color{1, 1, 1, 1};
  }
}

// Fills the first badge that is not yet completed and stops, so repeated calls work through the
// row in order and then do nothing. The saved progress and the main badge are not updated here.
void ChapterBadgeSetter::AddBadge() {
  Log::Info("add badge");
  for (const auto& badge : ChapterBadges)
    if (badge && !badge->IsCompleted) {
      Log::Info("add badge: " + badge->corespondentChapterName);
      badge->SetFullBadge();
      return;
    }
}

}  // namespace cp
