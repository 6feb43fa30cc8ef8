#include "rewards/register.h"

#include "platform/reflection.h"
#include "rewards/chapter_badge_setter.h"
#include "rewards/trophy_panel.h"

namespace cp {

void RegisterRewardsComponents() {
  ComponentRegistry& r = Registry();
  if (r.Find("ChapterBadgeSetter")) return;
  r.Add<ChapterBadge>("ChapterBadge");
  r.Add<MainChapterBadge>("MainChapterBadge");
  r.Add<SubChapterBadge>("SubChapterBadge");
  r.Add<BadgeLayoutComponent>("BadgeLayoutComponent");
  r.Add<ChapterBadgeSetter>("ChapterBadgeSetter");
  r.Add<TrophyComponent>("TrophyComponent");
  r.Add<TrophyContainer>("TrophyContainer");
  r.Add<TrophyPanel>("TrophyPanel");
}

}  // namespace cp
