/*
 * Gives the dialog classes their reflection descriptions and lets a dialog case switch on the
 * registry's shared dialog panel, which is skipped quietly when registry or panel is absent.
 */
#include "dialog/dialog_stubs.h"

#include "flow/ui_activator.h"

namespace cp {

void DialogBubbleSetter::Describe(TypeBuilder& t) {
  t.Field("characterType", &DialogBubbleSetter::characterType);
}

void DialogPanel::Describe(TypeBuilder&) {}

void DialogPanelSetter::SetContent() {
  UIActivator* registry = UIActivator::Instance();
  if (registry && registry->dialogPanel) registry->dialogPanel->gameObject()->SetActive(true);
}

void DialogPanelSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void TutorialIntroTextSetter::Describe(TypeBuilder&) {}

}  // namespace cp
