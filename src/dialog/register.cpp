/*
 * Makes the dialog and picture panel classes known to the reflection registry, then adds their
 * case kinds and the static values that have a set lifetime.
 */
#include "dialog/register.h"

#include "dialog/case_kinds.h"
#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "dialog/translation_panel.h"
#include "platform/process_values.h"
#include "platform/reflection.h"

namespace cp {

void RegisterDialogComponents() {
  auto& r = Registry();
  // One class stands for the whole set: if it is already registered, a repeated call returns
  // before adding anything twice.
  if (r.Find("DessinPanel")) return;
  r.Add<DessinPanel>();
  r.Add<DessinPanelBis>();
  r.Add<DessinPanelV2>();
  r.Add<TitlePanel>();
  r.Add<ExpertPanel>();
  r.Add<DessinPanelSetter>();
  r.Add<DessinPanelSetterBis>();
  r.Add<DessinPanelV2Setter>();
  r.Add<TitleSetter>();
  r.Add<InfoPanelSubContent>();
  r.Add<InfoPanelSetter>();
  r.Add<InfoPanel>();
  r.Add<SubContentPanelButton>();
  r.Add<ExpertButton>();
  r.Add<DialogBubbleSetter>();
  r.Add<DialogTranslationSetter>();
  r.Add<DialogPanel>();
  r.Add<DialogPanelSetter>();
  r.Add<ChangeCharactersPose>();
  r.Add<EnableBubbles>();
  r.Add<DisableDialogBubbles>();
  r.Add<PreviousBubbleButton>();
  r.Add<SetBubbleSize>();
  r.Add<DialogPanelBubble>();
  r.Add<TutorialIntroTextSetter>();
  r.Add<TranslationPanel>();
  r.Add<TranslationButton>();
  RegisterDialogCaseKinds();

  // Each entry pairs a static member with a lifetime and a plain value: false for the flag, an
  // empty reference for the activator.
  ProcessValues& values = ProcessWideValues();
  values.Add("DisableDialogBubbles.bubbleDisabled", ValueLifetime::Run,
             DisableDialogBubbles::bubbleDisabled, false);
  values.Add("DialogPanelBubble.uiActivator", ValueLifetime::Scene, DialogPanelBubble::uiActivator,
             Ref<UIActivator>());
}

}  // namespace cp
