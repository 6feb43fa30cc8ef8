#include <string>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/register.h"
#include "platform/log.h"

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
}

}  // namespace cp
