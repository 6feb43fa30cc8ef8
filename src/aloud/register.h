#pragma once

namespace cp {
// Registers ReadAloud, SpeakerButton and the settings screen.
void RegisterAloudComponents();
}  // namespace cp
