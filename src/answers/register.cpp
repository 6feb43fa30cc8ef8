#include "answers/register.h"

#include "answers/case_kinds.h"
#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/group_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAnswersComponents() {
  ComponentRegistry& r = Registry();
  r.Add<FreeTextSetter>();
  r.Add<FreeTextPanel>();
  r.Add<FreeTextValiderButton>();
  r.Add<FiveStarsSetter>();
  r.Add<FiveStarsPanel>();
  r.Add<StarComponent>();
  r.Add<ValiderButtonFiveStars>();
  r.Add<ResetStarsButton>();
  r.Add<GroupPanel>();
  r.Add<GroupValiderButton>();
  RegisterAnswersCaseKinds();
}

}  // namespace cp
