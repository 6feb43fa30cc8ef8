/*
 * Copies the picture configured for the animator's current clip to the image beside it, touching
 * the image only when the clip name changes.
 */
#include "quiz/expert_pictures.h"

#include "platform/ui/animator.h"
#include "platform/ui/elements.h"

namespace cp {

void ExpertPictures::ClipPicture::Describe(TypeBuilder& t) {
  t.Field("clip", &ClipPicture::clip);
  t.Field("picture", &ClipPicture::picture);
}

void ExpertPictures::OnUpdate() {
  auto* animator = GetComponent<Animator>();
  auto* image = GetComponent<Image>();
  if (!animator || !image) return;
  const std::string clip = animator->CurrentClip(0);
  if (clip == shownClip) return;
  shownClip = clip;
  // A clip without an entry leaves the previous picture; among duplicates the last wins.
  for (const ClipPicture& p : pictures)
    if (p.clip == clip) image->picture = p.picture;
}

void ExpertPictures::Describe(TypeBuilder& t) {
  t.Field("pictures", &ExpertPictures::pictures);
}

}  // namespace cp
