#pragma once

namespace cp {
// Registers the 3D scene's components (the camera teleport).
void RegisterScene3dComponents();
}  // namespace cp
