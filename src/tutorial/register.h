#pragma once

namespace cp {
// Registers the tutorial's components.
void RegisterTutorialComponents();
}  // namespace cp
