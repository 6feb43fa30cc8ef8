// The quiz case kinds and the course-file form of the multiple-choice quiz:
//   - quiz: {question, answers: [{text, correct}], debrief, expert, goodText, badText}
//   - responseQuiz: {question, answers: [{text, correct}], background, wideId}
// expand into the layout the multiple-choice setter reads:
//   "Case <n> quiz"     QuizPanelSetter (goodAnswerText, badAnswerText)
//     "Question"        Text + QuizQuestionSetter            (text box quizQuestion)
//     "Answer 1" .. n   Text + QuizAnswerSetter (isCorrect)  (text box quizAnswer)
//     "Debrief"         Text + QuizDebrief                   (text box quizDebrief)
//     "Expert"          RichText + ExpertSetter              (text box quizExpert)
// (a responseQuiz under QuizPanelSetter_V2, its debrief and expert empty).
//   - stakeChoice: {question, answers, debrief, expert, bets: [1, 3, 5]}   (super-score)
//   - stake: {question, answers, debrief, expert, points: 5}             (bet quiz)
// the same layout under QuizSuperScoreSetter (bettingValues) and
// QuizMiseQuestionSetter (bettingValue);
//   - imageQuiz: {question, answers: [{image, text, correct}], container: /path#Container}
// sets the image setter's questionText, answers and customAnswers;
//   - sliderQuiz: {question, marks: [{text, at, correct}]}
// sets the slider setter's questionText and sliderDatas.

#include "quiz/case_kinds.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "loader/case_kind.h"
#include "loader/yaml_values.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_bets.h"
#include "quiz/quiz_images.h"
#include "quiz/quiz_panel_v2.h"
#include "quiz/quiz_panels.h"
#include "quiz/quiz_setters.h"

namespace cp {
namespace {

using MaybeNode = std::optional<YAML::Node>;

// What a multiple-choice form gave: its answers list (when it is one) and
// how many of them are right.
struct ChoiceAnswers {
  MaybeNode list;
  int count = 0;
  int right = 0;
};

// The multiple-choice layout beneath the case object: the question at child
// 0, the answers at children 1 to n, then the debrief and expert markers.
// `keys` are the form's keys; `extra` reads those a variant adds.
ChoiceAnswers ExpandMultipleChoice(
    CaseForm& form, const YAML::Node& value, const char* what, const std::vector<std::string>& keys,
    const std::function<void(const std::string&, const YAML::Node&)>& extra) {
  ChoiceAnswers read;
  MaybeNode question, answers, debrief, expert;
  const bool ok =
      form.ForEachKey(value, what, keys, [&](const std::string& key, const YAML::Node& v) {
        if (key == "question")
          question.emplace(v);
        else if (key == "answers")
          answers.emplace(v);
        else if (key == "debrief")
          debrief.emplace(v);
        else if (key == "expert")
          expert.emplace(v);
        else if (key == "goodText")
          form.Set("goodAnswerText", form.DisplayText(v));
        else if (key == "badText")
          form.Set("badAnswerText", form.DisplayText(v));
        else if (extra)
          extra(key, v);
      });
  if (!ok) return read;
  GameObject& object = form.object();
  if (!question) form.Error(value, std::string(what) + " needs a 'question'");
  Text* q =
      form.AddText(object, "Question", question ? *question : YAML::Node(), "quizQuestion", false);
  form.Add(*q->gameObject(), "QuizQuestionSetter", question ? *question : value);
  if (!answers || !answers->IsSequence() || answers->size() == 0) {
    form.Error(answers ? *answers : value,
               std::string(what) +
                   " needs 'answers': a list like [{text: ..., correct: true}, {text: ...}]");
  } else {
    read.list.emplace(*answers);
    int n = 0;
    for (const YAML::Node& answer : *answers) {
      ++n;
      MaybeNode text;
      bool correct = false;
      static const std::vector<std::string> answerKeys = {"text", "correct"};
      form.ForEachKey(answer, "an answer", answerKeys,
                      [&](const std::string& key, const YAML::Node& v) {
                        if (key == "text")
                          text.emplace(v);
                        else
                          form.ReadBool(v, correct);
                      });
      if (answer.IsMap() && !text) form.Error(answer, "an answer needs a 'text'");
      Text* a = form.AddText(object, "Answer " + std::to_string(n), text ? *text : YAML::Node(),
                             "quizAnswer", false);
      Component* marker = form.Add(*a->gameObject(), "QuizAnswerSetter", answer);
      if (marker) form.Set(*marker, "isCorrect", yamlv::BoolNode(correct));
      if (correct) ++read.right;
    }
    read.count = n;
  }
  // Debrief and expert are always there (empty when not given), so that every
  // case fills its panel completely.
  Text* d =
      form.AddText(object, "Debrief", debrief ? *debrief : YAML::Node(), "quizDebrief", false);
  form.Add(*d->gameObject(), "QuizDebrief", debrief ? *debrief : value);
  Text* e = form.AddText(object, "Expert", expert ? *expert : YAML::Node(), "quizExpert", true);
  form.Add(*e->gameObject(), "ExpertSetter", expert ? *expert : value);
  return read;
}

// --- What a case needs to be playable: checks of the course checker (and of
// every load), each in its own function.

// A judged quiz with no right answer can never be answered right.
void RequireRightAnswer(CaseForm& form, const ChoiceAnswers& read, const char* what) {
  if (read.list && read.count > 0 && read.right == 0)
    form.Error(*read.list, std::string(what) +
                               " has no right answer, so it can never be answered right: mark "
                               "one with 'correct: true'");
}

// The panel shows at most as many answers as it has answer buttons; a case
// with more is not shown at all.
void RequireAnswerButtons(CaseForm& form, const ChoiceAnswers& read, const char* what) {
  if (!read.list || read.count == 0) return;
  const int count = read.count;
  form.CheckPanel(*read.list, [count, what = std::string(what)](Component& panel) {
    auto* quiz = dynamic_cast<QuizPanel*>(&panel);
    if (!quiz || count <= static_cast<int>(quiz->answers.size())) return std::string();
    return what + " has " + std::to_string(count) + " answers, but the scene's panel " +
           panel.gameObject()->Path() + " has " + std::to_string(quiz->answers.size()) +
           " answer buttons: the case would not be shown";
  });
}

// Points on a right answer must not take a score below zero.
bool IsNegativePoints(CaseForm& form, const YAML::Node& v, const std::string& reason) {
  int points = 0;
  if (!yamlv::ParseInt(v, points) || points >= 0) return false;
  form.Error(v, reason);
  return true;
}

// The bet buttons of the scene's super-score info panel, hidden ones included,
// as the panel collects them when it shows a case.
int BetButtonsOf(const QuizPanelSuperScore& panel) {
  const SuperScoreInfoPanel* info = panel.superScorePanel.get();
  const BetValuesContainer* container =
      info ? info->gameObject()->GetComponentInChildren<BetValuesContainer>(IncludeInactive::Yes)
           : nullptr;
  if (!container) return 0;
  return static_cast<int>(
      container->gameObject()->GetComponentsInChildren<BetButton>(IncludeInactive::Yes).size());
}

// Each bet button takes one of the case's bets; with fewer bets than buttons
// the case is not shown at all.
void RequireBetPerButton(CaseForm& form, const YAML::Node& where, int bets) {
  form.CheckPanel(where, [bets](Component& panel) {
    auto* superScore = dynamic_cast<QuizPanelSuperScore*>(&panel);
    const int buttons = superScore ? BetButtonsOf(*superScore) : 0;
    if (bets >= buttons) return std::string();
    return "a stakeChoice case needs a bet for each of the scene's " + std::to_string(buttons) +
           " bet buttons, got " + std::to_string(bets) + ": the case would not be shown";
  });
}

// The picture slots of an image container, hidden ones included, as the
// container collects them when it shows a case.
int SlotsOf(const QuizImagesAnswersContainer& container) {
  return static_cast<int>(container.gameObject()
                              ->GetComponentsInChildren<QuizImagesAnswer>(IncludeInactive::Yes)
                              .size());
}

// An image case is shown in its own container, which must hold its pictures,
// or else in a default container of the panel with exactly as many slots.
void RequireImageContainer(CaseForm& form, const YAML::Node& where, int pictures) {
  auto* setter = dynamic_cast<QuizImagesSetter*>(&form.setter());
  if (!setter || pictures == 0) return;
  form.CheckPanel(where, [setter, pictures](Component& panel) {
    const std::string n = std::to_string(pictures);
    if (const QuizImagesAnswersContainer* own = setter->CustomContainer()) {
      const int slots = SlotsOf(*own);
      if (pictures <= slots) return std::string();
      return "an imageQuiz case has " + n + " pictures, but its container " +
             own->gameObject()->Path() + " holds " + std::to_string(slots) +
             ": the case would not be shown";
    }
    std::vector<std::string> sizes;
    for (const auto* c : panel.gameObject()->GetComponentsInChildren<QuizImagesAnswersContainer>(
             IncludeInactive::Yes)) {
      if (!c->setAsDefault) continue;
      const int slots = SlotsOf(*c);
      if (slots == pictures) return std::string();
      sizes.push_back(std::to_string(slots));
    }
    std::string held;
    for (const std::string& size : sizes) held += (held.empty() ? "" : ", ") + size;
    return "an imageQuiz case has " + n + " pictures, but no container of the scene's panel " +
           panel.gameObject()->Path() + " holds " + n + " (they hold " +
           (held.empty() ? std::string("none") : held) +
           "): the case would not be shown; give it a 'container' or fewer pictures";
  });
}

void ExpandQuiz(CaseForm& form, const YAML::Node& value) {
  static const std::vector<std::string> keys = {"question", "answers",  "debrief",
                                                "expert",   "goodText", "badText"};
  const ChoiceAnswers read = ExpandMultipleChoice(form, value, "a quiz case", keys, nullptr);
  RequireRightAnswer(form, read, "a quiz case");
  RequireAnswerButtons(form, read, "a quiz case");
}

// `background` is the picture behind the case, `wideId` the wide server id layout.
void ExpandResponseQuiz(CaseForm& form, const YAML::Node& value) {
  // Every answer of a response quiz is taken as given: none is right or wrong.
  const ChoiceAnswers read = ExpandMultipleChoice(
      form, value, "a responseQuiz case", {"question", "answers", "background", "wideId"},
      [&](const std::string& key, const YAML::Node& v) {
        form.Set(key == "background" ? "backgroundImage" : "extraNumericId", v);
      });
  RequireAnswerButtons(form, read, "a responseQuiz case");
}

// The learner's bet: the points offered on the bet buttons.
void ExpandStakeChoice(CaseForm& form, const YAML::Node& value) {
  MaybeNode betsNode;
  const ChoiceAnswers read = ExpandMultipleChoice(
      form, value, "a stakeChoice case", {"question", "answers", "debrief", "expert", "bets"},
      [&](const std::string&, const YAML::Node& v) {
        betsNode.emplace(v);
        if (!v.IsSequence() || v.size() == 0) {
          form.Error(v, "expected the points offered, like [1, 3, 5], got " + yamlv::Shown(v));
          return;
        }
        bool negative = false;
        for (const YAML::Node& bet : v)
          negative |= IsNegativePoints(form, bet,
                                       "a bet must not be negative: a right answer would take "
                                       "the score below zero, got " +
                                           yamlv::Shown(bet));
        if (!negative) form.Set("bettingValues", v);
      });
  if (!value.IsMap()) return;
  RequireRightAnswer(form, read, "a stakeChoice case");
  RequireAnswerButtons(form, read, "a stakeChoice case");
  const int bets = betsNode && betsNode->IsSequence() ? static_cast<int>(betsNode->size()) : 0;
  RequireBetPerButton(form, betsNode ? *betsNode : value, bets);
}

// The author's stake: the points the question is worth.
void ExpandStake(CaseForm& form, const YAML::Node& value) {
  bool hasPoints = false;
  const ChoiceAnswers read = ExpandMultipleChoice(
      form, value, "a stake case", {"question", "answers", "debrief", "expert", "points"},
      [&](const std::string&, const YAML::Node& v) {
        hasPoints = true;
        if (!IsNegativePoints(form, v,
                              "the points of a stake case must not be negative: a right answer "
                              "would take the score below zero, got " +
                                  yamlv::Shown(v)))
          form.Set("bettingValue", v);
      });
  if (!value.IsMap()) return;
  if (!hasPoints) form.Error(value, "a stake case needs its 'points'");
  RequireRightAnswer(form, read, "a stake case");
  RequireAnswerButtons(form, read, "a stake case");
}

// The question and the pictures of an image case (setter fields only); a
// `container` is a scene reference to one of the panel's containers.
void ExpandImageQuiz(CaseForm& form, const YAML::Node& value) {
  MaybeNode answers;
  bool hasQuestion = false;
  if (!form.ForEachKey(value, "an imageQuiz case", {"question", "answers", "container"},
                       [&](const std::string& key, const YAML::Node& v) {
                         if (key == "question") {
                           hasQuestion = true;
                           form.Set("questionText", form.DisplayText(v));
                         } else if (key == "container") {
                           form.Set("customAnswers", v);
                         } else {
                           answers.emplace(v);
                         }
                       }))
    return;
  if (!hasQuestion) form.Error(value, "an imageQuiz case needs a 'question'");
  if (!answers || !answers->IsSequence() || answers->size() == 0) {
    form.Error(answers ? *answers : value,
               "an imageQuiz case needs 'answers': a list like [{image: pic.svg, text: ..., "
               "correct: true}]");
    return;
  }
  YAML::Node records(YAML::NodeType::Sequence);
  int right = 0;
  for (const YAML::Node& answer : *answers) {
    YAML::Node record(YAML::NodeType::Map);
    bool valid = answer.IsMap(), hasImage = false;
    record["isCorrect"] = false;
    form.ForEachKey(answer, "a picture answer", {"image", "text", "correct"},
                    [&](const std::string& key, const YAML::Node& v) {
                      if (key == "image") {
                        std::string path;
                        hasImage = true;
                        valid = form.ReadPicture(v, path) && valid;
                        record["answerImage"] = yamlv::ScalarCopy(v);
                      } else if (key == "text") {
                        std::string text;
                        valid = form.ReadText(v, text) && valid;
                        record["textForDatabase"] = form.DisplayText(YAML::Node(text));
                      } else {
                        bool correct = false;
                        valid = form.ReadBool(v, correct) && valid;
                        record["isCorrect"] = correct;
                        if (correct) ++right;
                      }
                    });
    if (answer.IsMap() && !hasImage) {
      form.Error(answer, "a picture answer needs an 'image'");
      valid = false;
    }
    if (valid) records.push_back(record);
  }
  form.Set("answers", records);
  ChoiceAnswers read{*answers, static_cast<int>(answers->size()), right};
  RequireRightAnswer(form, read, "an imageQuiz case");
  RequireImageContainer(form, *answers, static_cast<int>(answers->size()));
}

// The right value of a slider case is its right mark's position cut to a
// whole number, and the handle snaps to the mark itself: a right mark off a
// whole position can never be reached.
void RequireSnappableMark(CaseForm& form, const YAML::Node& at, float position) {
  if (position == std::floor(position)) return;
  form.Error(at, "the right mark is at " + yamlv::ScalarText(at) +
                     ", where the handle snaps but the answer is taken as " +
                     std::to_string(static_cast<int>(position)) +
                     ": it can never be answered right; put it at a whole position");
}

// The question and the labelled marks of a slider case (setter fields only).
void ExpandSliderQuiz(CaseForm& form, const YAML::Node& value) {
  MaybeNode marks;
  bool hasQuestion = false;
  if (!form.ForEachKey(value, "a sliderQuiz case", {"question", "marks"},
                       [&](const std::string& key, const YAML::Node& v) {
                         if (key == "question") {
                           hasQuestion = true;
                           form.Set("questionText", form.DisplayText(v));
                         } else {
                           marks.emplace(v);
                         }
                       }))
    return;
  if (!hasQuestion) form.Error(value, "a sliderQuiz case needs a 'question'");
  if (!marks || !marks->IsSequence()) {
    form.Error(marks ? *marks : value,
               "a sliderQuiz case needs 'marks': a list like [{text: \"20 %\", at: 20, correct: "
               "true}]");
    return;
  }
  YAML::Node records(YAML::NodeType::Sequence);
  for (const YAML::Node& mark : *marks) {
    YAML::Node record(YAML::NodeType::Map);
    bool valid = mark.IsMap(), hasAt = false, correct = false;
    MaybeNode atNode;
    float atValue = 0;
    record["isCorrect"] = false;
    form.ForEachKey(mark, "a mark", {"text", "at", "correct"},
                    [&](const std::string& key, const YAML::Node& v) {
                      if (key == "text") {
                        std::string text;
                        valid = form.ReadText(v, text) && valid;
                        record["textContent"] = form.DisplayText(YAML::Node(text));
                      } else if (key == "at") {
                        float at = 0;
                        hasAt = true;
                        if (!yamlv::ParseFloat(v, at) || at < 0 || at > 100) {
                          form.Error(v,
                                     "expected a position from 0 to 100, got " + yamlv::Shown(v));
                          valid = false;
                        } else {
                          atNode.emplace(v);
                        }
                        record["visibleAtPercentage"] = at;
                        atValue = at;
                      } else {
                        valid = form.ReadBool(v, correct) && valid;
                        record["isCorrect"] = correct;
                      }
                    });
    if (correct && atNode) RequireSnappableMark(form, *atNode, atValue);
    if (mark.IsMap() && !hasAt) {
      form.Error(mark, "a mark needs its position 'at'");
      valid = false;
    }
    if (valid) records.push_back(record);
  }
  form.Set("sliderDatas", records);
}

// Where the texts of a multiple-choice case are shown on a quiz panel.
std::vector<CaseTextBox> MultipleChoiceBoxes() {
  return {{"quizQuestion", "question"},
          {"quizAnswer", "answers[0]"},
          {"quizDebrief", "goodPanel"},
          {"quizExpert", "expertPanel.expertText"}};
}

}  // namespace

void RegisterQuizCaseKinds() {
  // The quiz panels show the background their case gives them and carry the
  // answer feedback and the expert.
  CaseKindRegistry& kinds = CaseKinds();
  kinds.Add<QuizPanelSetter, QuizPanel>({.registryField = "quizPanel",
                                         .switchedOffAt = 200,
                                         .scored = true,
                                         .resetsBackground = false,
                                         .feedbackAndExpert = true,
                                         .interaction = "choice",
                                         .courseKey = "quiz",
                                         .expand = ExpandQuiz,
                                         .textBoxes = MultipleChoiceBoxes(),
                                         .required = {"question", "answers"}});
  kinds.Add<QuizPanelSetter_V2, QuizPanel_V2>(
      {.registryField = "quizPanel_V2",
       .switchedOffAt = 300,
       .serverNumbering = ServerQuestionNumbering<QuizPanelSetter_V2>(1),
       .resetsBackground = false,
       .feedbackAndExpert = true,
       .interaction = "choice",
       .courseKey = "responseQuiz",
       .expand = ExpandResponseQuiz,
       .textBoxes = MultipleChoiceBoxes(),
       .required = {"question", "answers"}});
  kinds.Add<QuizSuperScoreSetter, QuizPanelSuperScore>({.registryField = "quizPanelSuperScore",
                                                        .switchedOffAt = 400,
                                                        .scored = true,
                                                        .resetsBackground = false,
                                                        .feedbackAndExpert = true,
                                                        .interaction = "choice",
                                                        .courseKey = "stakeChoice",
                                                        .expand = ExpandStakeChoice,
                                                        .textBoxes = MultipleChoiceBoxes(),
                                                        .required = {"question", "answers"}});
  kinds.Add<QuizMiseQuestionSetter, QuizPanelMiseQuestion>(
      {.registryField = "quizPanelMiseQuestion",
       .switchedOffAt = 500,
       .scored = true,
       .resetsBackground = false,
       .feedbackAndExpert = true,
       .interaction = "choice",
       .courseKey = "stake",
       .expand = ExpandStake,
       .textBoxes = MultipleChoiceBoxes(),
       .required = {"question", "answers"}});
  kinds.Add<QuizImagesSetter, QuizImagesPanel>({.registryField = "quizImagesPanel",
                                                .switchedOffAt = 600,
                                                .scored = true,
                                                .resetsBackground = false,
                                                .feedbackAndExpert = true,
                                                .interaction = "choice",
                                                .courseKey = "imageQuiz",
                                                .expand = ExpandImageQuiz,
                                                .required = {"question", "answers"}});
  kinds.Add<QuizSliderSetter, QuizSliderPanel>({.registryField = "quizSliderPanel",
                                                .switchedOffAt = 700,
                                                .scored = true,
                                                .resetsBackground = false,
                                                .feedbackAndExpert = true,
                                                .interaction = "numeric",
                                                .courseKey = "sliderQuiz",
                                                .expand = ExpandSliderQuiz,
                                                .required = {"question", "marks"}});
}

}  // namespace cp
