#pragma once

namespace cp {
// Describes the free-text and rating case kinds with their course-file forms.
// Called by RegisterAnswersComponents().
void RegisterAnswersCaseKinds();
}  // namespace cp
