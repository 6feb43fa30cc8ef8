#pragma once

namespace cp {
// Registers the progress record, the preferences wrapper, the score text and
// the exporter.
void RegisterProgressComponents();
}  // namespace cp
