// The survey definitions of a content tree: a survey and its numbered entries.
//
// Index:
//   MainSurvey           one survey entry (questionnaire, rating or input, by its components)
//   QuestionnaireSetter  marks a questionnaire entry
//   InputSetter          marks an input entry
//   SurveySetter         one survey: its entries in order, numbered from questionIdStart
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class MainSurvey : public Component {
 public:
  int questionId = 0;   // the entry's number, given by its SurveySetter
  bool isLast = false;  // the survey's last entry
  static void Describe(TypeBuilder& t);
};

class QuestionnaireSetter : public MainSurvey {
 public:
  static void Describe(TypeBuilder& t);
};

class InputSetter : public MainSurvey {
 public:
  static void Describe(TypeBuilder& t);
};

class SurveySetter : public Component {
 public:
  std::vector<Ref<MainSurvey>> surveyContentSetters;  // the entries, in order
  int questionIdStart = 1;                            // configured: the first entry's number

  // Collects the entries (one per direct child), marks the last, numbers them.
  void OnCreate() override;
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
