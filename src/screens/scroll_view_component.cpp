/*
 * Switches the home screen between the chapter list and the subchapter list by showing one view
 * and hiding the other; the scroll position is set only once, at start. A chapter's control slides
 * to the subchapter list through the ScrollViewComponent above it, and the back control slides
 * back and then refreshes the home panel. The subchapter buttons are destroyed separately, after a
 * delay, through the ContentContainer on the subchapter panel's parent. That container destroys
 * only what SetContainerContent last collected, so collecting has to follow each rebuild of the
 * buttons.
 */
#include "screens/scroll_view_component.h"

#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "screens/home_panel.h"
#include "screens/menus.h"
#include "screens/subchapter_button.h"
#include "screens/subchapter_panel.h"

namespace cp {

namespace {
// Shows or hides a view with its animation; a view without one is switched.
void ShowView(GameObject* view, bool show) {
  // Views are optional references, so an unset one is skipped here and callers need not test it.
  if (!view) return;
  if (UIView* animated = view->GetComponent<UIView>()) {
    if (show)
      animated->Show();
    else
      animated->Hide();
  } else {
    view->SetActive(show);
  }
}

// Lets one frame pass and does nothing afterwards. Both slide methods have already switched their
// views when they start it, so no visible change depends on it.
Task OneFrame() {
  co_await NextFrame();
}
}  // namespace

// --- ScrollViewComponent

void ScrollViewComponent::Describe(TypeBuilder& t) {
  t.Field("startMaxValue", &ScrollViewComponent::startMaxValue);
  t.Field("decreaseValue", &ScrollViewComponent::decreaseValue);
  t.Field("speed", &ScrollViewComponent::speed);
  t.Field("scroll", &ScrollViewComponent::scroll);
  t.Field("moveScrollViewButton", &ScrollViewComponent::moveScrollViewButton);
  t.Field("chaptersPanels", &ScrollViewComponent::chaptersPanels);
  t.Field("subChapterPanel", &ScrollViewComponent::subChapterPanel);
  t.Method("SlideHorizontalScrollbarToTheLeft",
           &ScrollViewComponent::SlideHorizontalScrollbarToTheLeft);
  t.Method("SlideHorizontalScrollbarToTheRight",
           &ScrollViewComponent::SlideHorizontalScrollbarToTheRight);
  t.Method("DestroySubchapterPanelsButtons", &ScrollViewComponent::DestroySubchapterPanelsButtons);
}

void ScrollViewComponent::OnStart() {
  if (!scroll) scroll = GetComponent<ScrollView>();
  // Inactive buttons are searched too, so a back control that starts out hidden is still found.
  if (!moveScrollViewButton)
    moveScrollViewButton = gameObject()->GetComponentInChildren<Button>(IncludeInactive::Yes);
  if (moveScrollViewButton) moveScrollViewButton->gameObject()->SetActive(false);
  if (subChapterPanel) ShowView(subChapterPanel->gameObject(), false);
  if (scroll) scroll->SetHorizontalPosition(0);
}

void ScrollViewComponent::SlideHorizontalScrollbarToTheLeft() {
  ShowView(chaptersPanels.get(), false);
  if (subChapterPanel) ShowView(subChapterPanel->gameObject(), true);
  if (moveScrollViewButton) moveScrollViewButton->gameObject()->SetActive(true);
  StartCoroutine(OneFrame());
}

// Leaves the back control visible. DestroyButtonsAfter hides it, once its delay is over.
void ScrollViewComponent::SlideHorizontalScrollbarToTheRight() {
  ShowView(chaptersPanels.get(), true);
  if (subChapterPanel) ShowView(subChapterPanel->gameObject(), false);
  StartCoroutine(OneFrame());
}

void ScrollViewComponent::DestroySubchapterPanelsButtons() {
  destroyButtons = StartCoroutine(DestroyButtonsAfter(0.5f));
}

// Stops the coroutine first, then destroys at once. For a tap 0.2 s into the 0.5 s delay, the old
// buttons go at 0.2 s and nothing runs at 0.5 s. The stopped coroutine's last step is dropped as
// well, so the back control is not hidden.
void ScrollViewComponent::FinishPendingDestroy() {
  if (!destroyButtons.IsRunning()) return;
  destroyButtons.Stop();
  DestroyContainerButtons();
}

// The container is looked up on the panel's `parent`, the same object
// SubChapterPanel::SetSubChapters has collect the new buttons. Without a panel, parent or
// container nothing is destroyed.
void ScrollViewComponent::DestroyContainerButtons() {
  GameObject* content =
      subChapterPanel && subChapterPanel->parent ? subChapterPanel->parent.get() : nullptr;
  if (ContentContainer* container = content ? content->GetComponent<ContentContainer>() : nullptr)
    container->DestroyInstantiatedButtons();
}

Task ScrollViewComponent::DestroyButtonsAfter(float delay) {
  co_await Wait(delay);
  DestroyContainerButtons();
  if (moveScrollViewButton) moveScrollViewButton->gameObject()->SetActive(false);
}

// --- ScrollViewButton

void ScrollViewButton::Describe(TypeBuilder& t) {
  t.Field("parentScrollView", &ScrollViewButton::parentScrollView);
  t.Field("childScrollView", &ScrollViewButton::childScrollView);
  t.Method("SlideScrollView", &ScrollViewButton::SlideScrollView);
}

void ScrollViewButton::OnCreate() {
  if (!parentScrollView)
    parentScrollView =
        gameObject()->GetComponentInParent<ScrollViewComponent>(IncludeInactive::Yes);
  if (!childScrollView)
    childScrollView = gameObject()->GetComponentInParent<ScrollView>(IncludeInactive::Yes);
}

void ScrollViewButton::SlideScrollView() {
  if (parentScrollView) parentScrollView->SlideHorizontalScrollbarToTheLeft();
}

// --- BackButtonScrollView

void BackButtonScrollView::Describe(TypeBuilder& t) {
  t.Method("OnClick", &BackButtonScrollView::OnClick);
}

void BackButtonScrollView::OnCreate() {
  scrollView = gameObject()->GetComponentInParent<ScrollViewComponent>(IncludeInactive::Yes);
}

void BackButtonScrollView::OnClick() {
  // Looked up on a click while still empty and then kept, so a registry that is not available yet
  // is asked again on the next click.
  if (!homePanel)
    if (UIActivator* registry = GOManager::Instance()->GetUiActivator())
      homePanel = registry->homePanel;
  // Comes before the home panel test, so sliding back works even when no home panel is found.
  if (scrollView) scrollView->SlideHorizontalScrollbarToTheRight();
  if (!homePanel) return;
  homePanel->SetChaptersMainBadge();
  if (homePanel->chapterName) homePanel->chapterName->gameObject()->SetActive(false);
  if (homePanel->mainMenuButton) homePanel->mainMenuButton->gameObject()->SetActive(true);
}

// --- ContentContainer

void ContentContainer::Describe(TypeBuilder& t) {
  t.Field("subChapterButtons", &ContentContainer::subChapterButtons);
  t.Method("SetContainerContent", &ContentContainer::SetContainerContent);
  t.Method("DestroyInstantiatedButtons", &ContentContainer::DestroyInstantiatedButtons);
}

void ContentContainer::SetContainerContent() {
  // Starting from an empty list keeps a repeated call from listing a button twice.
  subChapterButtons.clear();
  for (SubChapterButton* button :
       gameObject()->GetComponentsInChildren<SubChapterButton>(IncludeInactive::Yes))
    subChapterButtons.emplace_back(button);
}

void ContentContainer::DestroyInstantiatedButtons() {
  if (subChapterButtons.empty()) return;
  for (const auto& button : subChapterButtons)
    if (button) gameObject()->scene()->Destroy(button->gameObject());
  // Emptying the list makes a second call return early instead of destroying the same objects
  // again.
  subChapterButtons.clear();
}

}  // namespace cp
