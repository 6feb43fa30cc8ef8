// Marks the part of a subchapter slider that takes the completed tint.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class SliderBackground : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
