// A child process for a test: the running test once more, in a fresh process
// of this test program.
//
// Unlike a fork, a fresh process is sound beside running threads (a test
// HTTP server's, a worker's): a child forked while another thread holds a
// lock, such as the sanitizer allocator's, may wait on it for ever.
#pragma once

#include <string>
#include <vector>

namespace cp::test {

// Starts this test program on the running test alone, with `env` ("NAME=value")
// added to its environment, and waits for it. Its output is discarded. Returns
// its wait status, or -1 when it could not be started.
int RunThisTestInAChild(const std::vector<std::string>& env);

}  // namespace cp::test
