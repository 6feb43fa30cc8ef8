// The results page's parameters, with a valid admin session: the bytes are
// read as a query string for the course page and its CSV tables, and as the
// form of the answer key (with the session's CSRF token). Every reply is a
// page, a CSV, a redirect or a refusal; a CSV never starts a cell with a
// formula sign.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "results.h"
#include "server_fuzz_support.h"

namespace {

void CheckCsv(const std::string& csv) {
  // Cells start after a comma or a line break (outside quotes).
  bool quoted = false, cellStart = true;
  for (char c : csv) {
    if (cellStart && !quoted && std::string_view("=+-@\t").find(c) != std::string_view::npos) {
      std::fprintf(stderr, "a CSV cell starts with a formula sign:\n%s\n", csv.c_str());
      std::abort();
    }
    cellStart = false;
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == '\n')) cellStart = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::FuzzServer& fuzz = cp::fuzz::Server();
  const std::string text(reinterpret_cast<const char*>(data), size);
  cp::server::FormRequest req;
  req.remoteAddr = "127.0.0.1";
  req.cookieHeader = std::string("cs_session=") + cp::fuzz::kSessionToken;
  std::vector<std::pair<std::string, std::string>> fields;
  if (!cp::server::DecodeFormBody(text, &fields)) fields.clear();
  for (const char* path : {"/results/course", "/results/course.csv", "/results"}) {
    req.method = "GET";
    req.path = path;
    req.query = fields;
    const cp::server::Reply reply = cp::server::ServeResults(*fuzz.ctx, req);
    if (reply.status == 200 && reply.contentType.starts_with("text/csv")) CheckCsv(reply.body);
  }
  req.method = "POST";
  req.path = "/results/key";
  req.query.clear();
  req.body = text;
  req.fields = fields;
  req.fields.emplace_back("csrf", cp::fuzz::kSessionCsrf);
  (void)cp::server::ServeResults(*fuzz.ctx, req);
  return 0;
}
