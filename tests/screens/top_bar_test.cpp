// The top bar and the progress sliders: the shared question counter, the
// frame-by-frame sliding, the speed factor.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui/accessibility.h"
#include "platform/ui/elements.h"
#include "registration.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

class TopBarTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    canvas = scene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    // The clicked subchapter button, its slider at 2.7 of 5.
    GameObject* button = scene().CreateObject("Sub", canvas);
    sub = button->AddComponent<SubChapterButton>();
    subSlider = scene().CreateObject("Progress", button)->AddComponent<Slider>();
    subSlider->maxValue = 5;
    subSlider->value = 2.7f;
    button->name = "Sub name";
    SubChapterButton::ClickedSubChapter = sub;
    GameObject* chapter = scene().CreateObject("Chapter name", canvas);
    ChapterButton::ClickedChapterButton = chapter->AddComponent<ChapterButton>();
    scene().Start();
  }

  // A quiz panel's top bar (switched off until the panel shows).
  TopBar* Bar(const std::string& name, bool withSlider = true) {
    GameObject* panel = scene().CreateObject(name, canvas);
    panel->SetActive(false);
    auto* bar = panel->AddComponent<TopBar>();
    bar->chapterName = scene().CreateObject("Chapter", panel)->AddComponent<Text>();
    bar->subChapterName = scene().CreateObject("SubChapter", panel)->AddComponent<Text>();
    if (withSlider) {
      GameObject* s = scene().CreateObject("Progress", panel);
      bar->slider = s->AddComponent<Slider>();
      s->AddComponent<SliderComponent>();
      bar->slider->value = 4;
    }
    return bar;
  }
  // One sliding step at the frame time of the engine: 0.1 x 10 x 2.7 x dt.
  float Step() const { return 0.1f * 10 * 2.7f * Engine::Get().clock().DeltaTime(); }

  GameObject* canvas = nullptr;
  SubChapterButton* sub = nullptr;
  Slider* subSlider = nullptr;
};

TEST_F(TopBarTest, TheFirstBarOfASubchapterTakesTheCountFromItsSliderAndSlidesOneStepPast) {
  TopBar* bar = Bar("Quiz");
  bar->gameObject()->SetActive(true);
  EXPECT_EQ(bar->chapterName->text, "Chapter name");
  EXPECT_EQ(bar->subChapterName->text, "Sub name");
  EXPECT_TRUE(sub->TopBarSliderSet);
  EXPECT_TRUE(TopBar::firstSliderValueSet);
  EXPECT_EQ(bar->slider->maxValue, 5);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 2);
  EXPECT_FLOAT_EQ(bar->slider->GetComponent<SliderComponent>()->TempSpeed(), 27);
  Frames(3);
  EXPECT_NEAR(bar->slider->value, 2 + Step(), 1e-4f);

  // A newly answered question: the count is 3, the bar jumps to it and one step past.
  bar->IncreaseSliderValue(true);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 3);
  Frames(3);
  const float factor = 10 * 2.0f;  // the speed follows the bar's value when the answer came
  EXPECT_GT(bar->slider->value, 3);
  EXPECT_LE(bar->slider->value, 3 + 0.1f * (factor + 10) * Engine::Get().clock().DeltaTime());
}

TEST_F(TopBarTest, ALaterBarOfTheSameSubchapterKeepsItsValueAndTheCount) {
  TopBar* first = Bar("Quiz");
  first->gameObject()->SetActive(true);
  SliderComponent::CommonSliderValue = 4;  // two more questions answered meanwhile
  subSlider->value = 1;
  TopBar* second = Bar("Slider quiz");
  second->slider->value = 3.5f;
  second->gameObject()->SetActive(true);
  // Not reset to 0, the count not taken again: it slides from the count of 4.
  EXPECT_EQ(SliderComponent::CommonSliderValue, 4);
  Frames(3);
  EXPECT_GT(second->slider->value, 4);
  EXPECT_LT(second->slider->value, 4.1f);
}

TEST_F(TopBarTest, AnInactiveSliderDoesNotSlideAndNothingIsKeptForLater) {
  TopBar* bar = Bar("Quiz");
  auto* sliding = bar->slider->GetComponent<SliderComponent>();
  sliding->SetSpeed(5, true);
  sliding->StartSliding(3.0f);
  bar->gameObject()->SetActive(true);
  bar->gameObject()->SetActive(false);
  bar->slider->value = 0;
  bar->gameObject()->SetActive(true);
  Frames(5);
  // Only the bar's own start moved it (to the count), not the earlier request.
  EXPECT_NEAR(bar->slider->value, 2 + Step(), 1e-4f);
}

TEST_F(TopBarTest, TheSpeedFactorFollowsTheTargetOnlyWhenAskedAndPositive) {
  TopBar* bar = Bar("Quiz");
  auto* sliding = bar->slider->GetComponent<SliderComponent>();
  struct Case {
    float value;
    bool increase;
    float factor;
  };
  for (const Case& c :
       {Case{0, true, 10}, Case{3, false, 10}, Case{-2, true, 10}, Case{3, true, 30}}) {
    sliding->SetSpeed(c.value, c.increase);
    EXPECT_FLOAT_EQ(sliding->TempSpeed(), c.factor) << c.value << " " << c.increase;
  }
}

TEST_F(TopBarTest, ABarWithoutASliderOnlySetsItsTexts) {
  TopBar* bar = Bar("Title", false);
  bar->gameObject()->SetActive(true);
  EXPECT_EQ(bar->chapterName->text, "Chapter name");
  EXPECT_EQ(bar->subChapterName->text, "Sub name");
  EXPECT_FALSE(sub->TopBarSliderSet);
  EXPECT_FALSE(TopBar::firstSliderValueSet);
  bar->IncreaseSliderValue(true);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 0);
}

}  // namespace
}  // namespace cp

namespace cp {
namespace {

TEST_F(TopBarTest, WithCalmerMotionASweepEndsAtOnceOneStepPastItsTarget) {
  Accessibility().reducedMotion = true;
  TopBar* bar = Bar("Quiz");
  bar->gameObject()->SetActive(true);
  auto* sliding = bar->slider->GetComponent<SliderComponent>();
  sliding->SetSpeed(5, true);
  bar->slider->value = 1;
  sliding->StartSliding(3.0f);
  // No frame has run: the slider is where the frames would have taken it.
  EXPECT_NEAR(bar->slider->value, 3 + 0.1f * 50 * Engine::kFixedStep, 1e-4f);
  Frames(3);
  EXPECT_NEAR(bar->slider->value, 3 + 0.1f * 50 * Engine::kFixedStep, 1e-4f);
  Accessibility().reducedMotion = false;
}

}  // namespace
}  // namespace cp
