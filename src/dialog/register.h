#pragma once

namespace cp {
// Registers the picture, title, info and expert panels, their setters and the
// dialog classes. Call after RegisterFlowComponents() (ContentSetter first).
void RegisterDialogComponents();
}  // namespace cp
