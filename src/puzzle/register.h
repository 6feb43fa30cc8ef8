#pragma once

namespace cp {
// Registers the word puzzle case, panel and template root. Call after RegisterFlowComponents().
void RegisterPuzzleComponents();
}  // namespace cp
