// Marks the object whose UI text shows a score (the registry's `score`, the
// end screens' score texts). No fields, no behaviour.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ScoreText : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
