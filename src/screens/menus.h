// The menus: the main menu and its controls, the home control, the row of
// navigation buttons, the sliding side menu, and the older main menu that
// changed scene behind a screen fade.
//
// Index:
//   MainMenuPanel                 the main menu (play, rules, trophies)
//   MainMenuButton, JouerButton, ReglesButton, TropheesButton
//                                 controls that switch the objects of their
//                                 ActivateDeactivateManager
//   HomeButton                    back to the home screen from anywhere
//   ButtonsPanel                  the forward/back control bar, tappable as a whole
//   SlidingMainMenuPanel          the side menu's open and closed states
//   SlidingMainMenuButton         the side menu control
//   MainMenuButton_deprecated, MainMenuPanel_deprecated, Fade
//                                 the older main menu and its screen fade
//   NexButton_TutorialContentPanel  bound controls without effect
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class Animator;
class Button;
class DialogPanel;
class TranslationPanel;
class PreviousBubbleButton;
class UIActivator;

// Runs ActivateObjects and then DeactivateObjects of the ActivateDeactivateManager
// on the control's object; nothing without one.
class MenuControl : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);
};

class MainMenuButton : public MenuControl {
 public:
  static void Describe(TypeBuilder& t);
};
class JouerButton : public MenuControl {
 public:
  static void Describe(TypeBuilder& t);
};
class ReglesButton : public MenuControl {
 public:
  static void Describe(TypeBuilder& t);
};
class TropheesButton : public MenuControl {
 public:
  static void Describe(TypeBuilder& t);
};

class MainMenuPanel : public Component {
 public:
  static void Describe(TypeBuilder& t);

 private:
  Ref<JouerButton> jouerButton;
  Ref<ReglesButton> reglesButton;
  Ref<TropheesButton> tropheesButton;
};

class HomeButton : public Component {
 public:
  void OnCreate() override;
  // Switches the case panels off and the home screen on.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
};

// The forward/back control bar of the case panels.
class ButtonsPanel : public Component {
 public:
  std::vector<Ref<Button>> buttons;  // every button beneath, collected when the panel starts

  void OnStart() override;
  void SetInteractable(bool interactable);
  static void Describe(TypeBuilder& t);
};

class SlidingMainMenuPanel : public Component {
 public:
  // Whether the side menu is open.
  static inline bool IsOpened = false;

  void OnStart() override;
  // Opens the closed menu and closes the open one (no effect while the
  // animation controller shows no clip).
  void StartSlide();
  void SlideMenu();
  static void Describe(TypeBuilder& t);

 private:
  Animator* Controller();
  Ref<Animator> animator;
};

class SlidingMainMenuButton : public Component {
 public:
  void OnCreate() override;
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
  Ref<DialogPanel> dialogPanel;
  Ref<TranslationPanel> translationPanel;          // the dialog panel's
  Ref<PreviousBubbleButton> previousBubbleButton;  // on the dialog panel's back control
};

class MainMenuButton_deprecated : public Component {
 public:
  void OnClickSwitch();
  void OnClickIsActive();
  static void Describe(TypeBuilder& t);

 private:
  bool isEnabled = false;
  Ref<GameObject> menuPanel;
};

class MainMenuPanel_deprecated : public Component {
 public:
  MainMenuPanel_deprecated();
  ~MainMenuPanel_deprecated() override;
  // The menu created last.
  static MainMenuPanel_deprecated* Instance();
  static inline Ref<MainMenuPanel_deprecated> instance;
  static inline bool continueGame = false;
  static inline bool newGame = false;

  void OnStart() override;
  // Arranges the buttons for a saved game ("CASE_SAVED") or a new one.
  void OnEnable() override;
  void ContinueGame();
  void NewGame();
  void SetIsFirstClick(bool value);
  static void Describe(TypeBuilder& t);

 private:
  Task ChangeScene();

  Ref<GameObject> newGameButtonV1, newGameButtonV2;
  Ref<GameObject> simpleContinueButtonV1, simpleContinueButtonV2;
  Ref<GameObject> situationsButtonV1, situationsButtonV2;
  Ref<GameObject> loadGameButton, quitGameButton;
  bool isClicked = false;
};

// The screen fade of the older main menu (on the object named "Canvas").
class Fade : public Component {
 public:
  Picture fadeTexture;  // drawn over the whole screen
  float fadeSpeed = 0.8f;
  int drawDepth = -10000;
  float alpha = 1;
  int fadeDirection = -1;  // -1: the cover disappears, 1: it becomes opaque

  void OnStart() override;
  void OnUpdate() override;
  // Sets the direction and returns fadeSpeed (which the old menu waits, in seconds).
  float BeginFade(int direction);
  static void Describe(TypeBuilder& t);
};

class NexButton_TutorialContentPanel : public Component {
 public:
  void OnCreate() override;
  void ContentPanelForward() {}
  void ContentPanelBackward() {}
  void DessinPanelBackwards() {}
  void QuizButtonOnClick() {}
  static void Describe(TypeBuilder& t);

 private:
  Ref<GameObject> contentPanel;
  Ref<UIActivator> uiActivator;
};

}  // namespace cp
