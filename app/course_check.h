// The course checker (courseplay --check) and the one way load problems are
// shown: each once, as "file:line: error: message" or "file:line: warning:
// message", the form editors and terminals know.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "command_line.h"

namespace cp::player {

// "file:line: reason" from the loaders, as "file:line: error: reason" (or
// warning); a problem without a line keeps "file: error: reason".
[[nodiscard]] std::string FormatProblem(const std::string& problem, bool error);

// Prints each problem once, errors first in the order found, then warnings.
void PrintProblems(std::ostream& out, const std::vector<std::string>& errors,
                   const std::vector<std::string>& warnings);

// Loads the scene and the course with no window and reports every problem
// once on standard output. Returns 0 when there is no error (warnings
// allowed), 1 otherwise.
[[nodiscard]] int RunCourseCheck(const Options& options);

}  // namespace cp::player
