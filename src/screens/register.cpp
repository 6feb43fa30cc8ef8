/*
 * Adds the screen components to the type registry and enters their static variables in the
 * process-wide value table. One check at the top covers both halves, so a repeated call changes
 * nothing.
 */
#include "screens/register.h"

#include "platform/process_values.h"
#include "platform/reflection.h"
#include "screens/screens.h"

namespace cp {

void RegisterScreensComponents() {
  auto& r = Registry();
  // HomePanel stands for the whole set: once it is found, everything below is taken as done. A
  // class registered elsewhere under that name would therefore skip all of these entries.
  if (r.Find("HomePanel")) return;
  r.Add<HomePanel>();
  r.Add<SubChapterPanel>();
  r.Add<ChapterButton>();
  r.Add<SubChapterButton>();
  r.Add<ScrollViewComponent>();
  r.Add<ScrollViewButton>();
  r.Add<BackButtonScrollView>();
  r.Add<ContentContainer>();
  r.Add<SliderBackground>();
  r.Add<SliderComponent>();
  r.Add<TopBar>();
  r.Add<EndOfSubChapterPanel>();
  r.Add<EndOfChapterPanel>();
  r.Add<EndOfSubChapterButton>();
  r.Add<EndOfChapterButton>();
  r.Add<EndGamePanel>();
  r.Add<FadePanel>();
  r.Add<MainMenuButton>();
  r.Add<JouerButton>();
  r.Add<ReglesButton>();
  r.Add<TropheesButton>();
  r.Add<MainMenuPanel>();
  r.Add<HomeButton>();
  r.Add<ButtonsPanel>();
  r.Add<SlidingMainMenuPanel>();
  r.Add<SlidingMainMenuButton>();
  r.Add<MainMenuButton_deprecated>();
  r.Add<MainMenuPanel_deprecated>();
  r.Add<Fade>();
  r.Add<NexButton_TutorialContentPanel>();

  ProcessValues& values = ProcessWideValues();
  // Each entry gives a name, a lifetime, the variable itself and a plain value of its type. The
  // entries with the Scene lifetime are references to components, and their value is an empty
  // reference.
  values.Add("ChapterButton.ClickedChapterButton", ValueLifetime::Scene,
             ChapterButton::ClickedChapterButton, Ref<ChapterButton>());
  values.Add("ChapterButton.TutorialCaseButtonComponent", ValueLifetime::Scene,
             ChapterButton::TutorialCaseButtonComponent, Ref<ChapterButton>());
  values.Add("SubChapterButton.ClickedSubChapter", ValueLifetime::Scene,
             SubChapterButton::ClickedSubChapter, Ref<SubChapterButton>());
  // Numbers and flags use the Run lifetime, as they point at no object of a scene.
  values.Add("SliderComponent.CommonSliderValue", ValueLifetime::Run,
             SliderComponent::CommonSliderValue, 0);
  values.Add("TopBar.firstSliderValueSet", ValueLifetime::Run, TopBar::firstSliderValueSet, false);
  values.Add("SlidingMainMenuPanel.IsOpened", ValueLifetime::Run, SlidingMainMenuPanel::IsOpened,
             false);
  values.Add("MainMenuPanel_deprecated.continueGame", ValueLifetime::Run,
             MainMenuPanel_deprecated::continueGame, false);
  values.Add("MainMenuPanel_deprecated.newGame", ValueLifetime::Run,
             MainMenuPanel_deprecated::newGame, false);
  // Back to Scene, unlike the two flags of the same class above, because this one refers to the
  // menu component itself.
  values.Add("MainMenuPanel_deprecated.instance", ValueLifetime::Scene,
             MainMenuPanel_deprecated::instance, Ref<MainMenuPanel_deprecated>());
}

}  // namespace cp
