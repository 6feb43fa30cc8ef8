#include "answers/register.h"

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/group_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAnswersComponents() {
  ComponentRegistry& r = Registry();
  r.Add<FreeTextSetter>("FreeTextSetter");
  r.Add<FreeTextPanel>("FreeTextPanel");
  r.Add<FreeTextValiderButton>("FreeTextValiderButton");
  r.Add<FiveStarsSetter>("FiveStarsSetter");
  r.Add<FiveStarsPanel>("FiveStarsPanel");
  r.Add<StarComponent>("StarComponent");
  r.Add<ValiderButtonFiveStars>("ValiderButtonFiveStars");
  r.Add<ResetStarsButton>("ResetStarsButton");
  r.Add<GroupPanel>("GroupPanel");
  r.Add<GroupValiderButton>("GroupValiderButton");
}

}  // namespace cp
