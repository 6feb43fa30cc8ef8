// Form bodies as the content, account and training servers read them: the
// bytes are posted to each endpoint's handler (jsonContent records, Base64
// logins and passwords, survey answers), and read as a jsonContent record
// alone. What a refused body leaves in quarantine must hold no password:
// every field named for one reads as the marker.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records.h"
#include "scrub.h"
#include "server_fuzz_support.h"

namespace {

void Fail(const char* what, const std::string& body, const std::string& kept) {
  std::fprintf(stderr, "%s\n  body: %s\n  kept: %s\n", what, body.c_str(), kept.c_str());
  std::abort();
}

void CheckScrubbed(const std::string& body) {
  const std::string kept = cp::server::ScrubCredentials(body);
  std::vector<std::pair<std::string, std::string>> fields;
  if (!cp::server::DecodeFormBody(kept, &fields)) return;
  for (const auto& [name, value] : fields) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("password") != std::string::npos && value != cp::server::kRemovedMarker)
      Fail("a password field was kept", body, kept);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::FuzzServer& fuzz = cp::fuzz::Server();
  const std::string body(reinterpret_cast<const char*>(data), size);
  (void)cp::server::ClassifyContent(body);
  CheckScrubbed(body);

  cp::server::FormRequest req;
  req.remoteAddr = "127.0.0.1";
  req.body = body;
  if (!cp::server::DecodeFormBody(req.body, &req.fields)) req.fields.clear();
  // A request id from the first bytes now and then, to reach the replay path.
  if (size > 2 && data[0] == 'K') req.idempotencyKey = body.substr(1, 2);
  cp::server::Context& ctx = *fuzz.ctx;
  req.path = "/admin/json.php";
  (void)cp::server::PostContent(ctx, req);
  req.path = "/app_dev.php/api/training_quiz_response";
  (void)cp::server::PostTraining(ctx, req);
  req.path = "/api/login";
  (void)cp::server::PostLogin(ctx, req);
  req.path = "/api/get_user_id";
  (void)cp::server::PostGetUserId(ctx, req);
  return 0;
}
