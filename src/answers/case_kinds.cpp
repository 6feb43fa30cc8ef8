// The case kinds of the open answers and their compact course-file forms:
//   - freeText: {question: "...", background: pics/bg.svg, wideId: false}
//   - rating: {question: "...", expected: 4, background: pics/bg.svg, wideId: false}
// The question is kept, laid out like the panel's question, in a "Question"
// text beneath the case and copied into the setter's question field; wideId
// selects the wide database id layout (1000 x chapter + 100 x subchapter).

#include "answers/case_kinds.h"

#include <optional>
#include <string>
#include <vector>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "loader/case_kind.h"
#include "loader/yaml_values.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

void ExpandOpenAnswer(CaseForm& form, const YAML::Node& value, bool rating) {
  const std::vector<std::string> keys =
      rating ? std::vector<std::string>{"question", "expected", "background", "wideId"}
             : std::vector<std::string>{"question", "background", "wideId"};
  std::optional<YAML::Node> question;
  if (!form.ForEachKey(value, rating ? "a rating case" : "a freeText case", keys,
                       [&](const std::string& key, const YAML::Node& v) {
                         if (key == "question") {
                           question.emplace(v);
                         } else if (key == "background") {
                           form.Set("backgroundImage", v);
                         } else if (key == "wideId") {
                           form.Set("extraNumericId", v);
                         } else {
                           int stars = 0;
                           if (!yamlv::ParseInt(v, stars) || stars < 0 || stars > 5)
                             form.Error(v, "expected a number of stars from 0 to 5, got " +
                                               yamlv::Shown(v));
                           else
                             form.Set("correctStarNo", v);
                         }
                       }))
    return;
  if (!question) {
    form.Error(value, std::string(rating ? "a rating" : "a freeText case") + " needs a 'question'");
    return;
  }
  Text* text = form.AddText(form.object(), "Question", *question,
                            rating ? "ratingQuestion" : "freeTextQuestion", false);
  if (!text) return;
  // Once laid out (and, in an Arabic course, broken into lines for the box),
  // the question goes to the setter's own field.
  Component& setter = form.setter();
  form.LayOut(*text, rating ? "ratingQuestion" : "freeTextQuestion", [&setter, rating](Text& ui) {
    if (rating)
      static_cast<FiveStarsSetter&>(setter).questionText = ui.text;
    else
      static_cast<FreeTextSetter&>(setter).question = ui.text;
  });
}

void ExpandFreeText(CaseForm& form, const YAML::Node& value) {
  ExpandOpenAnswer(form, value, false);
}
void ExpandRating(CaseForm& form, const YAML::Node& value) {
  ExpandOpenAnswer(form, value, true);
}

}  // namespace

void RegisterAnswersCaseKinds() {
  // Both panels show the background their case gives them; the free-text
  // panel switches itself off once it has sent its answer.
  CaseKindRegistry& kinds = CaseKinds();
  kinds.Add<FreeTextSetter, FreeTextPanel>({
      .registryField = "freeTextPanel",
      .serverNumbering = ServerQuestionNumbering<FreeTextSetter>(2),
      .resetsBackground = false,
      .interaction = "long-fill-in",
      .courseKey = "freeText",
      .expand = ExpandFreeText,
      .textBoxes = {{"freeTextQuestion", "question"}},
      .required = {"question"},
  });
  kinds.Add<FiveStarsSetter, FiveStarsPanel>({
      .registryField = "fiveStarsPanel",
      .switchedOffAt = 1400,
      .serverNumbering = ServerQuestionNumbering<FiveStarsSetter>(3),
      .resetsBackground = false,
      .interaction = "likert",
      .courseKey = "rating",
      .expand = ExpandRating,
      .textBoxes = {{"ratingQuestion", "question"}},
      .required = {"question"},
  });
}

}  // namespace cp
