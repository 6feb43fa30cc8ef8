/*
 * Runs the menu controls: the main menu buttons, the home control, the control bar, the sliding
 * side menu, an older main menu with its fade, and a tutorial control. Most controls reach their
 * panels through the UIActivator from GOManager, taken at creation and, for the home and side menu
 * controls, looked up again on a click if it was absent. The side menu keeps its state in three
 * animator flags, of which one is set at a time. The older menu records the choice of new or
 * continued game, starts the fade, waits and then reloads the active scene.
 */
#include "screens/menus.h"

#include <algorithm>

#include "dialog/dialog_panel.h"
#include "dialog/translation_panel.h"
#include "flow/go_manager.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/ui/accessibility.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "screens/home_panel.h"

namespace cp {

namespace {
// Lets the callers below pass controls that a scene leaves unconfigured.
void SetOn(const Ref<GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

// --- main menu controls

void MenuControl::Describe(TypeBuilder& t) {
  t.Method("OnClick", &MenuControl::OnClick);
}

// The objects to switch are configured on a manager component beside the control; without that
// component a click does nothing.
void MenuControl::OnClick() {
  if (auto* manager = GetComponent<ActivateDeactivateManager>()) {
    manager->ActivateObjects();
    manager->DeactivateObjects();
  }
}

// This control and the three after it add no binding of their own: OnClick comes from the
// MenuControl base.
void MainMenuButton::Describe(TypeBuilder& t) {
  t.Base<MenuControl>();
}
void JouerButton::Describe(TypeBuilder& t) {
  t.Base<MenuControl>();
}
void ReglesButton::Describe(TypeBuilder& t) {
  t.Base<MenuControl>();
}
void TropheesButton::Describe(TypeBuilder& t) {
  t.Base<MenuControl>();
}

void MainMenuPanel::Describe(TypeBuilder& t) {
  t.Field("jouerButton", &MainMenuPanel::jouerButton);
  t.Field("reglesButton", &MainMenuPanel::reglesButton);
  t.Field("tropheesButton", &MainMenuPanel::tropheesButton);
}

// --- home control

void HomeButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &HomeButton::OnClick);
}

void HomeButton::OnCreate() {
  uiActivator = GOManager::Instance()->GetUiActivator();
}

void HomeButton::OnClick() {
  if (!uiActivator) uiActivator = GOManager::Instance()->GetUiActivator();
  if (!uiActivator) return;
  // The order matters: the home panel is activated after the general disabling, so that it is the
  // one left showing.
  uiActivator->DisableAllPanels();
  if (uiActivator->homePanel) uiActivator->homePanel->gameObject()->SetActive(true);
}

// --- control bar

void ButtonsPanel::Describe(TypeBuilder& t) {
  t.Method("SetInteractable", &ButtonsPanel::SetInteractable);
}

// Gathers the buttons once, hidden ones included. Buttons added beneath the bar later are not in
// the list, and SetInteractable called before this reaches none.
void ButtonsPanel::OnStart() {
  for (Button* button : gameObject()->GetComponentsInChildren<Button>(IncludeInactive::Yes))
    buttons.emplace_back(button);
}

void ButtonsPanel::SetInteractable(bool interactable) {
  for (const auto& button : buttons)
    if (button) button->interactable = interactable;
}

// --- side menu

void SlidingMainMenuPanel::Describe(TypeBuilder& t) {
  t.Method("StartSlide", &SlidingMainMenuPanel::StartSlide);
}

// Fetched on demand because StartSlide may be called before OnStart has run.
Animator* SlidingMainMenuPanel::Controller() {
  if (!animator) animator = GetComponent<Animator>();
  return animator.get();
}

void SlidingMainMenuPanel::OnStart() {
  IsOpened = false;
  if (Animator* a = Controller()) {
    a->SetBool("Default", false);
    a->SetBool("SlideRight", false);
    a->SetBool("SlideLeft", false);
    // All three flags are cleared first, so Default ends up as the single one set. SlideMenu
    // relies on this to tell which state the menu is in.
    a->SetBool("Default", true);
  }
}

void SlidingMainMenuPanel::StartSlide() {
  SlideMenu();
}

// Each call moves the menu one state on: Default to SlideRight (open), SlideRight to SlideLeft
// (closed), SlideLeft back to SlideRight. The first call therefore opens, the second closes, the
// third opens again, and Default is not returned to. IsOpened must change together with the flags.
void SlidingMainMenuPanel::SlideMenu() {
  Animator* a = Controller();
  // With no animator, or no clip playing on layer 0, neither the flags nor IsOpened change, so
  // they stay in step.
  if (!a || a->CurrentClip(0).empty()) return;
  if (a->GetBool("Default")) {
    a->SetBool("Default", false);
    a->SetBool("SlideRight", true);
    IsOpened = true;
  } else if (a->GetBool("SlideRight")) {
    a->SetBool("SlideRight", false);
    a->SetBool("SlideLeft", true);
    IsOpened = false;
  } else if (a->GetBool("SlideLeft")) {
    a->SetBool("SlideRight", true);
    a->SetBool("SlideLeft", false);
    IsOpened = true;
  }
}

void SlidingMainMenuButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &SlidingMainMenuButton::OnClick);
}

// The translation panel and the back control hang off the dialog panel, so each step depends on
// the reference before it.
void SlidingMainMenuButton::OnCreate() {
  uiActivator = GOManager::Instance()->GetUiActivator();
  if (uiActivator) dialogPanel = uiActivator->dialogPanel;
  if (dialogPanel) {
    translationPanel = dialogPanel->translationPanel;
    previousBubbleButton = dialogPanel->previousPanelButton;
  }
}

void SlidingMainMenuButton::OnClick() {
  if (!uiActivator) uiActivator = GOManager::Instance()->GetUiActivator();
  if (uiActivator && uiActivator->slidingMainMenuPanel)
    uiActivator->slidingMainMenuPanel->SlideMenu();
  // The dialog's translation panel and back control move out of the menu's way.
  if (translationPanel && translationPanel->gameObject()->activeInHierarchy() &&
      translationPanel->enableAnimation)
    translationPanel->StartSlide();
  // The back control is taken from the dialog panel again if that panel did not have it at
  // creation.
  if (!previousBubbleButton && dialogPanel) previousBubbleButton = dialogPanel->previousPanelButton;
  if (dialogPanel && dialogPanel->gameObject()->activeInHierarchy() && previousBubbleButton &&
      previousBubbleButton->enableAnimation)
    previousBubbleButton->StartSlide();
}

// --- older main menu

void MainMenuButton_deprecated::Describe(TypeBuilder& t) {
  t.Field("menuPanel", &MainMenuButton_deprecated::menuPanel);
  t.Method("OnClickSwitch", &MainMenuButton_deprecated::OnClickSwitch);
  t.Method("OnClickIsActive", &MainMenuButton_deprecated::OnClickIsActive);
}

// Follows its own flag, whatever the panel's present state is, whereas OnClickIsActive asks the
// panel whether it is showing and flips that.
void MainMenuButton_deprecated::OnClickSwitch() {
  isEnabled = !isEnabled;
  SetOn(menuPanel, isEnabled);
}

void MainMenuButton_deprecated::OnClickIsActive() {
  if (menuPanel) menuPanel->SetActive(!menuPanel->activeInHierarchy());
}

// The panel constructed last becomes the one that Instance returns.
MainMenuPanel_deprecated::MainMenuPanel_deprecated() {
  instance = this;
}

MainMenuPanel_deprecated::~MainMenuPanel_deprecated() = default;

MainMenuPanel_deprecated* MainMenuPanel_deprecated::Instance() {
  return instance.get();
}

void MainMenuPanel_deprecated::Describe(TypeBuilder& t) {
  t.Field("newGameButtonV1", &MainMenuPanel_deprecated::newGameButtonV1);
  t.Field("newGameButtonV2", &MainMenuPanel_deprecated::newGameButtonV2);
  t.Field("simpleContinueButtonV1", &MainMenuPanel_deprecated::simpleContinueButtonV1);
  t.Field("simpleContinueButtonV2", &MainMenuPanel_deprecated::simpleContinueButtonV2);
  t.Field("situationsButtonV1", &MainMenuPanel_deprecated::situationsButtonV1);
  t.Field("situationsButtonV2", &MainMenuPanel_deprecated::situationsButtonV2);
  t.Field("loadGameButton", &MainMenuPanel_deprecated::loadGameButton);
  t.Field("quitGameButton", &MainMenuPanel_deprecated::quitGameButton);
  t.Method("ContinueGame", &MainMenuPanel_deprecated::ContinueGame);
  t.Method("NewGame", &MainMenuPanel_deprecated::NewGame);
  t.Method("SetIsFirstClick", &MainMenuPanel_deprecated::SetIsFirstClick);
}

void MainMenuPanel_deprecated::OnStart() {
  continueGame = false;
  newGame = false;
}

// Chooses between two sets of controls. With a saved case the V1 new game and situations buttons
// show, and the V2 continue button follows isClicked. Without one the V2 buttons show, and
// isClicked swaps the new game button for the V1 continue button. Changing isClicked alone does
// not redraw the menu; the choice is made when the panel is enabled.
void MainMenuPanel_deprecated::OnEnable() {
  if (Prefs().HasKey("CASE_SAVED")) {
    SetOn(newGameButtonV1, true);
    SetOn(simpleContinueButtonV2, isClicked);
    SetOn(simpleContinueButtonV1, false);
    SetOn(situationsButtonV1, true);
    SetOn(newGameButtonV2, false);
    SetOn(situationsButtonV2, false);
    return;
  }
  SetOn(newGameButtonV2, true);
  SetOn(situationsButtonV2, true);
  SetOn(newGameButtonV1, false);
  SetOn(situationsButtonV1, false);
  SetOn(loadGameButton, false);
  SetOn(simpleContinueButtonV2, false);
  if (isClicked) {
    SetOn(simpleContinueButtonV1, true);
    // Turns off the button that was switched on a few steps earlier, so this must stay after the
    // common part.
    SetOn(newGameButtonV2, false);
  } else {
    SetOn(simpleContinueButtonV1, false);
  }
}

// Exactly one of the two flags is true after either choice, and both are set before the coroutine
// starts the scene change.
void MainMenuPanel_deprecated::ContinueGame() {
  continueGame = true;
  newGame = false;
  StartCoroutine(ChangeScene());
}

void MainMenuPanel_deprecated::NewGame() {
  newGame = true;
  continueGame = false;
  StartCoroutine(ChangeScene());
}

void MainMenuPanel_deprecated::SetIsFirstClick(bool value) {
  isClicked = value;
}

Task MainMenuPanel_deprecated::ChangeScene() {
  GameObject* canvas = gameObject()->scene()->Find("Canvas");
  Fade* fade = canvas ? canvas->GetComponent<Fade>() : nullptr;
  // Without a Canvas object or a Fade on it the wait is 0 and the scene is loaded with no fade.
  const float wait = fade ? fade->BeginFade(1) : 0;
  co_await Wait(wait);
  // The player's build holds one scene, which stands for every build index:
  // the old menu's next scene (build index 1) is that scene, loaded again
  // (the player sets the values that point into a scene back when it loads one).
  App::LoadScene(App::ActiveSceneName());
}

void Fade::Describe(TypeBuilder& t) {
  t.Field("fadeTexture", &Fade::fadeTexture);
  t.Field("fadeSpeed", &Fade::fadeSpeed);
  t.Field("drawDepth", &Fade::drawDepth);
}

void Fade::OnStart() {
  // A newly loaded scene fades in from the opaque cover.
  fadeDirection = -1;
}

void Fade::OnUpdate() {
  // Calmer motion: the cover is at once where its fade goes.
  const float dt = Accessibility().reducedMotion ? 1e9f : Engine::Get().clock().DeltaTime();
  // With direction -1, speed 0.5 and a frame of 0.1 seconds, an alpha of 1 falls to 0.95.
  alpha += static_cast<float>(fadeDirection) * fadeSpeed * dt;
  // Holds alpha at the ends once a fade is done. It also turns the huge step of reduced motion
  // into exactly 0 or 1.
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  // The cover takes the alpha through the image on the same object, when it has one.
  if (auto* image = GetComponent<Image>()) {
    image->picture = fadeTexture;
    image->color.a = alpha;
  }
}

// Direction 1 goes towards the opaque cover, -1 towards the clear screen. Alpha is not reset, so a
// fade turned round midway goes on from where it stands. The returned speed is what ChangeScene
// waits for.
float Fade::BeginFade(int direction) {
  fadeDirection = direction;
  return fadeSpeed;
}

// --- tutorial controls

void NexButton_TutorialContentPanel::Describe(TypeBuilder& t) {
  t.Field("contentPanel", &NexButton_TutorialContentPanel::contentPanel);
  t.Method("ContentPanelForward", &NexButton_TutorialContentPanel::ContentPanelForward);
  t.Method("ContentPanelBackward", &NexButton_TutorialContentPanel::ContentPanelBackward);
  t.Method("DessinPanelBackwards", &NexButton_TutorialContentPanel::DessinPanelBackwards);
  t.Method("QuizButtonOnClick", &NexButton_TutorialContentPanel::QuizButtonOnClick);
}

// A reference that is already set is kept. Otherwise the activator is taken from the object tagged
// GameManager, and stays empty when the scene has none.
void NexButton_TutorialContentPanel::OnCreate() {
  if (uiActivator) return;
  if (GameObject* manager = gameObject()->scene()->FindWithTag("GameManager"))
    uiActivator = manager->GetComponent<UIActivator>();
}

}  // namespace cp
