/*
 * Asks for the group name and keeps it in a static, where the answer panels read it for their
 * records. It also holds the placeholder helper shared with the free-text panel.
 */
#include "answers/group_panel.h"

#include "platform/ui/elements.h"

namespace cp {

void FollowFocus(InputField* field, const std::string& original) {
  if (!field || !field->placeholder) return;
  // Written on every call, so `original` must have been read from the placeholder beforehand.
  field->placeholder->text = field->IsFocused() ? std::string() : original;
}

void GroupPanel::OnStart() {
  if (groupInput && groupInput->placeholder) originalInputText = groupInput->placeholder->text;
}

void GroupPanel::OnUpdate() {
  FollowFocus(groupInput.get(), originalInputText);
}

void GroupPanel::OnClick() {
  // An empty name leaves the panel open and any earlier GroupName unchanged.
  if (!groupInput || groupInput->text.empty()) return;
  GroupName = groupInput->text;
  gameObject()->SetActive(false);
  if (panelToActivate) panelToActivate->SetActive(true);
}

void GroupPanel::Describe(TypeBuilder& t) {
  t.Field("groupInput", &GroupPanel::groupInput);
  t.Field("warningText", &GroupPanel::warningText);
  t.Field("panelToActivate", &GroupPanel::panelToActivate);
  t.Method("OnClick", &GroupPanel::OnClick);
}

void GroupValiderButton::OnClick() {
  parentPanel = Ref<GroupPanel>(gameObject()->GetComponentInParent<GroupPanel>());
}

void GroupValiderButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &GroupValiderButton::OnClick);
}

}  // namespace cp
