#include "tutorial/set_tutorial_content.h"

#include "flow/content_tree.h"

namespace cp {

namespace {
Ref<SetTutorialContent>& Current() {
  static Ref<SetTutorialContent> current;
  return current;
}
}  // namespace

void SetTutorialCaseContent::Describe(TypeBuilder& t) {
  t.Field("caseName", &SetTutorialCaseContent::caseName);
  t.Field("caseSetter", &SetTutorialCaseContent::caseSetter);
}

SetTutorialContent::SetTutorialContent() {
  Current() = this;
}

SetTutorialContent::~SetTutorialContent() = default;

SetTutorialContent* SetTutorialContent::Instance() {
  return Current().get();
}

void SetTutorialContent::Describe(TypeBuilder& t) {
  t.Field("cases", &SetTutorialContent::cases);
}

}  // namespace cp
