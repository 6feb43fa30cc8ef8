#pragma once

namespace cp {
// Registers the quiz panels and quiz cases. Call after RegisterFlowComponents().
void RegisterQuizComponents();
}  // namespace cp
