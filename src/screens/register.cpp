#include "screens/register.h"

#include "platform/reflection.h"
#include "screens/screens.h"

namespace cp {

void RegisterScreensComponents() {
  auto& r = Registry();
  if (r.Find("HomePanel")) return;
  r.Add<HomePanel>("HomePanel");
  r.Add<SubChapterPanel>("SubChapterPanel");
  r.Add<ChapterButton>("ChapterButton");
  r.Add<SubChapterButton>("SubChapterButton");
  r.Add<ScrollViewComponent>("ScrollViewComponent");
  r.Add<ScrollViewButton>("ScrollViewButton");
  r.Add<BackButtonScrollView>("BackButtonScrollView");
  r.Add<ContentContainer>("ContentContainer");
  r.Add<SliderBackground>("SliderBackground");
  r.Add<SliderComponent>("SliderComponent");
  r.Add<TopBar>("TopBar");
  r.Add<EndOfSubChapterPanel>("EndOfSubChapterPanel");
  r.Add<EndOfChapterPanel>("EndOfChapterPanel");
  r.Add<EndOfSubChapterButton>("EndOfSubChapterButton");
  r.Add<EndOfChapterButton>("EndOfChapterButton");
  r.Add<EndGamePanel>("EndGamePanel");
  r.Add<FadePanel>("FadePanel");
  r.Add<MainMenuButton>("MainMenuButton");
  r.Add<JouerButton>("JouerButton");
  r.Add<ReglesButton>("ReglesButton");
  r.Add<TropheesButton>("TropheesButton");
  r.Add<MainMenuPanel>("MainMenuPanel");
  r.Add<HomeButton>("HomeButton");
  r.Add<ButtonsPanel>("ButtonsPanel");
  r.Add<SlidingMainMenuPanel>("SlidingMainMenuPanel");
  r.Add<SlidingMainMenuButton>("SlidingMainMenuButton");
  r.Add<MainMenuButton_deprecated>("MainMenuButton_deprecated");
  r.Add<MainMenuPanel_deprecated>("MainMenuPanel_deprecated");
  r.Add<Fade>("Fade");
  r.Add<NexButton_TutorialContentPanel>("NexButton_TutorialContentPanel");
}

}  // namespace cp
