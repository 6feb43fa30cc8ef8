#pragma once

namespace cp {
// Describes the quiz case kinds (with the course-file form of the
// multiple-choice quiz). Called by RegisterQuizComponents().
void RegisterQuizCaseKinds();
}  // namespace cp
