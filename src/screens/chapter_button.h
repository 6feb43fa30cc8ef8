// The button of one chapter on the home screen, and the current chapter
// selection that the flow, the progress record and the exporter read.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class HomePanel;
class SubChapterPanel;
class UIActivator;
class ScrollViewButton;

class ChapterButton : public Component {
 public:
  Ref<HomePanel> homePanel;              // nearest HomePanel above, found at creation
  Ref<SubChapterPanel> subChapterPanel;  // not read: the registry's panel is used
  int ChapterIndex = 0;                  // position in HomePanel::chapters and chapterSetters
  // The chapter button tapped last.
  static inline Ref<ChapterButton> ClickedChapterButton;
  // The chapter under which the exporter files answers.
  static inline Ref<ChapterButton> TutorialCaseButtonComponent;
  int NoOfSubchapters = 0;   // set by the badge setter
  bool IsCompleted = false;  // set by the badge setter

  void OnCreate() override;
  // Makes this chapter the current one, builds its subchapter list and slides
  // the home screen's scroll view over to it.
  void OnClick();
  // Forwards to the ChapterBadgeSetter on the same object (false without one).
  [[nodiscard]] bool IsChapterComplete();
  // SetMainBadge of the ChapterBadgeSetter on the same object.
  void SetChapterAsComplete();

  static void Describe(TypeBuilder& t);

 private:
  Ref<ScrollViewButton> scrollView;
  Ref<UIActivator> uiActivator;
};

}  // namespace cp
