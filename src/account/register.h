#pragma once

namespace cp {
// Registers the account components (the login panel).
void RegisterAccountComponents();
}  // namespace cp
