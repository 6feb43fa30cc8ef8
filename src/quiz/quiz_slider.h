// The slider quiz: the answer is a position on a 0..100 slider with labelled
// marks above its track; the handle snaps to a mark (or an end) on release,
// and a validate button judges the position.
//
// Index:
//   SliderDataContent        one mark: label, position in percent, right or not
//   QuizSliderPanel          the shared panel: marks, judging, recording
//   SliderDrag               on the slider control: snapping on release
//   QuizSliderValiderButton  on the validate button
//
// The panel judges and records like the multiple-choice panel, whose
// feedback, expert, top bar and first-answer rule it shares: it is a
// QuizPanel without answer buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quiz/quiz_panels.h"

namespace cp {

class Slider;
class SliderDrag;

struct SliderDataContent {
  std::string textContent;        // the mark's label
  float visibleAtPercentage = 0;  // position, in percent of the track
  bool isCorrect = false;
  static void Describe(TypeBuilder& t);
};

using SliderMarks = std::vector<SliderDataContent>;

class QuizSliderPanel : public QuizPanel {
 public:
  Ref<Slider> answerSlider;
  Ref<Text> upperTextTemplate;        // copies become the mark labels
  std::vector<Ref<Text>> AddedTexts;  // the labels of the current case

  void OnCreate() override;
  // Hiding the panel destroys the labels.
  void OnDisable() override;

  // Judges the current position; called by the validate button.
  void CheckAnswer();
  void SetStartValue(float value);
  // The slider's maximum: `value` when at least 1, else the panel's noOfSteps.
  void SetNoOfSteps(int value);
  void SetCorrectStep(int value) { correctStep = value; }
  // The current case's marks: the setter's own list, shared with the drag component.
  SliderMarks* GetSliderDataContent() const { return sliderDataContents; }
  void SetSliderDataContent(SliderMarks* list) { sliderDataContents = list; }
  void SetSliderDragValues();
  void SetSliderUpperText();
  // Logs the value once the platform has reported the handle as moved.
  void SetFixedSliderHandle();

  static void Describe(TypeBuilder& t);

 private:
  void GoodAnswerLogic();
  void FailAnswerLogic();
  // Puts the handle where the slider's value is, as the drawing does, so
  // that labels placed at it stand at the mark.
  void PlaceHandle();

  Ref<GameObject> textTemplateParent;
  Ref<GameObject> sliderHandle;
  Ref<SliderDrag> sliderDrag;
  float YTextTransform = -70;
  int noOfSteps = 100;
  int correctStep = 0;
  SliderMarks* sliderDataContents = nullptr;  // owned by the case's setter (lives with the scene)
  std::vector<std::string> questions;
  bool handleMoved = false;
};

class SliderDrag : public Component {
 public:
  using EndSliderDragEventHandler = std::function<void(float)>;

  void OnCreate() override;
  // The pointer that pressed the slider is released: snap, then notify.
  void OnPointerUp();
  void SetStartValues();
  // Sorts the marks and snaps the value to 0, a mark or the maximum.
  void SetFixedSliderHandle();
  // Listeners of the snapped value; the system itself registers none.
  int SubscribeEndDrag(EndSliderDragEventHandler handler);
  void UnsubscribeEndDrag(int id);

  static void Describe(TypeBuilder& t);

 private:
  float SliderValue() const;
  void SetSliderValue(float v);

  SliderMarks* sliderDataContents = nullptr;
  std::vector<std::pair<int, EndSliderDragEventHandler>> EndDrag;
  int nextListener = 0;
  Ref<QuizSliderPanel> sliderPanel;
};

class QuizSliderValiderButton : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<QuizSliderPanel> sliderPanel;
};

}  // namespace cp
