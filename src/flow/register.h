#pragma once

namespace cp {
// Registers the content tree, the flow controller, the panel registry, the
// service locator and the presentation helpers. Call right after
// RegisterPlatformComponents(): ContentSetter must be known before any case kind.
void RegisterFlowComponents();
}  // namespace cp
