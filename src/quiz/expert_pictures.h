// The expert character's picture for each clip of its animation controller,
// so that its win, lose and idle animations show on screen: every frame the
// image on the character takes the picture of the current clip.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ExpertPictures : public Component {
 public:
  struct ClipPicture {
    std::string clip;
    Picture picture;
    static void Describe(TypeBuilder& t);
  };

  std::vector<ClipPicture> pictures;  // configured

  void OnUpdate() override;
  static void Describe(TypeBuilder& t);

 private:
  std::string shownClip;
};

}  // namespace cp
