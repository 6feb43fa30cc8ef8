// The top bar of the quiz panels and end screens (chapter and subchapter
// names, a progress slider), and the component that moves every progress
// slider frame by frame towards a target.
//
// Index:
//   SliderComponent  raises its slider's value by one step per frame towards a target
//   TopBar           fills the names and sets up its slider when it becomes active
//
// The top bars of the quiz panels share one question counter,
// SliderComponent::CommonSliderValue, taken over from the subchapter button's
// slider at the first top bar of a subchapter and raised by one for every
// newly answered question (IncreaseSliderValue).
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class Text;
class Slider;
class SaveGameProgress;

class SliderComponent : public Component {
 public:
  // The shared count of answered questions of the current subchapter.
  static inline int CommonSliderValue = 0;

  // The speed factor of the next sliding: speed * value when value > 0 and
  // increaseSpeed, speed otherwise.
  void SetSpeed(float value, bool increaseSpeed);
  // Jumps to CommonSliderValue and takes steps while the value is at most it.
  void StartSliding();
  // Takes steps while the value is at most completedValue.
  void StartSliding(float completedValue);
  // Takes steps while the value is at most completedValue + addedValue.
  void StartSliding(float completedValue, float addedValue);
  [[nodiscard]] float TempSpeed() const { return tempSpeed; }
  Slider* GetSlider();

  static void Describe(TypeBuilder& t);

 private:
  // One step: value += addedValue * tempSpeed * frame time.
  void Step(Slider& s);
  // The sweep's end at once (calmer motion).
  void SweepAtOnce(Slider& s, float target);
  Task SlideToCommon();
  Task SlideTo(float target);
  bool CanSlide();

  Ref<Slider> slider;
  float addedValue = 0.1f;
  float speed = 10;
  Ref<SaveGameProgress> saveGameProgress;  // not used by the logic
  float tempSpeed = 10;
};

class TopBar : public Component {
 public:
  Ref<Text> subChapterName;
  Ref<Text> chapterName;
  Ref<Slider> slider;  // carries a SliderComponent
  // Whether the shared counter has been taken over since the subchapter began.
  static inline bool firstSliderValueSet = false;

  void OnEnable() override;
  // The names of the clicked chapter and subchapter buttons.
  void SetTopBarText();
  // A quiz panel's bar: continues from the subchapter's progress.
  void SetTopBarSliderValues();
  // An end screen's bar: fills up to its maximum.
  void SetSliderFinalValues();
  // A question counted as newly answered: the shared count rises by one.
  void IncreaseSliderValue(bool increaseSliderValue);
  void AddValueToSlider(float value);

  static void Describe(TypeBuilder& t);

 private:
  SliderComponent* Sliding();
};

}  // namespace cp
