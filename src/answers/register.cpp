#include "answers/register.h"

#include "answers/case_kinds.h"
#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/group_panel.h"
#include "platform/process_values.h"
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

  ProcessValues& values = ProcessWideValues();
  // The learner's group name lives for the run and is never stored.
  values.Add("GroupPanel.GroupName", ValueLifetime::Run, GroupPanel::GroupName,
             std::optional<std::string>());
  // 0 outside the numbering step of a subchapter.
  values.Add("FreeTextSetter.idForDatabase", ValueLifetime::Scene, FreeTextSetter::idForDatabase,
             0);
  values.Add("FiveStarsSetter.idForDatabase", ValueLifetime::Scene, FiveStarsSetter::idForDatabase,
             0);
}

}  // namespace cp
