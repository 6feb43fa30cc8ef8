/*
 * Moves progress sliders step by step and fills a top bar from the chapter and subchapter buttons
 * clicked last. When a bar becomes active it sets its texts, then takes one of two routes: under
 * an end panel the slider runs from where it stands to its maximum, elsewhere it jumps to a shared
 * count and steps just past it. That count and the flag saying it was taken over are static, so
 * the bars have them in common. The speed is kept in the component and read at each step.
 */
#include "screens/top_bar.h"

#include "flow/go_manager.h"
#include "platform/engine.h"
#include "platform/ui/accessibility.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "screens/chapter_button.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "screens/subchapter_button.h"

namespace cp {

// --- SliderComponent

void SliderComponent::Describe(TypeBuilder& t) {
  t.Field("slider", &SliderComponent::slider);
  t.Field("addedValue", &SliderComponent::addedValue);
  t.Field("speed", &SliderComponent::speed);
}

Slider* SliderComponent::GetSlider() {
  // Looked up once and kept. CanSlide calls this before a sweep starts, which matters because both
  // coroutines read the slider field directly and do nothing when it is null.
  if (!slider) slider = GetComponent<Slider>();
  return slider.get();
}

void SliderComponent::SetSpeed(float value, bool increaseSpeed) {
  // With the default speed of 10, a value of 4 gives 40, which at the default addedValue of 0.1 is
  // 4 units a second. A value of 0 would bring the slider to a halt, so it falls back to the plain
  // speed.
  tempSpeed = value > 0 && increaseSpeed ? speed * value : speed;
}

void SliderComponent::SweepAtOnce(Slider& s, float target) {
  // Calmer motion: where the sweep would end, a step past the target.
  if (s.value > target) return;
  s.SetValue(target);
  s.SetValue(s.value + addedValue * tempSpeed * Engine::kFixedStep);
}

void SliderComponent::Step(Slider& s) {
  s.SetValue(s.value + addedValue * tempSpeed * Engine::Get().clock().DeltaTime());
}

bool SliderComponent::CanSlide() {
  // A slider that is not on screen does not move; nothing is kept for later.
  return GetSlider() && gameObject()->activeInHierarchy();
}

void SliderComponent::StartSliding() {
  if (CanSlide()) StartCoroutine(SlideToCommon());
}

void SliderComponent::StartSliding(float completedValue) {
  if (CanSlide()) StartCoroutine(SlideTo(completedValue));
}

void SliderComponent::StartSliding(float completedValue, float added) {
  if (CanSlide()) StartCoroutine(SlideTo(completedValue + added));
}

Task SliderComponent::SlideToCommon() {
  Ref<Slider> s = slider;
  if (!s) co_return;
  s->SetValue(static_cast<float>(CommonSliderValue));
  if (Accessibility().reducedMotion) {
    SweepAtOnce(*s, static_cast<float>(CommonSliderValue));
    co_return;
  }
  // The counter is read again on each pass, so a count raised during the sweep extends it.
  // Starting at 4 with speed 40, a 0.02 s frame makes it 4.08, which is past the counter and ends
  // the loop.
  while (s && s->value <= static_cast<float>(CommonSliderValue)) {
    Step(*s);
    co_await NextFrame();
  }
}

Task SliderComponent::SlideTo(float target) {
  Ref<Slider> s = slider;
  if (s && Accessibility().reducedMotion) {
    SweepAtOnce(*s, target);
    co_return;
  }
  // Unlike SlideToCommon, this starts from the present value, so a slider already above the target
  // stays put.
  while (s && s->value <= target) {
    Step(*s);
    co_await NextFrame();
  }
}

// --- TopBar

void TopBar::Describe(TypeBuilder& t) {
  t.Field("subChapterName", &TopBar::subChapterName);
  t.Field("chapterName", &TopBar::chapterName);
  t.Field("slider", &TopBar::slider);
  t.Method("SetTopBarText", &TopBar::SetTopBarText);
  t.Method("IncreaseSliderValue", &TopBar::IncreaseSliderValue);
  t.Method("AddValueToSlider", &TopBar::AddValueToSlider);
}

SliderComponent* TopBar::Sliding() {
  return slider ? slider->GetComponent<SliderComponent>() : nullptr;
}

void TopBar::OnEnable() {
  SetTopBarText();
  // Inactive ancestors count too, so the route depends on where the bar sits, not on whether the
  // end panel is switched on.
  if (gameObject()->GetComponentInParent<EndOfSubChapterPanel>(IncludeInactive::Yes) ||
      gameObject()->GetComponentInParent<EndOfChapterPanel>(IncludeInactive::Yes))
    SetSliderFinalValues();
  else
    SetTopBarSliderValues();
}

void TopBar::SetTopBarText() {
  if (chapterName)
    if (ChapterButton* chapter = ChapterButton::ClickedChapterButton.get())
      chapterName->text = chapter->gameObject()->name;
  if (subChapterName)
    if (SubChapterButton* sub = SubChapterButton::ClickedSubChapter.get())
      subChapterName->text = sub->gameObject()->name;
}

namespace {
// The progress slider of the clicked subchapter button, which a bar follows.
Slider* ClickedSubChapterSlider() {
  SubChapterButton* clicked = SubChapterButton::ClickedSubChapter.get();
  Slider* s = clicked ? clicked->GetSlider() : nullptr;
  if (!s) Log::Warning("TopBar: no subchapter slider to follow");
  return s;
}

// How many of the clicked subchapter's questions the learner has answered:
// the count in the progress record, which the subchapter's slider rises
// towards (it may still be on its way when the subchapter is tapped); the
// slider's value when the record has no entry for it.
int AnsweredQuestions(const Slider& subChapterSlider) {
  GOManager* locator = GOManager::Instance();
  SaveGameProgress* progress = locator ? locator->GetSaveGameProgress() : nullptr;
  const int c = progress ? progress->GetCommonChapterIndex() : -1;
  const int s = progress ? progress->GetCommonSubChapterIndex() : -1;
  // A missing progress object gives -1 as well and shares this fallback. The cast drops the
  // fraction: a slider caught at 3.7 counts as 3.
  if (c < 0 || s < 0) return static_cast<int>(subChapterSlider.value);
  return static_cast<int>(progress->chapters[static_cast<size_t>(c)]
                              .subChapters[static_cast<size_t>(s)]
                              .questions.size());
}
}  // namespace

void TopBar::SetTopBarSliderValues() {
  if (!slider) return;
  Slider* s = ClickedSubChapterSlider();
  if (!s) return;
  // Not null here, since ClickedSubChapterSlider returns a slider just when a button was clicked.
  SubChapterButton* clicked = SubChapterButton::ClickedSubChapter.get();
  if (!clicked->TopBarSliderSet) {
    slider->SetValue(0);
    clicked->TopBarSliderSet = true;
  }
  slider->maxValue = s->maxValue;
  SliderComponent* sliding = Sliding();
  if (!sliding) return;
  sliding->SetSpeed(s->value, true);
  // While the flag is set the counter is left alone; reading it again would overwrite what
  // IncreaseSliderValue has added.
  if (!firstSliderValueSet) {
    SliderComponent::CommonSliderValue = AnsweredQuestions(*s);
    firstSliderValueSet = true;
  }
  sliding->StartSliding();
}

void TopBar::SetSliderFinalValues() {
  if (!slider) return;
  Slider* s = ClickedSubChapterSlider();
  if (!s) return;
  slider->maxValue = s->maxValue;
  SliderComponent* sliding = Sliding();
  if (!sliding) return;
  sliding->SetSpeed(s->value, true);
  // Fills the bar from its present value; the shared counter is neither read nor changed.
  sliding->StartSliding(slider->maxValue);
}

void TopBar::IncreaseSliderValue(bool increaseSliderValue) {
  if (!slider) return;
  SliderComponent* sliding = Sliding();
  if (!sliding) return;
  sliding->SetSpeed(slider->value, increaseSliderValue);
  // Raised before StartSliding, because SlideToCommon jumps to the counter: from 4 the slider goes
  // to 5 and a step beyond. The argument affects just the speed; the count rises either way.
  SliderComponent::CommonSliderValue += 1;
  sliding->StartSliding();
}

void TopBar::AddValueToSlider(float value) {
  // The value is the target to reach, not an amount to add, and the speed stays as last set.
  if (SliderComponent* sliding = Sliding()) sliding->StartSliding(value);
}

}  // namespace cp
