#pragma once

namespace cp {
// Registers the free-text and rating cases and panels. Call after RegisterFlowComponents().
void RegisterAnswersComponents();
}  // namespace cp
