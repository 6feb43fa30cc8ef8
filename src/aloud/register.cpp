/*
 * Adds three components to the type registry; finding ReadAloud there already makes a repeated
 * call do nothing.
 */
#include "aloud/register.h"

#include "aloud/read_aloud.h"
#include "aloud/settings_panel.h"
#include "aloud/speaker_button.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAloudComponents() {
  auto& r = Registry();
  if (r.Find("ReadAloud")) return;
  r.Add<ReadAloud>();
  r.Add<SpeakerButton>();
  r.Add<SettingsPanel>();
}

}  // namespace cp
