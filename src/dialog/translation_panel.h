// The dialog's translation panel: the second-language line of the bubble on
// show, opened and closed by the learner, minimised while the side menu is open
// and maximised while it is closed.
//
// Index:
//   TranslationPanel    the panel on the dialog panel; follows the side menu
//   TranslationButton   opens and closes it
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Animator;
class Text;
class MainSetter;
class UIActivator;
class DialogPanel;

class TranslationPanel : public Component {
 public:
  bool enableAnimation = false;  // configured: the panel follows the side menu
  bool isEnabled = false;        // the learner has opened the panel

  // Rests minimised while the side menu is open, maximised otherwise.
  void OnEnable() override;
  // One slide of the side menu.
  void StartSlide();
  // Fills the panel from the current case's bubble on show.
  void SetTranslationText();
  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;
  Ref<Text> translationText;
  Ref<Animator> animator;
};

class TranslationButton : public Component {
 public:
  void OnCreate() override;
  // Does nothing while no dialog is shown.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  void TakeReferences();
  Ref<UIActivator> uiActivator;
  Ref<DialogPanel> dialogPanel;
  Ref<TranslationPanel> translationPanel;
};

}  // namespace cp
