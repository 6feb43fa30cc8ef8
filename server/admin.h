// Administration commands: applications, learners and results-page admins.
#pragma once

#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "db.h"

namespace cp::server {

using Options = std::vector<std::pair<std::string, std::string>>;

// Runs `courseserver WORDS...` ("users add", "apps add", "admins add"), the
// secret read as one line from `in`. Returns the process's exit status and
// writes what happened (or why not) to `message`.
int RunAdminCommand(Database& db, const std::vector<std::string>& words, const Options& options,
                    std::istream& in, std::string* message);

}  // namespace cp::server
