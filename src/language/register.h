#pragma once

namespace cp {
// Registers LanguageButton, ChangeLanguageButton and the Arabic text shapers.
void RegisterLanguageComponents();
}  // namespace cp
