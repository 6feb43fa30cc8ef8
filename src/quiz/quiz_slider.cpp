/*
 * Runs one slider question on a shared panel, from placing the mark labels to handing on the
 * result. The marks arrive as a pointer to the case's own list, so the panel and the drag
 * component work on the same entries. That list must be set before SetSliderDragValues() and
 * SetSliderUpperText(), which read it. On release the drag component snaps the value, and the
 * validate button then has the panel compare that value with correctStep, show the feedback and
 * record the answer.
 */
#include "quiz/quiz_slider.h"

#include <algorithm>
#include <cstdio>

#include "flow/presentation.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "progress/score_manager.h"
#include "xapi/learning_record.h"

namespace cp {

namespace {
// The slider's value as the learner set it (a whole number without a point).
std::string SliderValueText(float value) {
  // %g drops trailing zeros and keeps six significant digits: 40 gives 40, 12.5 gives 12.5 and
  // 33.333332 gives 33.3333.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
}  // namespace

void SliderDataContent::Describe(TypeBuilder& t) {
  t.Field("textContent", &SliderDataContent::textContent);
  t.Field("visibleAtPercentage", &SliderDataContent::visibleAtPercentage);
  t.Field("isCorrect", &SliderDataContent::isCorrect);
}

// --- QuizSliderPanel

void QuizSliderPanel::OnCreate() {
  Progress();
  Tree();
  if (answerSlider) answerSlider->AddValueListener([this](float) { handleMoved = true; });
}

// Destroys the whole label objects, since each label is a full copy of the template. Clearing the
// list keeps the next case from starting with references to destroyed objects.
void QuizSliderPanel::OnDisable() {
  for (const auto& label : AddedTexts)
    if (label) gameObject()->scene()->Destroy(label->gameObject());
  AddedTexts.clear();
}

void QuizSliderPanel::SetStartValue(float value) {
  if (answerSlider) answerSlider->SetValue(value);
}

void QuizSliderPanel::SetNoOfSteps(int value) {
  if (answerSlider) answerSlider->maxValue = static_cast<float>(value >= 1 ? value : noOfSteps);
}

// Moves both horizontal anchors to the same fraction, so 25 on a maximum of 100 puts them at 0.25;
// the clamp keeps the fraction within 0 to 1.
void QuizSliderPanel::PlaceHandle() {
  if (!answerSlider || !sliderHandle) return;
  const float v = std::clamp(answerSlider->NormalizedValue(), 0.0f, 1.0f);
  sliderHandle->rect.anchorMin.x = v;
  sliderHandle->rect.anchorMax.x = v;
}

// Uses the real handle to find each label's place: the slider is set to the mark, the handle
// follows, and a copy of the template takes over the handle's position. A null mark list gives no
// labels but still resets the slider and hides the template.
void QuizSliderPanel::SetSliderUpperText() {
  AddedTexts.clear();
  if (!answerSlider || !upperTextTemplate || !sliderHandle || !textTemplateParent) {
    Log::Error("SetSliderUpperText: " + gameObject()->Path() +
               " needs its slider, label template, handle and label parent");
    return;
  }
  Scene* scene = gameObject()->scene();
  if (sliderDataContents) {
    for (const SliderDataContent& mark : *sliderDataContents) {
      // The position is a percentage and is scaled to the slider's range: 25 gives 25 on a maximum
      // of 100 and 10 on a maximum of 40.
      answerSlider->SetValue(mark.visibleAtPercentage / 100.0f * answerSlider->maxValue);
      PlaceHandle();
      GameObject* copy = scene->Instantiate(*upperTextTemplate->gameObject(), sliderHandle.get());
      copy->SetLocalPosition(sliderHandle->LocalPosition());
      copy->rect.anchoredPosition = sliderHandle->rect.anchoredPosition;
      Text* label = copy->GetComponent<Text>();
      label->text = mark.textContent;
      // Leaving the handle's hierarchy keeps the label at its mark when the handle moves on. The
      // vertical offset follows the move and so is applied under the new parent.
      copy->SetParent(textTemplateParent.get(), true);
      copy->rect.anchoredPosition.y += YTextTransform;
      copy->SetActive(true);
      AddedTexts.push_back(label);
    }
  }
  // The loop leaves the slider on the last mark, so value and handle go back to 0 together.
  answerSlider->SetValue(0);
  PlaceHandle();
  upperTextTemplate->gameObject()->SetActive(false);
}

void QuizSliderPanel::SetSliderDragValues() {
  if (sliderDrag) sliderDrag->SetStartValues();
}

void QuizSliderPanel::SetFixedSliderHandle() {
  if (handleMoved && answerSlider)
    Log::Info("current value: " + std::to_string(answerSlider->value));
}

void QuizSliderPanel::GoodAnswerLogic() {
  GoodAnswer();
  if (AnimationComponent* expert = ExpertAnimation()) expert->PlayAnimation(expert->winParameter);
}

// Hides the other two feedback panels first, so that an earlier verdict does not stay beside the
// fail panel.
void QuizSliderPanel::FailAnswerLogic() {
  if (goodPanel) goodPanel->SetActive(false);
  if (intermediaryPanel) intermediaryPanel->SetActive(false);
  if (failPanel) failPanel->SetActive(true);
  if (AnimationComponent* expert = ExpertAnimation()) expert->PlayAnimation(expert->loseParameter);
}

// One comparison decides feedback and score: a right answer earns ScoreAddon out of ScoreAddon, a
// wrong one 0. Whole-number marks can be matched exactly because snapping assigns the mark's own
// position.
void QuizSliderPanel::CheckAnswer() {
  const float v = answerSlider ? answerSlider->value : 0;
  int extraScore = 0;
  // Compared exactly: a right mark at a fractional position can never be hit.
  if (v == static_cast<float>(correctStep)) {
    GoodAnswerLogic();
    extraScore = ScoreManager::ScoreAddon;
  } else {
    FailAnswerLogic();
  }
  const std::string questionText = question ? question->text : std::string();
  // Success is read off the score, so it relies on ScoreAddon being above 0.
  xapi::Answered({.response = SliderValueText(v),
                  .success = extraScore > 0,
                  .raw = extraScore,
                  .max = ScoreManager::ScoreAddon});
  AdvanceIfQuestionIsNew(questionText, questions);
  StoreData(questionText, this);
  // The text the exporter received: the first UI text of the panel's hierarchy.
  Text* first = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
  RecordAnswer(UIActivator::Instance()->quizPanel.get(), questionText,
               first ? first->text : std::string(), true, true, extraScore);
  AdvanceIfFirstQuestion();
}

void QuizSliderPanel::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
  t.Field("answerSlider", &QuizSliderPanel::answerSlider);
  t.Field("upperTextTemplate", &QuizSliderPanel::upperTextTemplate);
  t.Field("textTemplateParent", &QuizSliderPanel::textTemplateParent);
  t.Field("sliderHandle", &QuizSliderPanel::sliderHandle);
  t.Field("sliderDrag", &QuizSliderPanel::sliderDrag);
  t.Field("YTextTransform", &QuizSliderPanel::YTextTransform);
  t.Field("noOfSteps", &QuizSliderPanel::noOfSteps);
  t.Method("CheckAnswer", &QuizSliderPanel::CheckAnswer);
  t.Method("SetStartValue", &QuizSliderPanel::SetStartValue);
  t.Method("SetNoOfSteps", &QuizSliderPanel::SetNoOfSteps);
  t.Method("SetCorrectStep", &QuizSliderPanel::SetCorrectStep);
  t.Method("SetSliderDragValues", &QuizSliderPanel::SetSliderDragValues);
  t.Method("SetSliderUpperText", &QuizSliderPanel::SetSliderUpperText);
  t.Method("SetFixedSliderHandle", &QuizSliderPanel::SetFixedSliderHandle);
}

// --- SliderDrag

void SliderDrag::OnCreate() {
  if (auto* slider = GetComponent<Slider>()) slider->AddReleaseListener([this] { OnPointerUp(); });
}

float SliderDrag::SliderValue() const {
  auto* slider = GetComponent<Slider>();
  return slider ? slider->value : 0;
}

void SliderDrag::SetSliderValue(float v) {
  if (auto* slider = GetComponent<Slider>()) slider->SetValue(v);
}

void SliderDrag::OnPointerUp() {
  SetFixedSliderHandle();
  if (EndDrag.empty()) return;
  const float value = SliderValue();
  // Iterates over a copy, because a listener that subscribes or unsubscribes during the call would
  // change EndDrag under the loop. A listener removed meanwhile still gets this call.
  auto listeners = EndDrag;
  for (auto& [id, listener] : listeners) listener(value);
  Log::Info("!!");
}

// The list pointer is taken here and not followed afterwards, so this must run again when the
// panel gets another list. Without a panel or list it is null, and a release leaves the value
// where it is.
void SliderDrag::SetStartValues() {
  sliderPanel = gameObject()->GetComponentInParent<QuizSliderPanel>(IncludeInactive::Yes);
  sliderDataContents = sliderPanel ? sliderPanel->GetSliderDataContent() : nullptr;
}

// Finds the interval holding the value and moves to its nearer end; an exact midpoint goes to the
// lower one. With marks at 25 and 50 and a maximum of 100, 10 goes to 0, 13 to 25, 30 to 25 and 80
// to 100. Mark percentages are compared with the slider's value directly, which presumes a maximum
// of 100.
void SliderDrag::SetFixedSliderHandle() {
  if (!sliderDataContents) return;
  SliderMarks& marks = *sliderDataContents;
  // The intervals are built from neighbouring entries, so the marks must be in ascending order.
  std::sort(marks.begin(), marks.end(), [](const SliderDataContent& a, const SliderDataContent& b) {
    return a.visibleAtPercentage < b.visibleAtPercentage;
  });
  auto* slider = GetComponent<Slider>();
  const float v = SliderValue();
  const float max = slider ? slider->maxValue : 100;
  const size_t n = marks.size();
  for (size_t i = 0; i < n; ++i) {
    const float p = marks[i].visibleAtPercentage;
    // Taken for values up to the first mark; higher ones are caught by the pair test of an earlier
    // pass. A value of 0 matches no branch and stays.
    if (v > 0 && v <= p) {
      SetSliderValue(v > p * 0.5f ? p : 0);
      return;
    }
    if (i + 1 < n) {
      const float next = marks[i + 1].visibleAtPercentage;
      if (p < v && v <= next) {
        SetSliderValue(v > p + (next - p) * 0.5f ? next : p);
        return;
      }
    } else if (p < v && v <= max) {
      SetSliderValue(v > p + (max - p) * 0.5f ? max : p);
      return;
    }
  }
}

// Ids count up from 0 and are not reused, so 0 is a valid id and a stale id cannot remove a newer
// listener.
int SliderDrag::SubscribeEndDrag(EndSliderDragEventHandler handler) {
  EndDrag.emplace_back(nextListener, std::move(handler));
  return nextListener++;
}

void SliderDrag::UnsubscribeEndDrag(int id) {
  std::erase_if(EndDrag, [id](const auto& entry) { return entry.first == id; });
}

void SliderDrag::Describe(TypeBuilder& t) {
  t.Method("OnPointerUp", &SliderDrag::OnPointerUp);
  t.Method("SetStartValues", &SliderDrag::SetStartValues);
}

// --- QuizSliderValiderButton

void QuizSliderValiderButton::OnClick() {
  // A panel found once is kept; a failed search is repeated on the next click.
  if (!sliderPanel)
    sliderPanel = gameObject()->GetComponentInParent<QuizSliderPanel>(IncludeInactive::Yes);
  if (sliderPanel)
    sliderPanel->CheckAnswer();
  else
    Log::Error("QuizSliderValiderButton " + gameObject()->Path() + ": no slider panel above it");
}

void QuizSliderValiderButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &QuizSliderValiderButton::OnClick);
}

}  // namespace cp
