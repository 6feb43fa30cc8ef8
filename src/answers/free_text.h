// The free-text case and its shared panel.
// FIXME: the panel's play (typing, sending the answer) comes with the open
// answers issue; until then SetContent() logs that the case cannot be played yet.
#pragma once

#include "flow/content_tree.h"

namespace cp {

class FreeTextSetter : public ContentSetter, public ServerQuestionId<FreeTextSetter> {
 public:
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class FreeTextPanel : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
