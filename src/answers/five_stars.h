// The five-star rating case and its shared panel.
// FIXME: the panel's play (choosing stars, sending the rating) comes with the
// open answers issue; until then SetContent() logs that the case cannot be played yet.
#pragma once

#include "flow/content_tree.h"

namespace cp {

class FiveStarsSetter : public ContentSetter, public ServerQuestionId<FiveStarsSetter> {
 public:
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class FiveStarsPanel : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
