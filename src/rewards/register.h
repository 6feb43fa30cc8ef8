#pragma once

namespace cp {
// Registers the badge and trophy components.
void RegisterRewardsComponents();
}  // namespace cp
