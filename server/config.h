// The server's settings: defaults, then a config file, then the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client_address.h"

namespace cp::server {

enum class Role { Content, Account, Training, Results, Lrs, All };

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 8080;
  Role role = Role::All;
  std::string database = "courseserver.db";  // a SQLite file or a postgresql:// string
  std::string tlsCert, tlsKey;               // both set: HTTPS
  size_t maxBody = 1 << 20;                  // bytes; larger bodies get 413
  int readTimeoutS = 10;                     // a client that sends nothing for this long is cut
  int headTimeoutS = 5;                      // a request's head must arrive within this
  int bodyTimeoutS = 30;                     // and its body within this after the head
  int writeTimeoutS = 10;
  int keepAliveS = 5;
  int maxConnections = 4096;
  int maxConnectionsPerAddress = 256;  // behind a proxy, raise it: all come from the proxy
  // The load balancers whose X-Forwarded-For names the client; none by default.
  TrustedProxies trustedProxies;
  int drainSeconds = 10;               // on SIGTERM, how long the requests received may take
  int threads = 32;
  int dbConnections = 8;        // PostgreSQL only
  std::string accessLog = "-";  // a file, or "-" for standard error, or "" for none
  // Failed logins allowed before the delay starts, per account and per address.
  int accountFreeFailures = 3;
  int addressFreeFailures = 10;
  int sessionHours = 8;  // results page
  // The operator's bearer token for /metrics; empty: /metrics is not served.
  std::string metricsToken;
};

// The settings and what the command line asked for besides them.
struct ParsedArgs {
  ServerConfig config;
  std::vector<std::string> command;  // non-option words ("users", "add", ...)
  std::vector<std::pair<std::string, std::string>> options;  // other --name value pairs
  bool help = false;
};

// Reads `--config FILE` first (when given), then applies the other flags.
// Returns nothing and sets `error` ("FILE:LINE: reason" or "--flag: reason").
std::optional<ParsedArgs> ParseArgs(const std::vector<std::string>& args, std::string* error);

// Applies one setting by its name (the flag without its dashes).
// Returns false with `error` when the name or the value is not allowed.
bool ApplySetting(ServerConfig& config, const std::string& name, const std::string& value,
                  std::string* error);

const char* RoleName(Role role);
std::string UsageText();

}  // namespace cp::server
