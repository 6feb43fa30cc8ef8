// Sending statements to a learning record store (LRS): the outbox target
// "xapi", set up from the command line (--lrs URL, --lrs-auth FILE).
//
//   std::string why;
//   if (!ConfigureLrs("https://lrs.example.org/xapi", "/home/me/lrs.key", why)) fail(why);
//   LrsStatementsUrl();   // "https://lrs.example.org/xapi/statements"
//
// Statements go through the durable outbox as items of the target: a JSON
// array per POST, with "X-Experience-API-Version: 1.0.3" and HTTP Basic
// auth. The key file holds "key:secret" and must be readable by its owner
// only; the credentials go to the credential store (a later run finds them
// there without --lrs-auth) and are held in memory for this run; they are
// never written to the outbox or a log.
#pragma once

#include <string>

namespace cp {

inline constexpr const char* kXapiTarget = "xapi";
inline constexpr const char* kXapiVersion = "1.0.3";

// Checks the endpoint (HTTPS, or plain HTTP on the loopback address only:
// it receives a credential) and the key file, keeps the credentials and
// registers the outbox target. False with a one-line reason.
[[nodiscard]] bool ConfigureLrs(const std::string& endpoint, const std::string& authFile,
                                std::string& why);
// The statements resource of the configured LRS; empty when none is set,
// and then no statement is made.
const std::string& LrsStatementsUrl();
// Forgets the configured LRS (tests).
void ResetLrs();

}  // namespace cp
