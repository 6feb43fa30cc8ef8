/*
 * Turns the command line and config files into a ServerConfig plus the words and options left for
 * admin commands. ParseArgs makes two passes over the arguments: the first reads the config files,
 * the second applies the flags on top. Both sources go through ApplySetting, so a setting has the
 * same name, range and error text in either place. Checks that involve two settings wait until
 * both passes are done, since the two may come from different sources.
 */
#include "config.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace cp::server {
namespace {

// Accepts only a text that is a number from end to end: "", "+5", " 5", "5s" and values too large
// for long long all fail. `out` is written only on success.
bool ParseInt(const std::string& text, long long low, long long high, long long* out) {
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

std::string Trim(const std::string& s) {
  // '\r' is included so that files with CRLF line ends read the same; getline removes only the
  // '\n'.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Settings that other parts of the program read (admin commands).
bool IsCommandOption(const std::string& name) {
  // ParseArgs collects these into `options` and does not pass them to ApplySetting, which knows
  // none of them. A config file goes straight to ApplySetting, so there they are unknown settings.
  return name == "email" || name == "app" || name == "name" || name == "id" || name == "key" ||
         name == "course" || name == "scene";
}

// Applies lines in order, so a later line overrides an earlier one with the same name. Stops at
// the first bad line with the earlier ones already applied to `config`; ParseArgs then discards
// the whole result.
bool ReadConfigFile(ServerConfig& config, const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot read the file";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = Trim(line);
    // '#' counts only at the start of a line. In "threads = 8 # note" the value is "8 # note",
    // which is refused as a number.
    if (text.empty() || text[0] == '#') continue;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
      *error =
          path + ":" + std::to_string(number) + ": expected 'name = value', found '" + text + "'";
      return false;
    }
    std::string why;
    if (!ApplySetting(config, Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)), &why)) {
      *error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

// The names match the words ApplySetting accepts for "role"; a new role needs adding in both
// places. The return after the switch covers a value that is none of the enumerators.
const char* RoleName(Role role) {
  switch (role) {
    case Role::Content:
      return "content";
    case Role::Account:
      return "account";
    case Role::Training:
      return "training";
    case Role::Results:
      return "results";
    case Role::Lrs:
      return "lrs";
    case Role::All:
      return "all";
  }
  return "all";
}

// Each branch checks the value before it assigns, so a refused value leaves the field as it was,
// except for trusted-proxies, whose list is emptied. Setting a name again overwrites the earlier
// value, which is what lets flags override the file.
bool ApplySetting(ServerConfig& c, const std::string& name, const std::string& value,
                  std::string* error) {
  long long n = 0;
  // Parses `value` into `n` and writes the range into the error. The upper limits used below all
  // fit the fields that `n` is then cast to.
  const auto number = [&](long long low, long long high) {
    if (ParseInt(value, low, high, &n)) return true;
    *error = name + ": expected a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", found '" + value + "'";
    return false;
  };
  if (name == "listen") {
    // The last colon separates the port, so "[::1]:8080" gives host "[::1]", brackets kept, and
    // port 8080. A colon at position 0 means the address is missing, as in ":8080".
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 ||
        !ParseInt(value.substr(colon + 1), 0, 65535, &n)) {
      *error = "listen: expected ADDRESS:PORT, found '" + value + "'";
      return false;
    }
    c.host = value.substr(0, colon);
    c.port = static_cast<int>(n);
  } else if (name == "role") {
    if (value == "content")
      c.role = Role::Content;
    else if (value == "account")
      c.role = Role::Account;
    else if (value == "training")
      c.role = Role::Training;
    else if (value == "results")
      c.role = Role::Results;
    else if (value == "lrs")
      c.role = Role::Lrs;
    else if (value == "all")
      c.role = Role::All;
    else {
      *error =
          "role: expected content, account, training, results, lrs or all, found '" + value + "'";
      return false;
    }
  } else if (name == "database") {
    if (value.empty()) {
      *error = "database: expected a SQLite file or a postgresql:// connection string";
      return false;
    }
    c.database = value;
  } else if (name == "tls-cert") {
    c.tlsCert = value;
  } else if (name == "tls-key") {
    c.tlsKey = value;
  } else if (name == "max-body") {
    // From 1 KiB to 1 GiB.
    if (!number(1024, 1LL << 30)) return false;
    c.maxBody = static_cast<size_t>(n);
  } else if (name == "read-timeout") {
    if (!number(1, 3600)) return false;
    c.readTimeoutS = static_cast<int>(n);
  } else if (name == "head-timeout") {
    if (!number(1, 3600)) return false;
    c.headTimeoutS = static_cast<int>(n);
  } else if (name == "body-timeout") {
    if (!number(1, 3600)) return false;
    c.bodyTimeoutS = static_cast<int>(n);
  } else if (name == "max-connections") {
    if (!number(1, 1000000)) return false;
    c.maxConnections = static_cast<int>(n);
  } else if (name == "max-connections-per-address") {
    if (!number(1, 1000000)) return false;
    c.maxConnectionsPerAddress = static_cast<int>(n);
  } else if (name == "trusted-proxies") {
    // Parse writes its own error, which already starts with the setting's name like the others
    // here.
    if (!c.trustedProxies.Parse(value, error)) return false;
  } else if (name == "drain-seconds") {
    if (!number(0, 3600)) return false;
    c.drainSeconds = static_cast<int>(n);
  } else if (name == "write-timeout") {
    if (!number(1, 3600)) return false;
    c.writeTimeoutS = static_cast<int>(n);
  } else if (name == "keep-alive") {
    if (!number(1, 3600)) return false;
    c.keepAliveS = static_cast<int>(n);
  } else if (name == "threads") {
    if (!number(1, 1024)) return false;
    c.threads = static_cast<int>(n);
  } else if (name == "db-connections") {
    if (!number(1, 256)) return false;
    c.dbConnections = static_cast<int>(n);
  } else if (name == "access-log") {
    c.accessLog = value;
  } else if (name == "account-free-failures") {
    if (!number(1, 1000)) return false;
    c.accountFreeFailures = static_cast<int>(n);
  } else if (name == "address-free-failures") {
    if (!number(1, 1000)) return false;
    c.addressFreeFailures = static_cast<int>(n);
  } else if (name == "metrics-token") {
    // An empty token is allowed, so a flag can clear one set in the file; 1 to 15 characters are
    // refused.
    if (!value.empty() && value.size() < 16) {
      *error = "metrics-token: expected at least 16 characters";
      return false;
    }
    c.metricsToken = value;
  } else if (name == "session-hours") {
    // At most 720 hours, which is 30 days.
    if (!number(1, 24 * 30)) return false;
    c.sessionHours = static_cast<int>(n);
  } else {
    *error = "unknown setting '" + name + "'";
    return false;
  }
  return true;
}

// With "threads = 8" in the file, `--threads 16 --config FILE` still gives 16, because the
// position of a flag relative to --config does not matter. Among several flags for one setting the
// last wins.
std::optional<ParsedArgs> ParseArgs(const std::vector<std::string>& args, std::string* error) {
  ParsedArgs parsed;
  // The config file first, so that flags override what it says.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config") {
      if (i + 1 >= args.size()) {
        *error = "--config: expected a file name";
        return std::nullopt;
      }
      // The error already carries the file and line, so it goes out without the "--" that flag
      // errors get.
      if (!ReadConfigFile(parsed.config, args[i + 1], error)) return std::nullopt;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Only notes the request and goes on, so a bad argument after --help still returns an error.
      parsed.help = true;
      continue;
    }
    // Anything without two leading dashes is a command word, including "-" and single-dash words
    // other than -h.
    if (!a.starts_with("--")) {
      parsed.command.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
      // The value is cut out first, because the next line shortens `name`. "--access-log=" gives
      // an empty value, a way to pass one without quoting.
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else {
      if (i + 1 >= args.size()) {
        *error = a + ": expected a value";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like, even one that starts with "--", and moves
      // `i` past it so that it is not read again as a word or flag. `a` still refers to the flag
      // itself.
      value = args[++i];
    }
    if (name == "config") continue;
    if (IsCommandOption(name)) {
      // Repeated options are all kept, in the order given.
      parsed.options.emplace_back(name, value);
      continue;
    }
    std::string why;
    if (!ApplySetting(parsed.config, name, value, &why)) {
      *error = "--" + why;
      return std::nullopt;
    }
  }
  // Both or neither. Tested only now because the certificate may come from the file and the key
  // from a flag; ApplySetting sees one setting at a time and cannot tell.
  if (parsed.config.tlsCert.empty() != parsed.config.tlsKey.empty()) {
    *error = "--tls-cert and --tls-key go together";
    return std::nullopt;
  }
  return parsed;
}

// The text is written by hand, not generated: flag names must be kept in step with ApplySetting
// and IsCommandOption, and the figures under "Defaults" with the initial values in ServerConfig.
// The raw string keeps line breaks and spacing exactly as typed, and ends at the first parenthesis
// followed by a double quote.
std::string UsageText() {
  return R"(courseserver: the content, account and training servers and the results page.

  courseserver [--config FILE] [--listen ADDRESS:PORT] [--role content|account|training|results|lrs|all]
               [--database FILE | --database postgresql://...] [--tls-cert FILE --tls-key FILE]
               [--max-body BYTES] [--head-timeout S] [--body-timeout S] [--read-timeout S]
               [--write-timeout S] [--keep-alive S] [--max-connections N]
               [--max-connections-per-address N] [--trusted-proxies ADDRESS[/BITS],...]
               [--drain-seconds S]
               [--threads N] [--db-connections N] [--access-log FILE|-]
               [--account-free-failures N] [--address-free-failures N] [--session-hours N]
               [--metrics-token TOKEN]  (better in the config file: flags show in ps)

Administration (passwords and secrets are read from standard input, one line):
  courseserver apps add --name APP_NAME --id APP_ID      reads the content secrets of its panels, one a line
  courseserver users add --email EMAIL --app APP_NAME     reads the learner's password
  courseserver admins add --name NAME                     reads the results-page password
  courseserver lrs-keys add --app NAME --key KEY          reads the secret of an LRS client (KEY:secret)
  courseserver courses add FILE [--app APP_NAME] [--scene SCENE]
                                                          reads the course's question texts
                                                          (or serve with --course FILE: read first)
  courseserver backup FILE                                a consistent copy of the SQLite database,
                                                          taken while the server runs
  courseserver restore FILE                               puts a copy back (the server stopped)

A config file holds the same settings as 'name = value' lines ('#' starts a comment).

Defaults: a request's head must arrive within 5 s of the connection (or of its first byte on
a kept-alive one) and its body within 30 s of the head; a client silent for 10 s is cut off
(408); at most 256 connections per client address and 4096 in all (beyond: 503 with
Retry-After). On SIGTERM or SIGINT the server stops accepting and answers the requests it has
received for up to --drain-seconds (10), then exits. X-Forwarded-For names the client only on
connections from --trusted-proxies (none by default: the socket's address counts).
)";
}

}  // namespace cp::server
