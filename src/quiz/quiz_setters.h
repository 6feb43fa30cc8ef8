// The quiz cases of the content tree.
//
// Index:
//   AuthoredQuestion        the authored question, answers, debrief and expert text
//                           of a multiple-choice case, found beneath the setter
//   QuizPanelSetter         multiple-choice quiz (scored)
//   QuizPanelSetter_V2      multiple-choice quiz with server responses (not scored here,
//                           numbered for the server)
//   QuizImagesSetter, QuizSliderSetter, QuizSuperScoreSetter, QuizMiseQuestionSetter
//                           the other scored quiz kinds
//   QuizQuestionSetter, QuizAnswerSetter, QuizDebrief, ExpertSetter, MainQuizSetter
//                           markers of an authored case
//
// The authored layout of a multiple-choice case: the question at child 0, the
// n answers at children 1 to n in display order, the debrief and expert
// markers after them. The scored kinds mark themselves as quizzes in their
// creation step, which is what the subchapter counts for its quiz number and
// maximum score.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "quiz/quiz_slider.h"

namespace cp {

class Text;
class UIActivator;
class QuizPanel;
class QuizPanel_V2;
class QuizPanelSuperScore;
class QuizImagesPanel;
class QuizImagesAnswersContainer;
class QuizPanelMiseQuestion;
class ExpertSetter;

// Members shared by the three setters of the multiple-choice layout.
class AuthoredQuestion {
 public:
  Ref<Text> questionSetter;              // the text on the QuizQuestionSetter beneath the setter
  Ref<ExpertSetter> expertSetter;        // may be absent
  std::vector<Ref<Text>> answersSetter;  // the answer texts in order
  Ref<Text> debriefSetter;               // the text on the QuizDebrief; may be absent

  // Hides every answer object of the panel.
  void DisableAllButtons(QuizPanel* quizPanel);
  // Whether an expert marker was found.
  [[nodiscard]] bool CheckForExpert() const { return static_cast<bool>(expertSetter); }

 protected:
  // Finds the question, expert, debrief and answers beneath `setter`; takes
  // what FindAuthoredContentAhead() found when the hierarchy beneath is
  // unchanged since.
  void FindAuthoredContent(const Component& setter);
  // The same search off the frame (the setter's OnPrepare()), kept for the
  // creation step; a case it would report is left to that step.
  void FindAuthoredContentAhead(const Component& setter);
  // Shows the case's answers on the panel with their texts and flags; false
  // (logged) when the panel has fewer answer objects than the case answers.
  bool ShowAnswers(QuizPanel* quizPanel, const Component& setter);
  // The debrief on the good panel and the expert text on the expert panel;
  // false (logged) when the case or the panel lacks one of them.
  bool ShowDebriefAndExpert(QuizPanel* quizPanel, const Component& setter);
  std::string QuestionText() const;

  template <class Self>
  static void DescribeAuthored(TypeBuilder& t) {
    t.Field("questionSetter", static_cast<Ref<Text> Self::*>(&AuthoredQuestion::questionSetter));
    t.Field("expertSetter",
            static_cast<Ref<ExpertSetter> Self::*>(&AuthoredQuestion::expertSetter));
    t.Field("answersSetter",
            static_cast<std::vector<Ref<Text>> Self::*>(&AuthoredQuestion::answersSetter));
    t.Field("debriefSetter", static_cast<Ref<Text> Self::*>(&AuthoredQuestion::debriefSetter));
  }

 private:
  struct Found {
    Ref<Text> question;
    Ref<ExpertSetter> expert;
    Ref<Text> debrief;
    std::vector<Ref<Text>> answers;
  };
  // The search; false when an answer is not where it belongs (logged when `log`).
  static bool Find(const Component& setter, Found& found, bool log);
  // Held apart, and only from the preparation to the creation step: every
  // quiz of a course carries this.
  std::unique_ptr<Found> foundAhead_;
};

class QuizPanelSetter : public ContentSetter, public AuthoredQuestion {
 public:
  void OnPrepare() override { FindAuthoredContentAhead(*this); }
  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizPanel* quizPanel);
  static void Describe(TypeBuilder& t);

 protected:
  // The reference set-up shared with the V2 quiz.
  void SetReferences();

  Ref<UIActivator> uiActivator;

 private:
  std::string goodAnswerText;  // the intermediary bubble's text
  std::string badAnswerText;   // the fail bubble's text
  std::string pointsText;      // not used
};

class QuizPanelSetter_V2 : public QuizPanelSetter, public ServerQuestionId<QuizPanelSetter_V2> {
 public:
  // Only the base's reference set-up: a V2 quiz is not counted as a quiz.
  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizPanel_V2* quizPanel);
  static void Describe(TypeBuilder& t);

 private:
  Picture backgroundImage;  // the case's background; may be empty
  bool firstBackgroundSet = false;
};

class QuizImagesSetter : public ContentSetter {
 public:
  struct QuizImageContent {
    Picture answerImage;
    std::string textForDatabase;  // shown under the picture and recorded as the answer
    bool isCorrect = false;
    static void Describe(TypeBuilder& t);
  };

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizImagesPanel* panel);
  // The container reserved for this case (null: a default one of the panel).
  QuizImagesAnswersContainer* CustomContainer() const { return customAnswers.get(); }
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
  Ref<QuizImagesAnswersContainer>
      customAnswers;  // a container reserved for this case; may be absent
  std::string questionText;
  std::vector<QuizImageContent> answers;  // in slot order
};

class QuizSliderSetter : public ContentSetter {
 public:
  std::string questionText;
  int noOfSteps = 100;  // the slider's maximum: always 100
  int correctStep = 0;  // the right value: the truncated position of the last right mark
  std::vector<SliderDataContent> sliderDatas;  // the marks; sorted in place at the first release

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizSliderPanel* panel);
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
};

class QuizSuperScoreSetter : public ContentSetter, public AuthoredQuestion {
 public:
  void OnPrepare() override { FindAuthoredContentAhead(*this); }
  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizPanelSuperScore* panel);
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
  std::vector<int> bettingValues;  // the points offered, one per bet button
};

class QuizMiseQuestionSetter : public ContentSetter, public AuthoredQuestion {
 public:
  void OnPrepare() override { FindAuthoredContentAhead(*this); }
  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(QuizPanelMiseQuestion* miseQuestionPanel);
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
  int bettingValue = 2;  // the case's stake in points
};

// --- markers of an authored case

class QuizQuestionSetter : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

class QuizAnswerSetter : public Component {
 public:
  bool isCorrect = false;
  static void Describe(TypeBuilder& t);
};

class QuizDebrief : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

class ExpertSetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

class MainQuizSetter : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
