#include "rewards/chapter_badge_setter.h"
#include "rewards/register.h"
#include "rewards/trophy_panel.h"

namespace cp {

bool ChapterBadgeSetter::IsChapterComplete() {
  return chapterComplete;
}

// FIXME: choosing the chapter badge level comes with the badges issue.
void ChapterBadgeSetter::SetMainBadge() {}

// FIXME: filling the subchapter badges comes with the badges issue.
void ChapterBadgeSetter::SetCompletedSubchaptersBadges() {}

void ChapterBadgeSetter::Describe(TypeBuilder& t) {
  t.Method("SetMainBadge", &ChapterBadgeSetter::SetMainBadge);
  t.Method("SetCompletedSubchaptersBadges", &ChapterBadgeSetter::SetCompletedSubchaptersBadges);
}

void TrophyPanel::Describe(TypeBuilder&) {}

void RegisterRewardsComponents() {
  ComponentRegistry& r = Registry();
  r.Add<ChapterBadgeSetter>();
  r.Add<TrophyPanel>();
}

}  // namespace cp
