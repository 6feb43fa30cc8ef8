// The character dialog's classes as far as the course flow needs them: the
// flow re-enters a dialog case at its last bubble, and the chapter's intro
// text filler looks for the tutorial intro marker. Their play comes with the
// dialog panel itself.
#pragma once

#include <vector>

#include "flow/content_tree.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class DialogBubbleSetter : public Component {
 public:
  int characterType = 0;  // left 0, right 1, middle 2
  static void Describe(TypeBuilder& t);
};

class DialogPanel : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

class DialogPanelSetter : public ContentSetter {
 public:
  std::vector<Ref<DialogBubbleSetter>> dialogBubbles;  // the conversation in play order
  int LocalBubbleIndex = 0;                            // the bubble on show

  // Shows the registry's dialog panel (its filling comes with the dialog panel).
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class TutorialIntroTextSetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
