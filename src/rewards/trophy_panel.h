// The trophy screen.
// FIXME: showing the won and empty trophies comes with the trophy issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class TrophyPanel : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
