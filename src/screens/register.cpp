#include "screens/register.h"

#include "platform/reflection.h"
#include "screens/screens.h"
#include "screens/slider_background.h"

namespace cp {

void RegisterScreensComponents() {
  auto& r = Registry();
  if (r.Find("HomePanel")) return;
  r.Add<HomePanel>("HomePanel");
  r.Add<SubChapterPanel>("SubChapterPanel");
  r.Add<ChapterButton>("ChapterButton");
  r.Add<SubChapterButton>("SubChapterButton");
  r.Add<ScrollViewComponent>("ScrollViewComponent");
  r.Add<SliderBackground>("SliderBackground");
  r.Add<EndOfSubChapterPanel>("EndOfSubChapterPanel");
  r.Add<EndOfChapterPanel>("EndOfChapterPanel");
  r.Add<FadePanel>("FadePanel");
  r.Add<TopBar>("TopBar");
  r.Add<MainMenuPanel>("MainMenuPanel");
  r.Add<SlidingMainMenuPanel>("SlidingMainMenuPanel");
  r.Add<ButtonsPanel>("ButtonsPanel");
}

}  // namespace cp
