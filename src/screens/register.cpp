#include "screens/register.h"

#include "platform/reflection.h"
#include "screens/screens.h"
#include "screens/slider_background.h"

namespace cp {

void RegisterScreensComponents() {
  auto& r = Registry();
  if (r.Find("HomePanel")) return;
  r.Add<HomePanel>();
  r.Add<SubChapterPanel>();
  r.Add<ChapterButton>();
  r.Add<SubChapterButton>();
  r.Add<ScrollViewComponent>();
  r.Add<SliderBackground>();
  r.Add<EndOfSubChapterPanel>();
  r.Add<EndOfChapterPanel>();
  r.Add<FadePanel>();
  r.Add<TopBar>();
  r.Add<MainMenuPanel>();
  r.Add<SlidingMainMenuPanel>();
  r.Add<ButtonsPanel>();
}

}  // namespace cp
