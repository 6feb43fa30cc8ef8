#pragma once

namespace cp {
// Registers the navigation screen classes (base classes first).
void RegisterScreensComponents();
}  // namespace cp
