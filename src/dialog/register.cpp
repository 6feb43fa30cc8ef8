#include "dialog/register.h"

#include "dialog/case_kinds.h"
#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "dialog/translation_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterDialogComponents() {
  auto& r = Registry();
  if (r.Find("DessinPanel")) return;
  r.Add<DessinPanel>("DessinPanel");
  r.Add<DessinPanelBis>("DessinPanelBis");
  r.Add<DessinPanelV2>("DessinPanelV2");
  r.Add<TitlePanel>("TitlePanel");
  r.Add<ExpertPanel>("ExpertPanel");
  r.Add<DessinPanelSetter>("DessinPanelSetter");
  r.Add<DessinPanelSetterBis>("DessinPanelSetterBis");
  r.Add<DessinPanelV2Setter>("DessinPanelV2Setter");
  r.Add<TitleSetter>("TitleSetter");
  r.Add<InfoPanelSubContent>("InfoPanelSubContent");
  r.Add<InfoPanelSetter>("InfoPanelSetter");
  r.Add<InfoPanel>("InfoPanel");
  r.Add<SubContentPanelButton>("SubContentPanelButton");
  r.Add<ExpertButton>("ExpertButton");
  r.Add<DialogBubbleSetter>("DialogBubbleSetter");
  r.Add<DialogTranslationSetter>("DialogTranslationSetter");
  r.Add<DialogPanel>("DialogPanel");
  r.Add<DialogPanelSetter>("DialogPanelSetter");
  r.Add<ChangeCharactersPose>("ChangeCharactersPose");
  r.Add<EnableBubbles>("EnableBubbles");
  r.Add<DisableDialogBubbles>("DisableDialogBubbles");
  r.Add<PreviousBubbleButton>("PreviousBubbleButton");
  r.Add<SetBubbleSize>("SetBubbleSize");
  r.Add<DialogPanelBubble>("DialogPanelBubble");
  r.Add<TutorialIntroTextSetter>("TutorialIntroTextSetter");
  r.Add<TranslationPanel>("TranslationPanel");
  r.Add<TranslationButton>("TranslationButton");
  RegisterDialogCaseKinds();
}

}  // namespace cp
