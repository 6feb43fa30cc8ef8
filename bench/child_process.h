// A program that a benchmark starts and watches from outside: its standard
// output comes back on a pipe, its standard error goes to a file.
//
//   ChildProcess child;
//   if (!child.Start({program, "--flag"}, errFile, error)) ...
//   child.WaitForLine("first frame");   // false when the output ends first
//   child.Signal(SIGTERM);
//   int status = child.Wait();           // reads the rest of the output
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace cp::bench {

// Whether there is a display to open windows on; without one the benchmark
// says it is skipped.
inline bool DisplayOrSkip(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("skipped: no display (set DISPLAY, for example to an Xvfb server)");
  return false;
}

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      Signal(SIGKILL);
      Wait();
    }
  }

  bool Start(const std::vector<std::string>& args, const std::string& errFile, std::string& error) {
    errFile_ = errFile;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return error = "no pipe", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> storage = args;
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      pid_ = -1;
      return error = "cannot start " + args[0], false;
    }
    out_ = out[0];
    return true;
  }

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads the output until it holds `line` (a whole line); false when the
  // program closes its output first.
  bool WaitForLine(std::string_view line) {
    const std::string whole = std::string(line) + "\n";
    while (output_.find(whole) == std::string::npos)
      if (!ReadSome()) return false;
    return true;
  }

  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }

  // Reads the rest of the output and waits for the end; returns the wait status.
  int Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // What the program wrote on its standard error.
  std::string Errors() const {
    std::ifstream in(errFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  bool ReadSome() {
    if (out_ < 0) return false;
    char buffer[512];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::string errFile_;
};

}  // namespace cp::bench
