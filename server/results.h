// The teachers' results page: server-rendered HTML behind an admin login.
//
// Routes (all under /results):
//   GET  /results/login, POST /results/login     name + password; sets the session cookie
//   POST /results/logout
//   GET  /results                                the courses (applications)
//   GET  /results/course?app=ID                  learners and progress by chapter, answers
//                                                per question, ratings, free text, survey
//   GET  /results/course.csv?app=ID&table=NAME   one of those tables as CSV
//   POST /results/key                            marks the right answer of a question
//   GET  /results/style.css
//
// The session cookie is HttpOnly and SameSite=Strict (and Secure over TLS);
// the database keeps only its digest. Every form carries a CSRF token: the
// session's own, or for the login form a token that must match a cookie.
#pragma once

#include "service.h"

namespace cp::server {

Reply ServeResults(Context& ctx, const FormRequest& req);

}  // namespace cp::server
