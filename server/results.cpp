// Index:
//   Html, Csv        escaping; one Table type renders as both
//   Sessions         cookies, CSRF tokens, admin login with the throttle
//   Tables           the queries behind each table of a course
//   Pages            login, courses, course, CSV, answer key, logout
#include "results.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

#include "crypto.h"
#include "platform/log.h"

namespace cp::server {
namespace {

// ---------------------------------------------------------------------------
// Html, Csv

std::string Html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A cell that a spreadsheet would read as a formula (or whose leading tab or
// carriage return hides one) starts with an apostrophe and is quoted, so that
// a learner's answer "=HYPERLINK(...)" opens as the text it is.
bool LooksLikeFormula(const std::string& text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos;
}

std::string CsvField(const std::string& text) {
  const bool formula = LooksLikeFormula(text);
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

struct Cell {
  Cell(std::string t, bool f = false) : text(std::move(t)), free(f) {}
  Cell(const char* t) : text(t) {}
  std::string text;   // the value (CSV, and HTML when `html` is empty)
  std::string html;   // markup shown instead of the text on the page
  bool free = false;  // text written by a learner: its own direction (Arabic right to left)
};

// A stored time (ISO 8601, UTC) as the page shows it: "2026-12-24 10:15 UTC".
Cell Time(const std::string& iso) {
  Cell c(iso);
  if (iso.size() >= 16) c.html = Html(iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC");
  return c;
}

struct Table {
  std::string id, title, note;
  std::vector<std::string> headers;  // page headers
  std::vector<std::string> csvHeaders;
  std::vector<std::vector<Cell>> rows;
};

std::string RenderHtml(const Table& t, int64_t appId) {
  std::string out = "<section id=\"" + t.id + "\"><h2>" + Html(t.title) + "</h2>";
  if (!t.note.empty()) out += "<p class=\"note\">" + Html(t.note) + "</p>";
  out += "<p><a class=\"csv\" href=\"/results/course.csv?app=" + std::to_string(appId) +
         "&amp;table=" + t.id + "\">Télécharger (CSV)</a></p>";
  if (t.rows.empty()) return out + "<p class=\"empty\">Aucune donnée.</p></section>";
  out += "<table><thead><tr>";
  for (const auto& h : t.headers) out += "<th>" + Html(h) + "</th>";
  out += "</tr></thead><tbody>";
  for (const auto& row : t.rows) {
    out += "<tr>";
    for (const Cell& c : row) {
      out += c.free ? "<td dir=\"auto\" class=\"free\">" : "<td>";
      out += c.html.empty() ? Html(c.text) : c.html;
      out += "</td>";
    }
    out += "</tr>";
  }
  return out + "</tbody></table></section>";
}

std::string RenderCsv(const Table& t) {
  std::string out;
  for (size_t i = 0; i < t.csvHeaders.size(); ++i)
    out += (i ? "," : "") + CsvField(t.csvHeaders[i]);
  out += "\r\n";
  for (const auto& row : t.rows) {
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + CsvField(row[i].text);
    out += "\r\n";
  }
  return out;
}

const char* kStyle = R"css(
body { font-family: "DejaVu Sans", sans-serif; margin: 0; color: #1d2633; background: #f4f6f9; }
header { background: #24527a; color: white; padding: 12px 24px; display: flex; align-items: center; gap: 24px; }
header h1 { font-size: 20px; margin: 0; flex: 1; }
header a, header button { color: white; background: none; border: 1px solid #fff8; border-radius: 4px; padding: 4px 10px; font: inherit; cursor: pointer; text-decoration: none; }
main { padding: 16px 24px; }
section { background: white; border-radius: 6px; padding: 8px 16px 16px; margin-bottom: 18px; box-shadow: 0 1px 3px #0002; }
h2 { font-size: 17px; color: #24527a; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
th, td { border-bottom: 1px solid #dde3ea; padding: 5px 8px; text-align: start; vertical-align: top; }
th { background: #eef2f7; }
td.free { unicode-bidi: plaintext; }
.note, .empty { color: #5b6776; font-size: 13px; }
a.csv { font-size: 13px; }
form.inline { display: inline; margin: 0; }
main form.inline button { font-size: 12px; padding: 1px 6px; }
.right { color: #1b7a36; font-weight: bold; }
.login { max-width: 340px; margin: 60px auto; background: white; padding: 24px; border-radius: 6px; box-shadow: 0 1px 3px #0002; }
.login label { display: block; margin-top: 12px; }
.login input { width: 100%; box-sizing: border-box; padding: 6px; font: inherit; }
.login button { margin-top: 16px; padding: 6px 16px; font: inherit; }
.error { color: #b3261e; }
)css";

Reply Page(int status, const std::string& title, const std::string& body,
           const std::string& headerExtra = "") {
  Reply r(status, "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" +
                      Html(title) +
                      "</title><link rel=\"stylesheet\" href=\"/results/style.css\"></head><body>"
                      "<header><h1>" +
                      Html(title) + "</h1>" + headerExtra + "</header><main>" + body +
                      "</main></body></html>");
  r.contentType = "text/html; charset=utf-8";
  r.headers = {{"Content-Security-Policy",
                "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"},
               {"Cache-Control", "no-store"}};
  return r;
}

Reply Redirect(const std::string& to) {
  Reply r(303, "");
  r.headers.emplace_back("Location", to);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// ---------------------------------------------------------------------------
// Sessions

constexpr const char* kSessionCookie = "cs_session";
constexpr const char* kLoginCookie = "cs_login";

std::string CookieHeader(const FormRequest& req, const char* name, const std::string& value,
                         bool expire = false) {
  std::string c = std::string(name) + "=" + value + "; Path=/results; HttpOnly; SameSite=Strict";
  if (req.secure) c += "; Secure";
  if (expire) c += "; Max-Age=0";
  return c;
}

struct Session {
  int64_t adminId = 0;
  std::string name, csrf, tokenDigest;
};

std::optional<Session> CurrentSession(SqlConnection& c, Context& ctx, const FormRequest& req) {
  const std::string token = req.Cookie(kSessionCookie);
  if (token.empty()) return std::nullopt;
  const std::string digest = Digest(token);
  SqlResult r = c.Run(
      "SELECT s.admin_id, a.name, s.csrf_token FROM sessions s JOIN admins a ON a.admin_id = "
      "s.admin_id WHERE s.token_hash = $1 AND s.expires_at > $2",
      {digest, ctx.now()});
  if (!r || r.rows.empty()) return std::nullopt;
  Session s;
  s.adminId = std::stoll(*r.rows[0][0]);
  s.name = r.rows[0][1].value_or("");
  s.csrf = r.rows[0][2].value_or("");
  s.tokenDigest = digest;
  return s;
}

bool CsrfOk(const FormRequest& req, const std::string& expected) {
  const std::string* sent = req.Field("csrf");
  return sent && !expected.empty() && SameText(*sent, expected);
}

std::string CsrfInput(const std::string& token) {
  return "<input type=\"hidden\" name=\"csrf\" value=\"" + Html(token) + "\">";
}

Reply Forbidden(const std::string& why) {
  return Page(403, "Accès refusé",
              "<section><p class=\"error\">" + Html(why) +
                  "</p><p><a href=\"/results\">Retour aux résultats</a></p></section>");
}

Reply LoginPage(const FormRequest& req, const std::string& error, int status = 200) {
  // The login form's token is checked against a cookie of the same value.
  std::string token = req.Cookie(kLoginCookie);
  if (token.size() < 20) token = RandomToken();
  std::string body = "<form class=\"login\" method=\"post\" action=\"/results/login\">";
  if (!error.empty()) body += "<p class=\"error\">" + Html(error) + "</p>";
  body += CsrfInput(token) +
          "<label>Nom<input name=\"name\" autocomplete=\"username\" required></label>"
          "<label>Mot de passe<input name=\"password\" type=\"password\" "
          "autocomplete=\"current-password\" required></label>"
          "<button type=\"submit\">Se connecter</button></form>";
  Reply r = Page(status, "Résultats : connexion", body);
  r.headers.emplace_back("Set-Cookie", CookieHeader(req, kLoginCookie, token));
  return r;
}

Reply PostLoginForm(SqlConnection& c, Context& ctx, const FormRequest& req) {
  const std::string cookie = req.Cookie(kLoginCookie);
  if (cookie.empty() || !CsrfOk(req, cookie))
    return LoginPage(req, "Le formulaire a expiré : veuillez vous reconnecter.", 403);
  const std::string* name = req.Field("name");
  const std::string* password = req.Field("password");
  if (!name || !password) return LoginPage(req, "Nom et mot de passe requis.", 400);
  const int64_t now = ctx.now();
  const std::string accountScope = "admin:" + *name, addressScope = "address:" + req.remoteAddr;
  const int64_t wait = std::max(Throttle::WaitSeconds(c, accountScope, now),
                                Throttle::WaitSeconds(c, addressScope, now));
  if (wait > 0) {
    Reply r = LoginPage(req, "Trop d'essais : réessayez dans " + std::to_string(wait) + " s.", 429);
    r.headers.emplace_back("Retry-After", std::to_string(wait));
    return r;
  }
  SqlResult r = c.Run("SELECT admin_id, password_hash FROM admins WHERE name = $1", {*name});
  if (!r) return Reply(503, "database unavailable");
  // An unknown name costs a hash like a known one, so that timing tells nothing.
  static const std::string dummy = HashPassword("not a password");
  const bool known = !r.rows.empty();
  const bool ok = VerifyPassword(known ? r.rows[0][1].value_or("") : dummy, *password) && known;
  if (!ok) {
    Throttle::Fail(c, accountScope, now, ctx.config.accountFreeFailures);
    Throttle::Fail(c, addressScope, now, ctx.config.addressFreeFailures);
    Log::Warning("results page: failed admin login from " + req.remoteAddr);
    return LoginPage(req, "Nom ou mot de passe incorrect.", 401);
  }
  Throttle::Clear(c, accountScope);
  const std::string token = RandomToken(), csrf = RandomToken();
  const int64_t expires = now + int64_t{ctx.config.sessionHours} * 3600 * 1000;
  if (!c.Run("DELETE FROM sessions WHERE expires_at <= $1", {now}) ||
      !c.Run("INSERT INTO sessions (token_hash, admin_id, csrf_token, expires_at) VALUES ($1, $2, "
             "$3, $4)",
             {Digest(token), std::stoll(*r.rows[0][0]), csrf, expires}))
    return Reply(503, "database unavailable");
  Reply done = Redirect("/results");
  done.headers.emplace_back("Set-Cookie", CookieHeader(req, kSessionCookie, token));
  done.headers.emplace_back("Set-Cookie", CookieHeader(req, kLoginCookie, "", true));
  return done;
}

std::string HeaderControls(const Session& s) {
  return "<span>" + Html(s.name) +
         "</span><a href=\"/results\">Cours</a><form class=\"inline\" method=\"post\" "
         "action=\"/results/logout\">" +
         CsrfInput(s.csrf) + "<button type=\"submit\">Se déconnecter</button></form>";
}

// ---------------------------------------------------------------------------
// Tables

std::string Str(const std::optional<std::string>& v) {
  return v.value_or("");
}

// The latest user-data record of each learner of the course.
const char* kLatestUserData =
    "u.app_id = $1 AND u.id = (SELECT MAX(u2.id) FROM user_data u2 WHERE u2.app_id = u.app_id "
    "AND u2.user_id = u.user_id)";

Table LearnersTable(SqlConnection& c, int64_t app) {
  Table t{"learners",
          "Apprenants et progression par chapitre",
          "D'après le dernier enregistrement envoyé par chaque apprenant (0 : sans compte).",
          {"Apprenant", "E-mail", "Chapitre", "Questions répondues", "Dernier envoi"},
          {"user_id", "email", "chapter", "questions_answered", "last_record_at"},
          {}};
  SqlResult r = c.Run(std::string("SELECT u.user_id, l.email, ch.chapter_name, "
                                  "(SELECT COUNT(*) FROM user_data_answers a WHERE a.user_data_id "
                                  "= ch.user_data_id AND a.chapter_position = ch.position), "
                                  "u.received_at FROM user_data u "
                                  "LEFT JOIN learners l ON l.user_id = u.user_id "
                                  "LEFT JOIN user_data_chapters ch ON ch.user_data_id = u.id "
                                  "WHERE ") +
                          kLatestUserData + " ORDER BY u.user_id, ch.position",
                      {app});
  for (const auto& row : r.rows)
    t.rows.push_back({{Str(row[0])},
                      {Str(row[1])},
                      {Str(row[2]), true},
                      {row[2] ? Str(row[3]) : ""},
                      Time(Str(row[4]))});
  r = c.Run(
      "SELECT l.user_id, l.email FROM learners l JOIN enrolments e ON e.user_id = l.user_id "
      "WHERE e.app_id = $1 AND NOT EXISTS (SELECT 1 FROM user_data u WHERE u.app_id = $1 AND "
      "u.user_id = l.user_id) ORDER BY l.user_id",
      {app});
  for (const auto& row : r.rows)
    t.rows.push_back({{Str(row[0])}, {Str(row[1])}, {"(aucun enregistrement)"}, {""}, {""}});
  return t;
}

Table AnswersTable(SqlConnection& c, int64_t app, const std::string& csrf) {
  Table t{"answers",
          "Réponses par question",
          "Premières réponses : celles des enregistrements des apprenants ; pour une question "
          "qui n'y figure pas, la première réponse envoyée par chaque groupe. Envois : les "
          "réponses envoyées par les quiz à réponses collectées.",
          {"Question", "Réponse", "Juste", "Premières réponses", "Envois",
           "Part de bonnes premières réponses"},
          {"question", "answer", "right", "first_answers", "sent", "share_right_first"},
          {}};
  struct Counts {
    int first = 0, firstByGroup = 0, sent = 0;
  };
  std::map<std::string, std::map<std::string, Counts>> questions;
  SqlResult r = c.Run(std::string("SELECT a.question, a.answer FROM user_data_answers a JOIN "
                                  "user_data u ON u.id = a.user_data_id WHERE ") +
                          kLatestUserData,
                      {app});
  for (const auto& row : r.rows) ++questions[Str(row[0])][Str(row[1])].first;
  r = c.Run(
      "SELECT question_text, selected_answer, group_name FROM quiz_answers WHERE app_id = $1 "
      "ORDER BY id",
      {app});
  std::set<std::pair<std::string, std::string>> groupSeen;
  for (const auto& row : r.rows) {
    Counts& k = questions[Str(row[0])][Str(row[1])];
    ++k.sent;
    if (groupSeen.insert({row[2] ? "g" + *row[2] : "-", Str(row[0])}).second) ++k.firstByGroup;
  }
  std::map<std::string, std::string> key;
  r = c.Run("SELECT question, answer FROM answer_key WHERE app_id = $1", {app});
  for (const auto& row : r.rows) key[Str(row[0])] = Str(row[1]);

  for (const auto& [question, answers] : questions) {
    int firsts = 0, rightFirsts = 0;
    bool fromRecords = false;
    for (const auto& [answer, k] : answers) fromRecords = fromRecords || k.first > 0;
    for (const auto& [answer, k] : answers) {
      const int f = fromRecords ? k.first : k.firstByGroup;
      firsts += f;
      if (key.count(question) && key[question] == answer) rightFirsts += f;
    }
    std::string share = "—";
    if (key.count(question) && firsts > 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d/%d (%d %%)", rightFirsts, firsts,
                    static_cast<int>(100.0 * rightFirsts / firsts + 0.5));
      share = buf;
    }
    for (const auto& [answer, k] : answers) {
      const bool right = key.count(question) && key[question] == answer;
      Cell mark{right ? "oui" : "non"};
      mark.html =
          right ? "<span class=\"right\">✓ juste</span>"
                : "<form class=\"inline\" method=\"post\" action=\"/results/key\">" +
                      CsrfInput(csrf) + "<input type=\"hidden\" name=\"app\" value=\"" +
                      std::to_string(app) + "\"><input type=\"hidden\" name=\"question\" value=\"" +
                      Html(question) + "\"><input type=\"hidden\" name=\"answer\" value=\"" +
                      Html(answer) + "\"><button type=\"submit\">Marquer juste</button></form>";
      t.rows.push_back({{question, true},
                        {answer, true},
                        mark,
                        {std::to_string(fromRecords ? k.first : k.firstByGroup)},
                        {std::to_string(k.sent)},
                        {share}});
    }
  }
  return t;
}

Table TextTable(SqlConnection& c, int64_t app, const char* kind) {
  const bool rating = std::string(kind) == "rating";
  Table t{rating ? "ratings" : "free_text",
          rating ? "Notes (étoiles)" : "Réponses libres",
          "",
          {"Question", "Groupe", rating ? "Étoiles" : "Réponse", "Reçue le"},
          {"question_id", "group", rating ? "stars" : "answer", "received_at"},
          {}};
  SqlResult r = c.Run(
      "SELECT question_id, group_name, selected_answer, received_at FROM text_answers WHERE "
      "app_id = $1 AND kind = $2 ORDER BY question_id, id",
      {app, std::string(kind)});
  std::map<std::string, std::pair<int, int>> sums;  // question -> (stars, count)
  for (const auto& row : r.rows) {
    t.rows.push_back(
        {{Str(row[0])}, {Str(row[1]), true}, {Str(row[2]), !rating}, Time(Str(row[3]))});
    if (rating) {
      auto& s = sums[Str(row[0])];
      s.first += std::atoi(Str(row[2]).c_str());
      ++s.second;
    }
  }
  for (const auto& [q, s] : sums) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%sQuestion %s : %.1f étoiles en moyenne (%d notes).",
                  t.note.empty() ? "" : " ", q.c_str(), static_cast<double>(s.first) / s.second,
                  s.second);
    std::string line = buf;
    const size_t point = line.find('.', line.find(" : "));  // a French decimal comma
    if (point != std::string::npos) line[point] = ',';
    t.note += line;
  }
  return t;
}

Table SurveyTable(SqlConnection& c, int64_t app) {
  Table t{"survey",
          "Questionnaire",
          "",
          {"Question", "Apprenant", "E-mail", "Réponse", "Reçue le"},
          {"quiz_id", "user_id", "email", "response", "received_at"},
          {}};
  SqlResult r = c.Run(
      "SELECT s.quiz_id, s.user_id, l.email, s.response, s.received_at FROM survey_answers s "
      "JOIN learners l ON l.user_id = s.user_id WHERE s.app_id = $1 ORDER BY s.quiz_id, s.id",
      {app});
  for (const auto& row : r.rows)
    t.rows.push_back(
        {{Str(row[0])}, {Str(row[1])}, {Str(row[2])}, {Str(row[3]), true}, Time(Str(row[4]))});
  return t;
}

// A learner as the learning records name them: the e-mail address of an
// mbox, else the account's name and the system it belongs to.
std::string XapiLearner(const std::string& actorKey) {
  if (actorKey.rfind("mbox:mailto:", 0) == 0) return actorKey.substr(12);
  if (actorKey.rfind("account:", 0) == 0) {
    const std::string rest = actorKey.substr(8);
    const size_t bar = rest.rfind('|');
    if (bar != std::string::npos) return rest.substr(bar + 1) + " (" + rest.substr(0, bar) + ")";
  }
  return actorKey;
}

// The learners of the course's learning records (statements sent with the
// keys of the course's application), also those known through them only.
Table XapiTable(SqlConnection& c, int64_t app) {
  Table t{
      "xapi",
      "Apprenants d'après les relevés xAPI",
      "Les relevés envoyés au magasin d'apprentissage (LRS) avec les clés de ce cours.",
      {"Apprenant", "Relevés", "Réponses", "Bonnes réponses", "Chapitres terminés",
       "Dernier relevé"},
      {"learner", "statements", "answers", "right_answers", "chapters_completed", "last_stored_at"},
      {}};
  SqlResult r = c.Run(
      "SELECT s.actor_key, COUNT(*), "
      "SUM(CASE WHEN s.verb_id = 'http://adlnet.gov/expapi/verbs/answered' THEN 1 ELSE 0 END), "
      "SUM(CASE WHEN s.verb_id = 'http://adlnet.gov/expapi/verbs/answered' AND s.success = 1 "
      "THEN 1 ELSE 0 END), "
      "COUNT(DISTINCT CASE WHEN s.verb_id = 'http://adlnet.gov/expapi/verbs/completed' AND "
      "s.activity_id LIKE '%/chapter/%' AND s.activity_id NOT LIKE '%/subchapter/%' THEN "
      "s.activity_id END), MAX(s.stored_ms) "
      "FROM xapi_statements s JOIN lrs_keys k ON k.key_id = s.key_id "
      "JOIN applications a ON a.name = k.app_name "
      "WHERE a.app_id = $1 AND s.voided = 0 GROUP BY s.actor_key ORDER BY s.actor_key",
      {app});
  for (const auto& row : r.rows) {
    const auto ms = ParseDecimal(row[5] ? &*row[5] : nullptr);
    t.rows.push_back({{XapiLearner(Str(row[0])), true},
                      {Str(row[1])},
                      {Str(row[2])},
                      {Str(row[3])},
                      {Str(row[4])},
                      Time(ms ? TimeText(*ms) : std::string())});
  }
  return t;
}

std::vector<Table> CourseTables(SqlConnection& c, int64_t app, const std::string& csrf) {
  return {LearnersTable(c, app),          AnswersTable(c, app, csrf), TextTable(c, app, "rating"),
          TextTable(c, app, "free_text"), SurveyTable(c, app),        XapiTable(c, app)};
}

// ---------------------------------------------------------------------------
// Pages

std::optional<std::string> AppName(SqlConnection& c, int64_t app) {
  SqlResult r = c.Run("SELECT name FROM applications WHERE app_id = $1", {app});
  if (!r || r.rows.empty()) return std::nullopt;
  return Str(r.rows[0][0]);
}

Reply CoursesPage(SqlConnection& c, const Session& s) {
  SqlResult r = c.Run(
      "SELECT a.app_id, a.name, (SELECT COUNT(*) FROM enrolments e WHERE e.app_id = a.app_id), "
      "(SELECT COUNT(*) FROM quarantine) FROM applications a ORDER BY a.name");
  std::string body = "<section><h2>Cours</h2>";
  if (r.rows.empty())
    body += "<p class=\"empty\">Aucun cours enregistré.</p>";
  else
    body +=
        "<table><thead><tr><th>Cours</th><th>Numéro</th><th>Apprenants "
        "inscrits</th></tr></thead><tbody>";
  for (const auto& row : r.rows)
    body += "<tr><td><a href=\"/results/course?app=" + Html(Str(row[0])) + "\">" +
            Html(Str(row[1])) + "</a></td><td>" + Html(Str(row[0])) + "</td><td>" +
            Html(Str(row[2])) + "</td></tr>";
  if (!r.rows.empty()) body += "</tbody></table>";
  body += "</section>";
  if (!r.rows.empty() && Str(r.rows[0][3]) != "0")
    body += "<section><p class=\"note\">" + Html(Str(r.rows[0][3])) +
            " envoi(s) refusé(s) sont conservés en quarantaine.</p></section>";
  return Page(200, "Résultats", body, HeaderControls(s));
}

std::string SafeFileName(const std::string& text) {
  std::string out;
  for (char ch : text)
    out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') ? ch : '_';
  return out;
}

Reply CoursePage(SqlConnection& c, const Session& s, const FormRequest& req, bool csv) {
  const auto app = ParseDecimal(req.Query("app"));
  const auto name = app ? AppName(c, *app) : std::nullopt;
  if (!name)
    return Page(404, "Résultats",
                "<section><p class=\"error\">Ce cours n'existe pas.</p></section>",
                HeaderControls(s));
  std::vector<Table> tables = CourseTables(c, *app, s.csrf);
  if (csv) {
    const std::string* which = req.Query("table");
    for (const Table& t : tables) {
      if (!which || *which != t.id) continue;
      Reply r(200, RenderCsv(t));
      r.contentType = "text/csv; charset=utf-8";
      r.headers = {{"Content-Disposition",
                    "attachment; filename=\"" + SafeFileName(*name) + "-" + t.id + ".csv\""},
                   {"Cache-Control", "no-store"},
                   {"X-Content-Type-Options", "nosniff"}};
      return r;
    }
    return Reply(404, "no such table");
  }
  std::string body = "<nav><p>";
  for (const Table& t : tables) body += "<a href=\"#" + t.id + "\">" + Html(t.title) + "</a> · ";
  body.resize(body.size() - 4);
  body += "</p></nav>";
  for (const Table& t : tables) body += RenderHtml(t, *app);
  return Page(200, "Résultats : " + *name, body, HeaderControls(s));
}

Reply MarkAnswer(SqlConnection& c, const FormRequest& req) {
  const auto app = ParseDecimal(req.Field("app"));
  const std::string* question = req.Field("question");
  const std::string* answer = req.Field("answer");
  if (!app || !question || !answer || !AppName(c, *app)) return Forbidden("Formulaire incomplet.");
  if (!c.Run("INSERT INTO answer_key (app_id, question, answer) VALUES ($1, $2, $3) "
             "ON CONFLICT (app_id, question) DO UPDATE SET answer = $3",
             {*app, *question, *answer}))
    return Reply(503, "database unavailable");
  return Redirect("/results/course?app=" + std::to_string(*app) + "#answers");
}

}  // namespace

Reply ServeResults(Context& ctx, const FormRequest& req) {
  if (req.path == "/results/style.css") {
    Reply r(200, kStyle);
    r.contentType = "text/css; charset=utf-8";
    return r;
  }
  return ctx.db.With([&](SqlConnection& c) -> Reply {
    const bool post = req.method == "POST";
    if (req.path == "/results/login") return post ? PostLoginForm(c, ctx, req) : LoginPage(req, "");
    const auto session = CurrentSession(c, ctx, req);
    if (!session) {
      if (post) return Forbidden("Session absente ou expirée : veuillez vous reconnecter.");
      return Redirect("/results/login");
    }
    if (post && !CsrfOk(req, session->csrf))
      return Forbidden("Jeton de formulaire absent ou incorrect.");
    if (post && req.path == "/results/logout") {
      c.Run("DELETE FROM sessions WHERE token_hash = $1", {session->tokenDigest});
      Reply r = Redirect("/results/login");
      r.headers.emplace_back("Set-Cookie", CookieHeader(req, kSessionCookie, "", true));
      return r;
    }
    if (post && req.path == "/results/key") return MarkAnswer(c, req);
    if (!post && (req.path == "/results" || req.path == "/results/"))
      return CoursesPage(c, *session);
    if (!post && req.path == "/results/course") return CoursePage(c, *session, req, false);
    if (!post && req.path == "/results/course.csv") return CoursePage(c, *session, req, true);
    return Page(404, "Résultats", "<section><p class=\"error\">Page introuvable.</p></section>",
                HeaderControls(*session));
  });
}

}  // namespace cp::server
