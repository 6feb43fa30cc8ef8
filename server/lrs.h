// courseserver as a learning record store (xAPI 1.0.3, role "lrs"):
// /xapi/statements (POST one or an array, PUT with statementId, GET one or
// a filtered page with a "more" link) and /xapi/about, for the applications
// registered with `courseserver lrs-keys add` (HTTP Basic auth, KEY:secret).
// Statements are validated, kept whole as received with `stored` and
// `authority` set here, and never changed: an id sent again with the same
// statement is taken (204), with another statement refused (409).
#pragma once

#include <istream>
#include <string>

#include "db.h"
#include "service.h"

namespace cp::server {

// Every /xapi request of the role (method and path in the request).
Reply ServeStatements(Context& ctx, const FormRequest& req);

// `courseserver lrs-keys add --app NAME --key KEY`, the secret on `in`.
int AddLrsKey(Database& db, const std::string& app, const std::string& key, std::istream& in,
              std::string* message);

}  // namespace cp::server
