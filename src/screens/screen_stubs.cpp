// The screens whose behaviour comes with the screens issue: their
// descriptions and the few operations the flow already calls.
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "progress/score_text.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "screens/fade_panel.h"
#include "screens/scroll_view_component.h"
#include "screens/subchapter_panel.h"
#include "screens/top_bar.h"

namespace cp {

namespace {
// Prefers the manager known to GOManager and falls back to the singleton. The end panels call
// through the result directly, so one of the two has to exist by the time a player can click.
GameManager* Flow() {
  GameManager* flow = GOManager::Instance()->GetGameManager();
  return flow ? flow : GameManager::Instance();
}
}  // namespace

void ScrollViewComponent::Describe(TypeBuilder& t) {
  t.Field("startMaxValue", &ScrollViewComponent::startMaxValue);
  t.Field("decreaseValue", &ScrollViewComponent::decreaseValue);
  t.Field("speed", &ScrollViewComponent::speed);
  t.Field("scroll", &ScrollViewComponent::scroll);
  t.Field("moveScrollViewButton", &ScrollViewComponent::moveScrollViewButton);
  t.Field("chaptersPanels", &ScrollViewComponent::chaptersPanels);
  t.Field("subChapterPanel", &ScrollViewComponent::subChapterPanel);
}

// Describes the fields shared by both end panels, which take them over through Base; a new shared
// field needs adding only here.
void EndPanelBase::Describe(TypeBuilder& t) {
  t.Field("infoText", &EndPanelBase::infoText);
  t.Field("infoImage", &EndPanelBase::infoImage);
  t.Field("topBar", &EndPanelBase::topBar);
  t.Field("scoreText", &EndPanelBase::scoreText);
}

void EndOfSubChapterPanel::Describe(TypeBuilder& t) {
  t.Base<EndPanelBase>();
  t.Method("OnClick", &EndOfSubChapterPanel::OnClick);
}

void EndOfSubChapterPanel::OnClick() {
  // The panel decides nothing itself: what follows the subchapter is up to GameManager, and
  // EndOfChapterPanel hands over in the same way.
  Flow()->CheckEndOfSubChapters();
}

void EndOfChapterPanel::Describe(TypeBuilder& t) {
  t.Base<EndPanelBase>();
  t.Method("OnClick", &EndOfChapterPanel::OnClick);
}

void EndOfChapterPanel::OnClick() {
  Flow()->CheckEndOfChapters();
}

void FadePanel::Describe(TypeBuilder& t) {
  t.Field("uIView", &FadePanel::uIView);
  t.Method("FadeOut", &FadePanel::FadeOut);
  t.Method("FadeIn", &FadePanel::FadeIn);
}

void FadePanel::FadeOut() {
  // Without a view the call does nothing, so callers need no check of their own.
  if (uIView) uIView->Show();
}

void FadePanel::FadeIn() {
  // Nothing in this class hides the cover by itself, so each FadeOut needs a later FadeIn to make
  // the screen visible again.
  if (uIView) uIView->Hide();
}

void TopBar::Describe(TypeBuilder& t) {
  t.Field("subChapterName", &TopBar::subChapterName);
  t.Field("chapterName", &TopBar::chapterName);
  t.Field("slider", &TopBar::slider);
}

}  // namespace cp
