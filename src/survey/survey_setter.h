// One survey definition under the content tree root.
// FIXME: numbering the survey entries and the survey flow come with the survey issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class SurveySetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
