// The LRS target: batches of statements, Basic auth, what the LRS's replies mean.
//
// Index:
//   ReadKeyFile      "key:secret" from a file readable by its owner only
//   LrsTarget        the outbox target: Send, Judge
//   ConfigureLrs     the command line's --lrs and --lrs-auth
#include "xapi/lrs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>

#include "account/login_panel.h"
#include "account/secret_text.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/outbox.h"

namespace cp {
namespace {

// Statements per POST: small enough that one refused batch is quickly told
// apart one by one, large enough that a backlog goes in a few requests.
constexpr size_t kStatementsPerPost = 50;

std::string& Endpoint() {
  static std::string endpoint;
  return endpoint;
}

std::string& StatementsUrl() {
  static std::string url;
  return url;
}

// Reads "key:secret" (the first line) from `path`, which must be a regular
// file of this user that no one else may read or write.
std::optional<SecretText> ReadKeyFile(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = "--lrs-auth " + path + ": cannot be read";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "--lrs-auth " + path + ": not a regular file";
    return std::nullopt;
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    why = "--lrs-auth " + path + " is readable by others (mode " + mode +
          "): it holds a secret; make it yours and readable by you only (chmod 600)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    why = "--lrs-auth " + path + ": cannot be read";
    return std::nullopt;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == line.size()) {
    WipeString(line);
    why = "--lrs-auth " + path + ": expected one line KEY:SECRET";
    return std::nullopt;
  }
  SecretText credentials(line);
  WipeString(line);
  return credentials;
}

std::string CredentialKey(const std::string& endpoint) {
  return "xapi-lrs:" + endpoint;
}

class LrsTarget : public OutboxTarget {
 public:
  explicit LrsTarget(SecretText credentials) : credentials_(std::move(credentials)) {}

  size_t BatchSize() const override { return kStatementsPerPost; }

  std::shared_ptr<HttpRequest> Send(const std::string& url,
                                    const std::vector<std::string_view>& items) override {
    std::string body = "[";
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) body += ',';
      body += items[i];
    }
    body += ']';
    HttpHeaders headers = {{"X-Experience-API-Version", kXapiVersion}};
    std::string authorization;
    if (!credentials_.empty())
      authorization = "Basic " + LoginPanel::EncryptData(credentials_.Reveal());
    if (!authorization.empty()) headers.emplace_back("Authorization", authorization);
    auto request = Http().PostBody(url, "application/json", std::move(body), headers);
    WipeString(authorization);
    for (auto& [name, value] : headers)
      if (name == "Authorization") WipeString(value);
    return request;
  }

  Outcome Judge(const HttpRequest& reply, size_t items) const override {
    const long status = reply.status;
    if (reply.Succeeded()) return Outcome::Delivered;  // 200 with the ids, or 204
    // A known id: the LRS holds a statement under it already.
    if (status == 409) return items == 1 ? Outcome::Delivered : Outcome::OneByOne;
    // Wrong credentials or a rate limit: the statements wait for a better time.
    if (status == 401 || status == 403 || status == 408 || status == 425 || status == 429)
      return Outcome::Retry;
    if (status >= 400 && status < 500) return items == 1 ? Outcome::Refused : Outcome::OneByOne;
    return Outcome::Retry;
  }

 private:
  SecretText credentials_;  // "key:secret"
};

}  // namespace

bool ConfigureLrs(const std::string& endpoint, const std::string& authFile, std::string& why) {
  std::string base = endpoint;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!Servers::MayReceiveCredentials("the LRS", base, why, "its key and secret")) return false;
  SecretText credentials;
  if (!authFile.empty()) {
    std::optional<SecretText> read = ReadKeyFile(authFile, why);
    if (!read) return false;
    credentials = std::move(*read);
    // A later run finds them there; without a keyring they last for this run.
    if (!StoreSecret(CredentialKey(base), credentials.Reveal()))
      Log::Warning("xapi: the LRS credentials are kept for this run only");
  } else if (std::optional<std::string> kept = LoadSecret(CredentialKey(base))) {
    credentials = SecretText(std::move(*kept));
  } else {
    Log::Warning("xapi: no credentials for " + base +
                 " (--lrs-auth FILE); statements are sent without them");
  }
  Endpoint() = base;
  StatementsUrl() = base + "/statements";
  Outbox::AddTarget(kXapiTarget, std::make_shared<LrsTarget>(std::move(credentials)));
  Log::Info("xapi: statements go to " + StatementsUrl());
  return true;
}

const std::string& LrsStatementsUrl() {
  return StatementsUrl();
}

void ResetLrs() {
  Endpoint().clear();
  StatementsUrl().clear();
  Outbox::AddTarget(kXapiTarget, nullptr);
}

}  // namespace cp
