// Scripted play of the default scene and the demo course by the courseplay
// program, off screen, with a data folder kept in `folder` across runs.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/engine_fixture.h"

namespace cp::player::test_play {

// Server addresses where nothing listens (connections are refused at once),
// for plays that must not reach a server someone runs on the default address.
inline const std::string kNoServers =
    " --content-server http://127.0.0.1:1 --account-server http://127.0.0.1:1"
    " --training-server http://127.0.0.1:1";

// Runs `script` from `folder` with the environment settings `env` ("A=1 B=2");
// the exit status, with what the player printed in `output`.
inline int PlayDemo(const std::string& folder, const std::string& script, const std::string& env,
                    std::string& output) {
  const std::string path = folder + "/script.txt";
  std::ofstream(path) << script;
  const std::string root = std::filesystem::absolute(test::SourceDir()).string();
  const std::string cmd = "cd '" + folder + "' && " + env + " '" CP_COURSEPLAY
                          "' --offscreen --scene '" + root + "/content/scene.yaml' --course '" +
                          root + "/content/demo/course.yaml' --data-dir '" + folder +
                          "/data' --script '" + path + "'" + kNoServers + " >'" + folder +
                          "/out.txt' 2>&1";
  const int status = std::system(cmd.c_str());
  output = test::ReadFile(folder + "/out.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace cp::player::test_play
