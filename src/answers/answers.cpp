/*
 * Registers the setter and panel types of the two open-answer cases, pairs each setter with its
 * panel as a case kind, and adds the setters' static database ids to the process-wide values. Both
 * setters describe their server id through the same template helper, on top of the fields of
 * ContentSetter.
 */
#include <string>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/register.h"
#include "loader/case_kind.h"
#include "platform/log.h"
#include "platform/process_values.h"

namespace cp {

void FreeTextSetter::SetContent() {
  LogNotPlayableYet();
}

void FreeTextSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeServerId<FreeTextSetter>(t);
}

void FreeTextPanel::Describe(TypeBuilder&) {}

void FiveStarsSetter::SetContent() {
  LogNotPlayableYet();
}

void FiveStarsSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeServerId<FiveStarsSetter>(t);
}

void FiveStarsPanel::Describe(TypeBuilder&) {}

void RegisterAnswersComponents() {
  ComponentRegistry& r = Registry();
  r.Add<FreeTextSetter>();
  r.Add<FreeTextPanel>();
  r.Add<FiveStarsSetter>();
  r.Add<FiveStarsPanel>();

  // Both panels show the background their case gives them; the free-text
  // panel switches itself off once it has sent its answer.
  CaseKindRegistry& kinds = CaseKinds();
  // The template arguments tie a setter type to the panel type that shows it, and registryField
  // names that panel's field in the UI registry.
  kinds.Add<FreeTextSetter, FreeTextPanel>(
      {.registryField = "freeTextPanel",
       .serverNumbering = ServerQuestionNumbering<FreeTextSetter>(2),
       .resetsBackground = false});
  kinds.Add<FiveStarsSetter, FiveStarsPanel>(
      {.registryField = "fiveStarsPanel",
       .switchedOffAt = 1400,
       .serverNumbering = ServerQuestionNumbering<FiveStarsSetter>(3),
       .resetsBackground = false});

  // 0 outside the numbering step of a subchapter.
  ProcessValues& values = ProcessWideValues();
  // Scene lifetime, with one entry per setter type because each type has its own static counter.
  values.Add("FreeTextSetter.idForDatabase", ValueLifetime::Scene, FreeTextSetter::idForDatabase,
             0);
  values.Add("FiveStarsSetter.idForDatabase", ValueLifetime::Scene, FiveStarsSetter::idForDatabase,
             0);
}

}  // namespace cp
