/*
 * Hands a tap to the ReadAloud instance, which chooses between reading and stopping; without an
 * instance the tap does nothing.
 */
#include "aloud/speaker_button.h"

#include "aloud/read_aloud.h"

namespace cp {

void SpeakerButton::OnClick() {
  ReadAloud* reader = ReadAloud::Instance();
  if (!reader) return;
  if (panel)
    reader->ReadOrStop(panel.get());
  else
    reader->ReadOrStopShown();
}

void SpeakerButton::Describe(TypeBuilder& t) {
  t.Field("panel", &SpeakerButton::panel);
  t.Method("OnClick", &SpeakerButton::OnClick);
}

}  // namespace cp
