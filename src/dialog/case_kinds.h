#pragma once

namespace cp {
// Describes the title, picture and dialog case kinds (with the course-file
// forms of the title and picture cases). Called by RegisterDialogComponents().
void RegisterDialogCaseKinds();
}  // namespace cp
