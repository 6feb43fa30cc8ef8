// The two multiple-choice variants whose question is worth a stake: the
// super-score quiz, where the learner picks the points on bet buttons before
// answering, and the bet quiz ("mise"), whose stake the author fixes.
//
// Index:
//   QuizPanelSuperScore   the super-score panel and its info panel of bet buttons
//   SuperScoreInfoPanel   the info panel; finds its container
//   BetValuesContainer    collects the bet buttons
//   BetButton             one bet: its points become the score add-on
//   QuizPanelMiseQuestion the bet panel and its stake view
//   MisePanel, MiseView   the stake view and its label
#pragma once

#include <vector>

#include "quiz/quiz_panels.h"

namespace cp {

class SuperScoreInfoPanel;
class BetValuesContainer;
class BetButton;
class MisePanel;

class QuizPanelSuperScore : public QuizPanel {
 public:
  Ref<SuperScoreInfoPanel> superScorePanel;  // the bet buttons, shown over the quiz
  int BetValue = 0;                          // the bet tapped last; not read

  // The info panel's buttons take the case's values; false (logged) when
  // there are fewer values than buttons.
  bool SetSuperScoreData(const std::vector<int>& values);
  bool SetBetValue(const std::vector<int>& values);
  void DisablePanels() override;
  static void Describe(TypeBuilder& t);
};

class SuperScoreInfoPanel : public Component {
 public:
  Ref<BetValuesContainer> betValuesContainer;
  // Finds the first container on or beneath the panel (hidden ones included)
  // and lets it collect its buttons.
  void SetBetValuesContainer();
  static void Describe(TypeBuilder& t);
};

class BetValuesContainer : public Component {
 public:
  std::vector<Ref<BetButton>> betButtons;  // in hierarchy order, hidden ones included
  void SetBetButtonsReferences();
  static void Describe(TypeBuilder& t);
};

class BetButton : public Component {
 public:
  int betValueScore = 0;  // written by the panel for each case
  Ref<Text> betVaueText;  // the button's label

  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<QuizPanelSuperScore> quizPanelSuperScore;
  Ref<SuperScoreInfoPanel> superScoreInfo;
};

class QuizPanelMiseQuestion : public QuizPanel {
 public:
  Ref<MisePanel> misePanel;  // the stake view

  // Takes nothing from the service locator: the exporter is fetched with the
  // first answer.
  void OnStart() override {}
  // Shows the stake and makes it the score add-on.
  void SetSuperScoreData(int bettingValue);
  void DisablePanels() override;
  static void Describe(TypeBuilder& t);
};

class MiseView : public Component {
 public:
  int misePointValue = 0;   // the stake of the case on show
  Ref<Text> misePointText;  // its label
  static void Describe(TypeBuilder& t);
};

class MisePanel : public Component {
 public:
  Ref<MiseView> miseButton;
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
