// The home screen's scroll view between the chapter list and the subchapter
// list, and the controls that slide it.
//
// Index:
//   ScrollViewComponent   shows one of the two views, destroys the subchapter buttons
//   ScrollViewButton      on each chapter button: slides to the subchapter list
//   BackButtonScrollView  the back control: slides back to the chapter list
//   ContentContainer      on the subchapter list's content: the buttons it holds
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class Button;
class ScrollView;
class SubChapterPanel;
class SubChapterButton;
class HomePanel;

class ScrollViewComponent : public Component {
 public:
  float startMaxValue = 0;               // not used by the logic
  float decreaseValue = 0.01f;           // not used by the logic
  float speed = 0;                       // not used by the logic
  Ref<ScrollView> scroll;                // the scroll view on this object when not configured
  Ref<Button> moveScrollViewButton;      // the back control; the first button beneath when absent
  Ref<GameObject> chaptersPanels;        // the chapter list view
  Ref<SubChapterPanel> subChapterPanel;  // the subchapter view

  void OnStart() override;
  // Hides the chapter list, shows the subchapter list and the back control.
  void SlideHorizontalScrollbarToTheLeft();
  // Shows the chapter list and hides the subchapter list.
  void SlideHorizontalScrollbarToTheRight();
  // 0.5 s later: destroys the subchapter buttons and hides the back control.
  void DestroySubchapterPanelsButtons();
  // A chapter tapped within those 0.5 s: the earlier buttons go now, and the
  // pending destruction is cancelled, so that it does not take the new
  // chapter's buttons with it.
  void FinishPendingDestroy();

  static void Describe(TypeBuilder& t);

 private:
  Task DestroyButtonsAfter(float delay);
  void DestroyContainerButtons();
  // The pending destruction; a chapter tap finishes it at once.
  SequenceHandle destroyButtons;
};

class ScrollViewButton : public Component {
 public:
  Ref<ScrollViewComponent> parentScrollView;  // the nearest one above when not configured
  Ref<ScrollView> childScrollView;            // not used by the logic

  void OnCreate() override;
  // Slides the home screen to the subchapter list.
  void SlideScrollView();
  static void Describe(TypeBuilder& t);
};

class BackButtonScrollView : public Component {
 public:
  void OnCreate() override;
  // Slides back to the chapter list and refreshes the chapter badges.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<HomePanel> homePanel;
  Ref<ScrollViewComponent> scrollView;
};

class ContentContainer : public Component {
 public:
  std::vector<Ref<SubChapterButton>> subChapterButtons;

  // Collects every subchapter button beneath the container, inactive ones included.
  void SetContainerContent();
  // Destroys the collected buttons' objects and empties the list.
  void DestroyInstantiatedButtons();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
