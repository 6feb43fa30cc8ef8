// Every component class of the system, for the player, the tests and the
// benchmarks that load whole scenes.
#pragma once

namespace cp {

// The platform's UI elements, then the subsystems, the course flow first (the
// case kinds derive from its content setter). Calling it again changes nothing.
void RegisterAllComponents();

}  // namespace cp
