// The survey flow: which entry of which survey shows, one second after the last.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class MainSetter;
class UIActivator;
class FiveStarsSetter;

class SurveyManager : public Component {
 public:
  static constexpr float kEntryDelay = 1.0f;

  SurveyManager();
  static SurveyManager* Instance();

  // The survey position: process-wide, set to 0 whenever a manager is created.
  static inline int surveyIndex = 0;
  static inline int surveyContentIndex = 0;

  void OnCreate() override;

  int GetSurveyIndex() const { return surveyIndex; }
  void SetSurveyIndex(int value) { surveyIndex = value; }
  void IncreaseSurveyIndex(int value) { surveyIndex += value; }
  void DecreaseSurveyIndex(int value) { surveyIndex -= value; }
  int GetSurveyContentIndex() const { return surveyContentIndex; }
  void SetSurveyContentIndex(int value) { surveyContentIndex = value; }
  void IncreaseSurveyContentIndex(int value) { surveyContentIndex += value; }
  void DecreaseSurveyContentIndex(int value) { surveyContentIndex -= value; }

  // Shows the current entry after 1 s.
  void ActivateSurveyPanels();
  // Shows entry [mainSurveyIndex][surveyContentIndex] on the panel of its kind.
  void CheckSurveyContent(int mainSurveyIndex, int surveyContentIndex);
  // The rating entry shown last, or null.
  FiveStarsSetter* GetCurrentSetter() const;
  // A confirmed entry: the end-of-survey panel and "SURVEY_PASSED" after the
  // last one, else the next entry (after 1 s).
  void AdvanceSurvey(bool isLast);

  // The survey's way in (bound to the controls that offer it): the
  // start-of-survey panel, or, when no login succeeded in this run, the login
  // panel first, which then leads on to it. Answers are sent with the login.
  // The survey starts at its first entry.
  void OpenSurvey();
  // An answer of this survey could not be sent: refused for good by the
  // training server, or no login to send it with. The end-of-survey panel
  // says so instead of thanking the learner, at once when it is on show, and
  // the survey is not passed ("SURVEY_PASSED" goes), so it is offered again.
  void AnswerNotSent();
  [[nodiscard]] bool AnswersNotSent() const { return answersNotSent_; }

  static void Describe(TypeBuilder& t);

 private:
  Task ShowAfterDelay();
  MainSetter* Tree();

  Ref<MainSetter> gameSetter;
  Ref<UIActivator> uiActivator;
  Ref<FiveStarsSetter> currentSetter;
  bool answersNotSent_ = false;  // since the survey was last opened
};

}  // namespace cp
