#pragma once

namespace cp {
// Registers the survey components.
void RegisterSurveyComponents();
}  // namespace cp
