// The server's config file: arbitrary text read as `--config FILE`. It is
// read or refused with "FILE:LINE: reason"; a file that reads gives settings
// within their ranges.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config.h"

namespace {

// The process id in the name keeps fuzz processes that run side by side from overwriting each
// other's file. Every call returns the same string, so the path written, the path parsed and the
// prefix looked for in an error agree.
const std::string& ConfigPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("cpfuzz-server-" + std::to_string(::getpid()) + ".conf"))
                                      .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool cleanup = [] {
    std::atexit([] { std::remove(ConfigPath().c_str()); });
    return true;
  }();
  (void)cleanup;
  if (FILE* f = std::fopen(ConfigPath().c_str(), "wb")) {
    // An empty input skips the write but still leaves an empty file, because "wb" has already
    // truncated what the previous input left.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::string error;
  const auto parsed = cp::server::ParseArgs({"--config", ConfigPath()}, &error);
  if (!parsed) {
    // The one refusal allowed without a file prefix concerns two settings together.
    if (!error.starts_with(ConfigPath() + ":") && error != "--tls-cert and --tls-key go together") {
      std::fprintf(stderr, "a refusal without the file's name: %s\n", error.c_str());
      std::abort();
    }
    return 0;
  }
  const cp::server::ServerConfig& c = parsed->config;
  // The limits themselves pass: port 0 and 65535, a drain of 0 seconds, a body limit of 1024.
  if (c.port < 0 || c.port > 65535 || c.threads < 1 || c.maxBody < 1024 || c.headTimeoutS < 1 ||
      c.drainSeconds < 0 || c.maxConnectionsPerAddress < 1) {
    std::fprintf(stderr, "a setting out of its range was accepted\n");
    std::abort();
  }
  return 0;
}
