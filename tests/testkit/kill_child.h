// One round of a crash test: work in a child process, killed at a random
// moment, and what the child had reported done by then.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

namespace cp::test {

// Forks a child that runs `work` (which never returns) and writes a byte to
// `report` for each unit of work that must survive the kill; kills it with
// SIGKILL after a random number of microseconds in [minMicros, maxMicros].
// Returns the bytes the child wrote, or -1 when no child could be started.
inline int KillMidWay(std::mt19937& random, int minMicros, int maxMicros,
                      const std::function<void(int report)>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (child == 0) {
    ::close(fds[0]);
    work(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  ::usleep(std::uniform_int_distribution<int>(minMicros, maxMicros)(random));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  int reported = 0;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) reported += int(n);
  ::close(fds[0]);
  return reported;
}

}  // namespace cp::test
