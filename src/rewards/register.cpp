/*
 * Puts the eight badge and trophy component types into the shared registry in one guarded step.
 */
#include "rewards/register.h"

#include "platform/reflection.h"
#include "rewards/chapter_badge_setter.h"
#include "rewards/trophy_panel.h"

namespace cp {

void RegisterRewardsComponents() {
  ComponentRegistry& r = Registry();
  // ChapterBadgeSetter stands for the whole set: once it is found, a repeated call adds nothing.
  if (r.Find("ChapterBadgeSetter")) return;
  r.Add<ChapterBadge>();
  r.Add<MainChapterBadge>();
  r.Add<SubChapterBadge>();
  r.Add<BadgeLayoutComponent>();
  r.Add<ChapterBadgeSetter>();
  r.Add<TrophyComponent>();
  r.Add<TrophyContainer>();
  r.Add<TrophyPanel>();
}

}  // namespace cp
