// The panel registry: one configured reference to every screen and case panel.
// Every panel exists once in the scene and is switched on and off through here.
#pragma once

#include <map>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

struct CaseKind;
class Scene;
class Image;
class ScoreText;
class MainMenuPanel;
class SlidingMainMenuPanel;
class ChangeLanguageButton;
class FadePanel;
class HomePanel;
class TrophyPanel;
class SubChapterPanel;
class EndOfChapterPanel;
class EndOfSubChapterPanel;
class ButtonsPanel;
class QuizPanel;
class QuizPanel_V2;
class QuizSliderPanel;
class QuizImagesPanel;
class QuizPanelSuperScore;
class QuizPanelMiseQuestion;
class TitlePanel;
class DialogPanel;
class DessinPanel;
class DessinPanelBis;
class DessinPanelV2;
class ScrabblePanel;
class FreeTextPanel;
class FiveStarsPanel;

// Some getters carry the name of the class they return, so the member types
// below are written with their namespace.
class UIActivator : public Component {
 public:
  UIActivator();
  static UIActivator* Instance();
  // The registry of a loaded scene, found before it starts (the course
  // checker, the course loader); null when the scene has none.
  static UIActivator* InScene(Scene& scene);

  Ref<GameObject> uiCanvasLanguageSelect;
  Ref<GameObject> startGamePanel;
  Ref<cp::ScoreText> score;
  Ref<GameObject> endGamePanel;
  Ref<cp::MainMenuPanel> mainMenuPanel;
  Ref<cp::SlidingMainMenuPanel> slidingMainMenuPanel;
  Ref<cp::ChangeLanguageButton> changeLanguageButton;
  Ref<cp::FadePanel> fadePanel;
  Ref<cp::HomePanel> menuButton;  // not read by any component
  Ref<cp::HomePanel> homePanel;
  Ref<cp::TrophyPanel> trophyPanel;
  Ref<cp::SubChapterPanel> subChapterPanel;
  Ref<cp::EndOfChapterPanel> endOfChapterPanel;
  Ref<cp::EndOfSubChapterPanel> endOfSubChapterPanel;
  Ref<cp::ButtonsPanel> buttonsPanel;
  Ref<cp::Image> mainBackground;
  Ref<GameObject> loginPanel;
  Ref<cp::QuizPanel> quizPanel;
  Ref<cp::QuizPanel_V2> quizPanel_V2;
  Ref<cp::QuizSliderPanel> quizSliderPanel;
  Ref<cp::QuizImagesPanel> quizImagesPanel;
  Ref<cp::QuizPanelSuperScore> quizPanelSuperScore;
  Ref<cp::QuizPanelMiseQuestion> quizPanelMiseQuestion;
  Ref<cp::TitlePanel> titlePanel;
  Ref<cp::DialogPanel> dialogPanel;
  Ref<cp::DessinPanel> dessinPanel;
  Ref<cp::DessinPanelBis> dessinPanelBis;
  Ref<cp::DessinPanelV2> dessinPanelV2;
  Ref<cp::ScrabblePanel> scrabblePanel;
  Ref<cp::FreeTextPanel> freeTextPanel;
  Ref<cp::FiveStarsPanel> fiveStarsPanel;
  Ref<GameObject> ratingPanel;
  Ref<GameObject> surveyPanel;
  Ref<GameObject> inputPanel;
  Ref<GameObject> startSurveyPanel;
  Ref<GameObject> endSurveyPanel;

  // Getters: each returns its reference unchanged (null when absent).
  GameObject* GetUiCanvasLanguageSelect() const { return uiCanvasLanguageSelect.get(); }
  GameObject* GetStartPanel() const { return startGamePanel.get(); }
  cp::ScoreText* GetScore() const { return score.get(); }
  cp::MainMenuPanel* MainMenuPanel() const { return mainMenuPanel.get(); }
  cp::SlidingMainMenuPanel* GetSlidingMainMenuPanel() const { return slidingMainMenuPanel.get(); }
  cp::ChangeLanguageButton* ChangeLanguageButton() const { return changeLanguageButton.get(); }
  cp::FadePanel* FadePanel() const { return fadePanel.get(); }
  cp::HomePanel* GetHomePanel() const { return homePanel.get(); }
  cp::TrophyPanel* GetTrophyPanel() const { return trophyPanel.get(); }
  cp::SubChapterPanel* GetSubChapterPanel() const { return subChapterPanel.get(); }
  cp::EndOfChapterPanel* GetEndOfChapterPanel() const { return endOfChapterPanel.get(); }
  cp::EndOfSubChapterPanel* GetEndOfSubChapterPanel() const { return endOfSubChapterPanel.get(); }
  cp::ButtonsPanel* GetButtonsPanel() const { return buttonsPanel.get(); }
  cp::Image* GetMainBackground() const { return mainBackground.get(); }
  GameObject* GetLoginPanel() const { return loginPanel.get(); }
  cp::QuizPanel* GetQuizPanel() const { return quizPanel.get(); }
  cp::QuizPanel_V2* GetQuizPanel_V2() const { return quizPanel_V2.get(); }
  cp::QuizSliderPanel* GetQuizSliderPanel() const { return quizSliderPanel.get(); }
  cp::QuizImagesPanel* GetQuizImagesPanel() const { return quizImagesPanel.get(); }
  cp::QuizPanelSuperScore* GetQuizPanelSuperScore() const { return quizPanelSuperScore.get(); }
  cp::QuizPanelMiseQuestion* GetQuizPanelMiseQuestion() const {
    return quizPanelMiseQuestion.get();
  }
  cp::TitlePanel* GetTitlePanel() const { return titlePanel.get(); }
  cp::DialogPanel* GetDialogPanel() const { return dialogPanel.get(); }
  cp::DessinPanel* GetDessinPanel() const { return dessinPanel.get(); }
  cp::DessinPanelBis* GetDessinPanelBis() const { return dessinPanelBis.get(); }
  cp::DessinPanelV2* GetDessinPanelV2() const { return dessinPanelV2.get(); }
  cp::ScrabblePanel* GetScrabblePanel() const { return scrabblePanel.get(); }
  cp::FreeTextPanel* GetFreeTextPane() const { return freeTextPanel.get(); }
  cp::FiveStarsPanel* GetFiveStarsPanel() const { return fiveStarsPanel.get(); }
  GameObject* GetRatingPanel() const { return ratingPanel.get(); }
  GameObject* GetSurveyPanel() const { return surveyPanel.get(); }
  GameObject* GetInputPanel() const { return inputPanel.get(); }
  GameObject* GetEndSurveyPanel() const { return endSurveyPanel.get(); }
  GameObject* GetStartSurveyPanel() const { return startSurveyPanel.get(); }

  // Switch the named screen on (true) or off (false); an absent one is skipped.
  void ActivateEndGamePanel(bool activate);
  void ActivateLoginPanel(bool activate);
  void ActivateRatingPanel(bool activate);
  void ActivateSurveyPanel(bool activate);
  void ActivateInputPanel(bool activate);
  void ActivateEndSurveyPanel(bool activate);
  void ActivateStartSurveyPanel(bool activate);
  // Switches any object on or off; null is skipped.
  static void ActivateGO(bool isActive, GameObject* go);

  // Switches every case panel off (the free-text panel excepted) and hides the
  // home panel, in the order of the case kind descriptions.
  void DisableAllPanels();

  // The shared panel of a case kind: the reference of the kind's registry
  // field, or, for a kind the registry has no field for, the one panel of the
  // kind's class in this registry's scene. Null when absent.
  Component* CasePanel(const CaseKind& kind);

  static void Describe(TypeBuilder& t);

 private:
  // Panels of the kinds without a registry field, found once in the scene.
  std::map<const CaseKind*, Ref<Component>> foundPanels;
};

}  // namespace cp
