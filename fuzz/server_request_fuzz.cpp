// HTTP requests as a client sends them: the bytes are framed as the
// connection stage frames them, and each request that arrives whole goes
// through the server's own routes and handlers (forms, jsonContent records,
// Base64 logins, the results page, xAPI statements). Every whole request gets a reply that
// starts with a status line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http_framing.h"
#include "server_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::FuzzServer& fuzz = cp::fuzz::Server();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // Pipelined requests, as many as the bytes hold.
  for (int i = 0; i < 8 && !rest.empty(); ++i) {
    const cp::server::RequestFrame frame = cp::server::FrameRequest(rest, 16 * 1024, 64 * 1024);
    if (frame.state != cp::server::RequestFrame::State::Complete) break;
    std::string request(rest.substr(0, frame.size));
    if (frame.expectSize) request.erase(frame.expectAt, frame.expectSize);
    bool close = false;
    const std::string reply = fuzz.server->Answer(request, "127.0.0.1", 40000, &close);
    if (!reply.starts_with("HTTP/1.1 ")) {
      std::fprintf(stderr, "a reply without a status line: %s\n", reply.c_str());
      std::abort();
    }
    rest.remove_prefix(frame.size);
    if (close) break;
  }
  return 0;
}
