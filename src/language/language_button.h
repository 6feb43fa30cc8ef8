// Language selection: one button per course language, and the control that
// leads back to the choice later.
//
// Index:
//   LanguageButton        makes its language's content tree current and starts the course
//   ChangeLanguageButton  shows the fade cover so the scene can start again at the choice
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class GameManager;
class MainSetter;
class UIActivator;
class UIView;
class Text;
class ChangeLanguageButton;

class LanguageButton : public Component {
 public:
  std::string languageAlias;       // becomes GameManager::multiLanguageAlias
  bool isArabic = false;           // copied to GameManager::IsArabic
  std::string changeLanguageText;  // label of the language-change control once chosen
  // "rtl": the screens read right to left (mirrored) even when the language
  // is not Arabic; an Arabic language reads right to left in any case.
  std::string direction;
  // The digits the screens show: "arabic-indic" or "latin"; empty: the
  // language's own (Arabic-Indic for Arabic, Latin otherwise).
  std::string digits;
  // The espeak-ng voice its texts are read aloud with; empty: the alias's.
  std::string voice;
  Ref<GameManager> gameManager;
  Ref<MainSetter> newMainSetter;  // root of this language's content tree

  // Bound to the language button.
  void OnClick();

  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uIActivator;                    // looked up on the first tap
  Ref<ChangeLanguageButton> changeLanguageButton;  // the registry's, looked up on the first tap
};

class ChangeLanguageButton : public Component {
 public:
  Ref<Text> changeLanguageText;  // the control's label

  void SetChangeLanguageText(std::string text);
  // Bound to the control: covers the screen with the fade panel.
  void OnClick();
  // Activate the view's object and show it / hide it, with its animation.
  void Show();
  void Hide();

  static void Describe(TypeBuilder& t);

 private:
  UIView* View();
  Ref<UIActivator> uiActivator;
  Ref<UIView> uiView;
};

}  // namespace cp
