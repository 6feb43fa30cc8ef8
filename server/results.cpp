// Index:
//   Html, Csv        escaping; one Table type renders as both
//   Sessions         cookies, CSRF tokens, admin login with the throttle
//   Tables           the queries behind each table of a course
//   Pages            login, courses, course, CSV, answer key, logout
#include "results.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "crypto.h"
#include "platform/log.h"
#include "results_query.h"
#include "results_xlsx.h"

namespace cp::server {
namespace {

// ---------------------------------------------------------------------------
// Html, Csv

std::string Html(std::string_view text) {
  // Both kinds of quote are escaped as well, so the result fits in element text and in quoted
  // attributes alike. It must be applied once: a second pass would turn "&amp;" into "&amp;amp;".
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

// Plain text goes out as it is. Text with a comma, quote or line end is wrapped in quotes with
// inner quotes doubled, so a"b becomes "a""b". A formula-like value also gets an apostrophe inside
// the quotes: =1+1 becomes "'=1+1". A negative number such as -5 starts with one of the listed
// characters and is treated the same way.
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

// The constructors convert implicitly so that rows can be written as brace lists, where {text,
// true} marks a learner's words. `html` is sent to the page unescaped, so whoever sets it must
// already have passed its variable parts through Html().
struct Cell {
  Cell(std::string t, bool f = false) : text(std::move(t)), free(f) {}
  Cell(const char* t) : text(t) {}
  std::string text;   // the value (CSV, and HTML when `html` is empty)
  std::string html;   // markup shown instead of the text on the page
  bool free = false;  // text written by a learner: its own direction (Arabic right to left)
};

// A stored time (ISO 8601, UTC) as the page shows it, in the server's time
// zone ("2026-12-24 11:15"); the exports take it with its offset.
Cell Time(const std::string& iso) {
  // An empty time gives an empty cell on the page and in the exports. Otherwise the two forms
  // differ: the text carries the offset, while the markup has the shorter local form.
  Cell c(iso.empty() ? "" : IsoLocalTime(iso));
  if (!iso.empty()) c.html = Html(LocalTime(iso));
  return c;
}

// A link to a learner's own page, around the cell's text.
Cell LearnerLink(Cell cell, int64_t app, const std::string& userId) {
  // Number 0 gathers the players without an account, so it gets no link, and neither does an empty
  // id. Only the markup changes: the text stays bare for the exports. Markup already in the cell
  // is kept inside the anchor instead of being escaped again.
  if (userId.empty() || userId == "0") return cell;
  cell.html = "<a class=\"learner\" href=\"/results/learner?app=" + std::to_string(app) +
              "&amp;user=" + Html(userId) + "\">" +
              (cell.html.empty() ? Html(cell.text) : cell.html) + "</a>";
  return cell;
}

// A sort key must be one that SortKeys() lists for the table, and the table's builder must know
// how to order by it. The columns and the cells of a row are matched by position alone.
struct Column {
  std::string title;    // on the page
  std::string csvName;  // in the exports
  std::string sortKey;  // "<table>_sort" value; empty: not sortable
  bool time = false;    // times: the exports name the server's time zone in the header
};

// A column's name in the exports.
std::string ExportName(const Column& c) {
  return c.time ? c.csvName + " (" + ServerZone() + ")" : c.csvName;
}

// The id has several uses: the section's anchor, the "table" parameter of an export, and the name
// under which the query finds the table's sort and page. Changing one therefore changes URLs and
// must be followed in SortKeys().
struct Table {
  std::string id, title, note;
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  // Rows in all (for the pages); -1 when the table is not paged.
  int64_t total = -1;
};

// What a page of tables is drawn for: the course, the URL's parameters, and
// the path the sort and page links go to.
struct View {
  int64_t app = 0;
  // Borrowed: the query must outlive the rendering. TablesPage points it at its own local, which
  // lives until the page is built.
  const ResultsQuery* query = nullptr;
  std::string path = "/results/course";
  std::string extra;  // further parameters of the path ("&user=3")
};

// The URL is put together raw and escaped once as a whole, so `extra` must hold a plain "&" and
// not "&amp;". The fragment brings the reader back to the same table after sorting or turning a
// page.
std::string Link(const View& v, const std::string& table, const TableView& tv) {
  return Html(v.path + "?" + v.query->QueryString(v.app, table, &tv) + v.extra + "#" + table);
}

// Draws one table from its rows and the view's current sort and page. The title, note and cell
// texts are escaped here; cell markup goes in as it is. A table without rows returns early, after
// its export links and before any header or page line.
std::string RenderHtml(const Table& t, const View& v) {
  const TableView tv = v.query->View(t.id);
  std::string out = "<section id=\"" + t.id + "\"><h2>" + Html(t.title) + "</h2>";
  if (!t.note.empty()) out += "<p class=\"note\">" + Html(t.note) + "</p>";
  // Carries the page's filters into the export, plus the table id that TablesPage looks for. Since
  // the whole string is escaped here, both links below can use it directly.
  const std::string exportQuery =
      Html(v.query->QueryString(v.app) + v.extra + "&table=" + t.id);
  out += "<p class=\"exports\"><a class=\"csv\" href=\"/results/export.csv?" + exportQuery +
         "\">Télécharger (CSV)</a> · <a class=\"xlsx\" href=\"/results/export.xlsx?" +
         exportQuery + "\">Télécharger (Excel)</a></p>";
  if (t.rows.empty()) return out + "<p class=\"empty\">Aucune donnée.</p></section>";
  out += "<table><thead><tr>";
  for (const Column& col : t.columns) {
    if (col.sortKey.empty()) {
      out += "<th>" + Html(col.title) + "</th>";
      continue;
    }
    const bool current = tv.sort == col.sortKey;
    // What a click on the header will ask for, starting again at page 1. A column sorted ascending
    // turns to descending, one sorted descending turns back to ascending, and a column that is not
    // the current one starts ascending.
    TableView next{1, col.sortKey, current && !tv.descending};
    out += std::string("<th") + (current ? " aria-sort=\"" + std::string(tv.descending ? "descending" : "ascending") + "\"" : "") +
           "><a class=\"sort\" data-sort=\"" + col.sortKey + "\" href=\"" + Link(v, t.id, next) +
           "\">" + Html(col.title) + (current ? (tv.descending ? " ▼" : " ▲") : "") +
           "</a></th>";
  }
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
  out += "</tbody></table>";
  if (t.total >= 0) {
    const int per = v.query->perPage;
    // Rounds up: 101 rows at 25 a page give (101 + 24) / 25 = 5 pages. Zero rows would give 0,
    // which the maximum lifts to 1.
    const int64_t pages = std::max<int64_t>(1, (t.total + per - 1) / per);
    out += "<nav class=\"pages\" data-total=\"" + std::to_string(t.total) + "\">Page " +
           std::to_string(tv.page) + " sur " + std::to_string(pages) + " (" +
           std::to_string(t.total) + " lignes)";
    if (tv.page > 1) {
      TableView prev = tv;
      prev.page = tv.page - 1;
      out += " · <a class=\"prev\" href=\"" + Link(v, t.id, prev) + "\">‹ Précédente</a>";
    }
    if (tv.page < pages) {
      TableView next = tv;
      next.page = tv.page + 1;
      out += " · <a class=\"next\" href=\"" + Link(v, t.id, next) + "\">Suivante ›</a>";
    }
    out += "</nav>";
  }
  return out + "</section>";
}

std::vector<std::string> ExportHeaders(const Table& t) {
  std::vector<std::string> out;
  for (const Column& c : t.columns) out.push_back(ExportName(c));
  return out;
}

// The exports take the text of a cell and leave its markup out, so anything a reader of the file
// needs to know must be in `text` as well.
std::vector<std::vector<std::string>> ExportRows(const Table& t) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : t.rows) {
    out.emplace_back();
    for (const Cell& c : row) out.back().push_back(c.text);
  }
  return out;
}

// The header goes through CsvField like the data, since a time column's name includes the zone
// text. Lines end in CR LF, the last one included.
std::string RenderCsv(const Table& t) {
  std::string out;
  for (size_t i = 0; i < t.columns.size(); ++i)
    out += (i ? "," : "") + CsvField(ExportName(t.columns[i]));
  out += "\r\n";
  for (const auto& row : t.rows) {
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + CsvField(row[i].text);
    out += "\r\n";
  }
  return out;
}

// Sent as a file of its own at /results/style.css, because the policy that Page() sets allows
// styles from the same origin and no inline ones. A style attribute in the markup would have no
// effect.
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
.qid { color: #5b6776; font-size: 12px; margin-inline-end: 6px; }
.qtext { display: block; unicode-bidi: plaintext; }
.note, .empty { color: #5b6776; font-size: 13px; }
a.csv, a.xlsx { font-size: 13px; }
th a.sort { color: inherit; text-decoration: none; }
th a.sort:hover { text-decoration: underline; }
nav.pages { margin-top: 8px; font-size: 13px; color: #5b6776; }
form#filters { display: flex; flex-wrap: wrap; gap: 10px 18px; align-items: flex-end; }
form#filters label { display: flex; flex-direction: column; font-size: 13px; color: #5b6776; gap: 3px; }
form#filters input, form#filters select, form#filters button { font: inherit; font-size: 14px; padding: 4px 6px; }
section.learner dl { display: grid; grid-template-columns: max-content 1fr; gap: 4px 18px; }
section.learner dt { color: #5b6776; }
section.learner dd { margin: 0; }
.wrong { color: #b3261e; white-space: nowrap; }
.unjudged { color: #5b6776; }
ul.refused { color: #b3261e; }
form.inline { display: inline; margin: 0; }
main form.inline button { font-size: 12px; padding: 1px 6px; }
.right { color: #1b7a36; font-weight: bold; white-space: nowrap; }
.login { max-width: 340px; margin: 60px auto; background: white; padding: 24px; border-radius: 6px; box-shadow: 0 1px 3px #0002; }
.login label { display: block; margin-top: 12px; }
.login input { width: 100%; box-sizing: border-box; padding: 6px; font: inherit; }
.login button { margin-top: 16px; padding: 6px 16px; font: inherit; }
.error { color: #b3261e; }
)css";

// The common frame of the HTML answers. The title is escaped here, in both places it appears, but
// `body` and `headerExtra` are inserted as markup, so their callers have to escape whatever came
// from the database or the request.
Reply Page(int status, const std::string& title, const std::string& body,
           const std::string& headerExtra = "") {
  Reply r(status, "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" +
                      Html(title) +
                      "</title><link rel=\"stylesheet\" href=\"/results/style.css\"></head><body>"
                      "<header><h1>" +
                      Html(title) + "</h1>" + headerExtra + "</header><main>" + body +
                      "</main></body></html>");
  r.contentType = "text/html; charset=utf-8";
  // With "default-src 'none'" the page can load nothing but its style sheet and runs no script, so
  // every control has to work as a plain link or form. "no-store" keeps learners' results out of
  // the browser's cache.
  r.headers = {{"Content-Security-Policy",
                "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"},
               {"Cache-Control", "no-store"}};
  return r;
}

// 303 makes the browser fetch the target with GET even after a POST, so reloading the page that
// follows does not send the form again.
Reply Redirect(const std::string& to) {
  Reply r(303, "");
  r.headers.emplace_back("Location", to);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// ---------------------------------------------------------------------------
// Sessions

constexpr const char* kSessionCookie = "cs_session";
// Holds the form token of the login page, at a time when no session exists to keep one. A
// successful login expires it.
constexpr const char* kLoginCookie = "cs_login";

// The path limits the cookie to the results pages, HttpOnly hides it from scripts and Strict keeps
// it off requests coming from other sites. A browser replaces or drops a cookie only when name and
// path agree, so expiring one goes through this same function with an empty value.
std::string CookieHeader(const FormRequest& req, const char* name, const std::string& value,
                         bool expire = false) {
  std::string c = std::string(name) + "=" + value + "; Path=/results; HttpOnly; SameSite=Strict";
  if (req.secure) c += "; Secure";
  if (expire) c += "; Max-Age=0";
  return c;
}

// What the pages need of a signed-in administrator. The digest, not the token itself, identifies
// the row, and logging out deletes by it.
struct Session {
  int64_t adminId = 0;
  std::string name, csrf, tokenDigest;
};

// Hashes the cookie's token and looks the digest up, since that is what the table stores. A
// missing cookie, an unknown or expired session and a failed query all come back as no session, so
// the caller asks for a new login in each case.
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

// An empty expected token never matches. Without that test, a session row with no token would
// accept a form whose field is empty too.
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
  // A token already in the cookie is used again, so a login form open in a second tab stays valid.
  // A missing or short one is replaced. The form field and the cookie set below must carry the
  // same value, because PostLoginForm compares the two.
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

// Checks run from cheap to costly: the form token, the fields, the throttle, and then the password
// hash. Each failure returns the login page with its own status (403, 400, 429, 401), while a
// database failure returns 503.
Reply PostLoginForm(SqlConnection& c, Context& ctx, const FormRequest& req) {
  const std::string cookie = req.Cookie(kLoginCookie);
  if (cookie.empty() || !CsrfOk(req, cookie))
    return LoginPage(req, "Le formulaire a expiré : veuillez vous reconnecter.", 403);
  const std::string* name = req.Field("name");
  const std::string* password = req.Field("password");
  if (!name || !password) return LoginPage(req, "Nom et mot de passe requis.", 400);
  const int64_t now = ctx.now();
  // Failures are counted per account name and per address, and the longer wait applies. With 0 s
  // for the account and 30 s for the address, the answer is 429 with Retry-After 30. The prefixes
  // keep a name that looks like an address from sharing its counter. An attempt turned away here
  // is neither verified nor counted.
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
  // VerifyPassword must stay on the left of &&. With `known` first, an unknown name would skip the
  // hash and answer sooner than a known one.
  const bool ok = VerifyPassword(known ? r.rows[0][1].value_or("") : dummy, *password) && known;
  if (!ok) {
    Throttle::Fail(c, accountScope, now, ctx.config.accountFreeFailures);
    Throttle::Fail(c, addressScope, now, ctx.config.addressFreeFailures);
    Log::Warning("results page: failed admin login from " + req.remoteAddr);
    return LoginPage(req, "Nom ou mot de passe incorrect.", 401);
  }
  // Success clears the account's count and leaves the address's as it is, since that one covers
  // attempts on other names as well.
  Throttle::Clear(c, accountScope);
  const std::string token = RandomToken(), csrf = RandomToken();
  // Times are in milliseconds: 12 hours give 12 * 3600 * 1000 = 43200000. The product is done in
  // 64 bits because an int would overflow from 597 hours on.
  const int64_t expires = now + int64_t{ctx.config.sessionHours} * 3600 * 1000;
  // Each login also sweeps out the expired sessions. The table receives the token's digest while
  // the token itself goes to the browser alone. If either statement fails, no cookie is sent and
  // the login has not taken place.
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

// Logging out is a form and not a link because ServeResults accepts it by POST alone, with the
// session's token.
std::string HeaderControls(const Session& s) {
  return "<span>" + Html(s.name) +
         "</span><a href=\"/results\">Cours</a><form class=\"inline\" method=\"post\" "
         "action=\"/results/logout\">" +
         CsrfInput(s.csrf) + "<button type=\"submit\">Se déconnecter</button></form>";
}

// ---------------------------------------------------------------------------
// Tables

std::string Str(const std::optional<std::string>& v) {
  // Reads a nullable column as text, null becoming empty. Where the difference counts, as for a
  // missing record or a missing group, the code tests the optional itself.
  return v.value_or("");
}

// The question texts of the application's course (courseserver courses add):
// each posted or survey id in every language, and each scored quiz by its text.
struct CourseTexts {
  struct Text {
    std::string language, text;
  };
  struct Quiz {
    std::string language, chapter, subchapter;
    int chapterIndex = 0, subchapterIndex = 0;
    std::set<std::string> rightAnswers;
    bool slider = false;  // recorded without its position: never judged
  };
  // Two maps because a survey question and a posted one may bear the same number. Each id holds a
  // list, one entry per language.
  std::map<int64_t, std::vector<Text>> posted, survey;
  // Keyed by the question's text, since the learners' recorded answers name their question by text
  // and carry no number.
  std::map<std::string, Quiz> quizzes;
  std::vector<std::string> quizOrder;  // the quizzes' texts in course order
  bool known = false;  // a course was added for the application
};

// Reads the course's questions in course order and files each by kind. One row can serve two
// purposes: a "response" question is a posted one, found by number, and also a quiz, found by
// text. An application without any row leaves `known` false, which the tables use to explain what
// they cannot show.
CourseTexts LoadCourseTexts(SqlConnection& c, int64_t app) {
  CourseTexts t;
  SqlResult r = c.Run(
      "SELECT kind, question_id, language, question, chapter_name, subchapter_name, "
      "chapter_index, subchapter_index, right_answers FROM course_questions WHERE app_id = $1 "
      "ORDER BY position",
      {app});
  for (const auto& row : r.rows) {
    t.known = true;
    const std::string kind = Str(row[0]);
    const int64_t id = std::atoll(Str(row[1]).c_str());
    if (kind == "response" || kind == "posted") t.posted[id].push_back({Str(row[2]), Str(row[3])});
    if (kind == "survey") t.survey[id].push_back({Str(row[2]), Str(row[3])});
    if (kind == "quiz" || kind == "response" || kind == "slider") {
      // The test has to come before the [] on the next line, which creates the entry. It keeps a
      // text that occurs twice from appearing twice in the order.
      if (!t.quizzes.count(Str(row[3]))) t.quizOrder.push_back(Str(row[3]));
      CourseTexts::Quiz& q = t.quizzes[Str(row[3])];
      // For a text that occurs again, the later row's language and place replace the earlier ones,
      // while its right answers are added to those already there.
      q.language = Str(row[2]);
      q.slider = kind == "slider";
      q.chapter = Str(row[4]);
      q.subchapter = Str(row[5]);
      q.chapterIndex = std::atoi(Str(row[6]).c_str());
      q.subchapterIndex = std::atoi(Str(row[7]).c_str());
      const std::string rights = Str(row[8]);
      // Splits the right answers at line ends. "Oui\nNon" gives "Oui" (0 to 3), then "Non" (4 to
      // 7), and stops at 8. When no further line end is found, min() turns npos into the end of
      // the text. An empty column adds nothing, so the question counts as having no right answer.
      for (size_t at = 0; at <= rights.size() && !rights.empty();) {
        const size_t end = std::min(rights.find('\n', at), rights.size());
        q.rightAnswers.insert(rights.substr(at, end - at));
        at = end + 1;
      }
    }
  }
  return t;
}

// How the answers of a question are judged. The course's marked answers
// hold wherever the course marks some: the course file is what the learners
// played. A teacher's mark (the answer_key table) judges only the questions
// the course gives no right answer for (unknown to it, or a response quiz).
// A slider quiz's record names the panel's text, not the position chosen:
// its answers are never judged.
struct AnswerKey {
  enum class Source { None, Course, Teacher, Slider };
  // Borrowed from the caller of LoadAnswerKey, which must keep the course alive and in place as
  // long as the key is used.
  const CourseTexts* course = nullptr;
  std::map<std::string, std::string> teacher;  // question -> the answer marked right

  // The order of the tests is the rule of precedence: slider first, then the course's own answers,
  // then a teacher's mark. A mark stored before the course was added thus stops counting once the
  // course marks that question, without being deleted.
  Source SourceOf(const std::string& question) const {
    const auto known = course->quizzes.find(question);
    if (known != course->quizzes.end()) {
      if (known->second.slider) return Source::Slider;
      if (!known->second.rightAnswers.empty()) return Source::Course;
    }
    return teacher.count(question) ? Source::Teacher : Source::None;
  }
  // Right or wrong; nothing when the question has no key.
  std::optional<bool> Judge(const std::string& question, const std::string& answer) const {
    // Answers are compared as exact text, so a difference in case or spacing makes an answer
    // wrong. The at() calls cannot fail, because SourceOf has just found the question in the map
    // being read.
    switch (SourceOf(question)) {
      case Source::Course:
        return course->quizzes.at(question).rightAnswers.count(answer) > 0;
      case Source::Teacher:
        return teacher.at(question) == answer;
      default:
        return std::nullopt;
    }
  }
  bool IsSlider(const std::string& question) const {
    return SourceOf(question) == Source::Slider;
  }
};

AnswerKey LoadAnswerKey(SqlConnection& c, int64_t app, const CourseTexts& course) {
  AnswerKey key;
  key.course = &course;
  SqlResult r = c.Run("SELECT question, answer FROM answer_key WHERE app_id = $1", {app});
  // A question has one mark at most: MarkAnswer replaces the row on a conflict of application and
  // question.
  for (const auto& row : r.rows) key.teacher[Str(row[0])] = Str(row[1]);
  return key;
}

// The "Juste" cell of an answer: ✓ or ✗ when its question has a key, "—"
// when it has none or is a slider (never judgeable); the exports say which.
Cell JudgedCell(const AnswerKey& key, const std::string& question, const std::string& answer) {
  // The page shows a dash whose tooltip gives the reason, while the exports get `text`: "non
  // évaluable" for a slider, and empty for a question without a key.
  const auto unjudged = [](const char* text, const char* why) {
    Cell c(text);
    c.html = "<span class=\"unjudged\" title=\"" + Html(why) + "\">—</span>";
    return c;
  };
  if (key.IsSlider(question))
    return unjudged("non évaluable", "Le curseur n'enregistre pas la position choisie");
  const std::optional<bool> ok = key.Judge(question, answer);
  if (!ok) return unjudged("", "Aucune bonne réponse connue pour cette question");
  // AnswersTable reads this "oui" or "non" back to decide whether to offer the marking button, so
  // the words are more than display text.
  Cell c(*ok ? "oui" : "non");
  c.html = *ok ? "<span class=\"right\">✓ juste</span>" : "<span class=\"wrong\">✗ faux</span>";
  return c;
}

// The recorded answer of a question; a slider's record holds a text of its
// panel instead of a position, which the cell says rather than showing that
// text as what the learner chose.
Cell AnswerCell(const AnswerKey& key, const std::string& question, const std::string& answer) {
  if (!key.IsSlider(question)) return Cell(answer, true);
  const char* unknown = "position du curseur non enregistrée";
  // When the recorded text is the question itself, it says nothing more and is left out, leaving
  // the remark alone. Otherwise the text is kept in front of the remark. The cell is not flagged
  // as free text, because its markup sets the direction of the learner's part itself.
  Cell c(answer == question ? "(" + std::string(unknown) + ")"
                            : answer + " (" + unknown + ")");
  c.html = (answer == question ? std::string() : "<span dir=\"auto\">" + Html(answer) + "</span> ") +
           "<span class=\"unjudged\">(" + unknown + ")</span>";
  return c;
}

// A posted question: its number and, once the course is known, its text in
// each language, each in its own direction.
Cell QuestionCell(const std::map<int64_t, std::vector<CourseTexts::Text>>& ids,
                  const std::string& idText) {
  const auto it = ids.find(std::atoll(idText.c_str()));
  if (it == ids.end()) return Cell(idText);
  // Text and markup grow side by side. In the exports, question 12 with a French text reads "12",
  // then "[fr] ..." on a line of its own; the page puts each language in a block. An id the course
  // does not know stays a bare number.
  Cell cell(idText);
  cell.html = "<span class=\"qid\">" + Html(idText) + "</span>";
  for (const auto& [language, text] : it->second) {
    cell.text += "\n[" + language + "] " + text;
    cell.html += "<span class=\"qtext\" lang=\"" + Html(language) + "\" dir=\"auto\">" +
                 Html(text) + "</span>";
  }
  return cell;
}

// A posted question's texts in one language only, when the page is filtered by it.
const std::map<int64_t, std::vector<CourseTexts::Text>>& InLanguage(
    const std::map<int64_t, std::vector<CourseTexts::Text>>& ids, const std::string& language,
    std::map<int64_t, std::vector<CourseTexts::Text>>& kept) {
  // The result refers either to `ids` or to `kept`, so the caller must own `kept` and keep it as
  // long as the result is in use. Questions without a text in that language are missing from it,
  // and QuestionCell then shows their number alone.
  if (language.empty()) return ids;
  for (const auto& [id, texts] : ids)
    for (const auto& t : texts)
      if (t.language == language) kept[id].push_back(t);
  return kept;
}

// Bound parameters of a query being built: Add() gives the placeholder.
struct Params {
  // Placeholders are numbered in the order of adding, so SQL with a fixed $1 or $2 in it relies on
  // those values being added first. The finished text must be run with the values of this same
  // object.
  std::vector<SqlValue> values;
  std::string Add(SqlValue v) {
    values.push_back(std::move(v));
    return "$" + std::to_string(values.size());
  }
};

// Nulls go last in both directions, so learners without an e-mail or a record do not fill the
// first page when the order is reversed.
std::string OrderBy(const std::string& expression, bool descending) {
  return expression + (descending ? " DESC NULLS LAST" : " ASC NULLS LAST");
}

// The right answers or the judged ones of a record (`u`), counted in SQL for
// the learners' table and its sort: the key as a list of bound values.
std::string KeyCountSql(const AnswerKey& key, bool right, Params& p) {
  // Gathers the key as SourceOf sees it: the course's answers, then a teacher's marks for
  // questions the course does not judge. A mark that no longer applies is therefore left out of
  // the SQL count, just as Judge leaves it out. The sets drop duplicates and give the list a fixed
  // order, so the same key gives the same text.
  std::set<std::pair<std::string, std::string>> rights;
  std::set<std::string> judged;
  for (const auto& [question, quiz] : key.course->quizzes)
    if (key.SourceOf(question) == AnswerKey::Source::Course) {
      judged.insert(question);
      for (const std::string& answer : quiz.rightAnswers) rights.emplace(question, answer);
    }
  for (const auto& [question, answer] : key.teacher)
    if (key.SourceOf(question) == AnswerKey::Source::Teacher) {
      judged.insert(question);
      rights.emplace(question, answer);
    }
  // Right answers need (question, answer) pairs, where a question with two right answers gives two
  // pairs. Judged ones need the question alone. Every value is bound, never written into the text,
  // and the casts fix its type as text.
  std::string list;
  if (right)
    for (const auto& [question, answer] : rights)
      list += (list.empty() ? "(CAST(" : ", (CAST(") + p.Add(question) + " AS TEXT), CAST(" +
              p.Add(answer) + " AS TEXT))";
  else
    for (const std::string& question : judged)
      list += (list.empty() ? "CAST(" : ", CAST(") + p.Add(question) + " AS TEXT)";
  // With nothing to list the count is a constant, because PostgreSQL does not accept an empty IN
  // list.
  if (list.empty()) return "0";
  return "(SELECT COUNT(*) FROM user_data_answers a WHERE a.user_data_id = u.id AND " +
         std::string(right ? "(a.question, a.answer) IN (VALUES " : "a.question IN (") + list +
         "))";
}

// Page 3 at 25 rows gives LIMIT 25 OFFSET 50. C++ does not fix which of the two Add() calls runs
// first, and it does not matter, since each returns the number of the value it has just bound.
std::string Offset(const ResultsQuery& q, const TableView& v, Params& p) {
  if (q.allRows) return "";
  return " LIMIT " + p.Add(int64_t{q.perPage}) + " OFFSET " +
         p.Add(int64_t{v.page - 1} * q.perPage);
}

// The course language of a record: that of the first of its answers whose
// question the course knows (`u` is the record).
const char* kRecordLanguage =
    "(SELECT cq.language FROM user_data_answers a JOIN course_questions cq ON cq.app_id = $1 AND "
    "cq.question = a.question WHERE a.user_data_id = u.id LIMIT 1)";
// Expects the record as `u` in the query around it. For a learner without a record u.id is null,
// nothing matches, and the count is 0.
const char* kRecordAnswers = "(SELECT COUNT(*) FROM user_data_answers a WHERE a.user_data_id = u.id)";

// The sort keys of each table, in column order (the URL may name only these).
const std::map<std::string, std::vector<std::string>>& SortKeys() {
  // These names must agree with the builders: the SQL tables look them up with at(), which throws
  // on a missing one, and the answers' table uses a name's position here as an index into its row
  // keys. A learner's own tables and the xAPI table are not listed and take no sort.
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"learners",
       {"learner", "email", "language", "chapter", "answered", "right", "judged", "last"}},
      {"answers", {"question", "answer", "first", "sent"}},
      {"ratings", {"question", "group", "answer", "received"}},
      {"free_text", {"question", "group", "answer", "received"}},
      {"survey", {"question", "learner", "email", "answer", "received"}},
  };
  return keys;
}

// What the learners' and a learner's tables say of the key.
std::string KeyNote(const CourseTexts& course) {
  return course.known
             ? "Bonnes premières réponses : les premières réponses justes d'après les bonnes "
               "réponses que marque le cours, ou pour une question qu'il ne juge pas, la réponse "
               "qu'un professeur a marquée juste. Réponses jugées : celles dont la question a "
               "ainsi une bonne réponse (le curseur n'enregistre pas sa position : jamais jugé)."
             : "Le serveur ne connaît pas le cours (courseserver courses add FICHIER) : la langue "
               "reste inconnue et seules les réponses qu'un professeur a marquées justes sont "
               "jugées.";
}

// Works in two steps. One query finds, filters, sorts and cuts the page of learner numbers; a
// second one, run for each of them, fetches the cells. The costly counts are thus worked out for
// the rows shown, and for all learners only when the table is sorted by them.
Table LearnersTable(SqlConnection& c, int64_t app, const AnswerKey& key, const ResultsQuery& q) {
  Table t{"learners",
          "Apprenants et progression",
          "D'après le dernier enregistrement envoyé par chaque apprenant (0 : sans compte). "
          "Langue : celle du cours dont l'apprenant a répondu aux questions. " +
              KeyNote(*key.course),
          {{"Apprenant", "user_id", "learner"},
           {"E-mail", "email", "email"},
           {"Langue", "language", "language"},
           {"Chapitre atteint", "chapter", "chapter"},
           {"Questions répondues", "questions_answered", "answered"},
           {"Bonnes premières réponses", "right_first_answers", "right"},
           {"Réponses jugées", "judged_answers", "judged"},
           {"Dernier envoi", "last_record_at", "last", true}},
          {},
          0};
  const TableView view = q.View(t.id);
  // SQL behind the sort keys. "right" and "judged" are missing because their expression depends on
  // the answer key and binds values; it is built below when asked for.
  static const std::map<std::string, std::string> order = {
      {"learner", "p.user_id"},
      {"email", "l.email"},
      {"language", kRecordLanguage},
      {"chapter", "(SELECT MAX(ch.position) FROM user_data_chapters ch WHERE ch.user_data_id = u.id)"},
      {"answered", kRecordAnswers},
      {"last", "u.received_at"}};
  Params p;
  // Must be the first value added: kRecordLanguage, the group filter and the main query all name
  // the application as $1.
  p.Add(app);
  // Always true, so that each filter can begin with AND whether or not another came before it.
  std::string where = " WHERE 1 = 1";
  const ResultsFilters& f = q.filters;
  // The search matches part of an e-mail address, ignoring case, or the whole learner number: "12"
  // finds learner 12 but not 120, unless the address contains it.
  if (!f.search.empty())
    where += " AND (LOWER(l.email) LIKE LOWER(" + p.Add(LikePattern(f.search)) +
             ") ESCAPE '\\' OR CAST(p.user_id AS TEXT) = " + p.Add(f.search) + ")";
  if (!f.language.empty()) where += std::string(" AND ") + kRecordLanguage + " = " + p.Add(f.language);
  // The start is included and the end is not, so adjoining ranges do not overlap. A learner
  // without a record has a null time here and drops out as soon as either limit is set.
  if (!f.fromUtc.empty()) where += " AND u.received_at >= " + p.Add(f.fromUtc);
  if (!f.toUtc.empty()) where += " AND u.received_at < " + p.Add(f.toUtc);
  // A learner's group: that of a response-quiz answer sent with the same
  // question and answer as one of the learner's recorded answers.
  if (!f.group.empty())
    where += " AND EXISTS (SELECT 1 FROM user_data_answers a JOIN quiz_answers qa ON qa.app_id = "
             "$1 AND qa.group_name = " +
             p.Add(f.group) +
             " AND qa.question_text = a.question AND qa.selected_answer = a.answer WHERE "
             "a.user_data_id = u.id)";
  const std::string sortKey = view.sort.empty() ? "learner" : view.sort;
  std::string orderBy;
  if (sortKey == "right" || sortKey == "judged") {
    orderBy = KeyCountSql(key, sortKey == "right", p);
  } else {
    orderBy = order.at(sortKey);
  }
  // `people` joins those enrolled with those who sent a record, each once; `latest` takes the
  // highest record id of each. The left joins keep people without a record or an account. COUNT(*)
  // OVER () is worked out before LIMIT, so it counts all rows the filters keep. The learner number
  // as last sort key keeps equal rows from moving between pages.
  const std::string sql =
      "WITH people AS (SELECT user_id FROM enrolments WHERE app_id = $1 UNION SELECT user_id "
      "FROM user_data WHERE app_id = $1), latest AS (SELECT user_id, MAX(id) AS id FROM "
      "user_data WHERE app_id = $1 GROUP BY user_id) SELECT p.user_id, COUNT(*) OVER () FROM "
      "people p LEFT JOIN latest lt ON lt.user_id = p.user_id LEFT JOIN user_data u ON u.id = "
      "lt.id LEFT JOIN learners l ON l.user_id = p.user_id" +
      where + " ORDER BY " + OrderBy(orderBy, view.descending) + ", p.user_id" +
      Offset(q, view, p);
  SqlResult r = c.Run(sql, p.values);
  if (!r) Log::Error("results page: " + r.error);
  Params detail;
  detail.Add(app);
  // Holds the place of $2 so that the key's values start at $3. The loop overwrites it for each
  // learner, which lets one SQL text serve the whole page and be prepared once on PostgreSQL.
  detail.Add(int64_t{0});  // the row's learner, set below
  const std::string detailSql = "SELECT l.email, u.received_at, " +
                                KeyCountSql(key, true, detail) + ", " +
                                KeyCountSql(key, false, detail) + ", " + kRecordAnswers +
                                ", (SELECT ch.chapter_name FROM user_data_chapters ch WHERE "
                                "ch.user_data_id = u.id ORDER BY ch.position DESC LIMIT 1), " +
                                kRecordLanguage +
                                " FROM (SELECT CAST($2 AS BIGINT) AS user_id) p LEFT JOIN learners "
                                "l ON l.user_id = p.user_id LEFT JOIN user_data u ON u.id = "
                                "(SELECT MAX(id) FROM user_data WHERE app_id = $1 AND user_id = "
                                "p.user_id)";
  for (const auto& row : r.rows) {
    // The same total stands on every row, so taking it again does no harm. With no rows it stays
    // 0.
    t.total = std::atoll(Str(row[1]).c_str());
    detail.values[1] = int64_t{std::atoll(Str(row[0]).c_str())};
    SqlResult d = c.Run(detailSql, detail.values);
    if (!d || d.rows.empty()) continue;
    const SqlRow& x = d.rows[0];
    const std::string id = Str(row[0]);
    // Every record has a time of receipt, so a null one means the left join found no record. The
    // counts would then read 0, which looks like a learner who answered nothing; they are left
    // blank instead.
    const bool recorded = x[1].has_value();
    Cell language(Str(x[6]));
    if (recorded && language.text.empty()) language.html = "—";
    t.rows.push_back({LearnerLink({id}, app, id),
                      LearnerLink({Str(x[0])}, app, id),
                      language,
                      {recorded ? Str(x[5]) : "(aucun enregistrement)", true},
                      {recorded ? Str(x[4]) : ""},
                      {recorded ? Str(x[2]) : ""},
                      {recorded ? Str(x[3]) : ""},
                      Time(Str(x[1]))});
  }
  return t;
}

// Rows of (key, cells) put in the order of a view and cut to its page.
void SortAndPage(Table& t, std::vector<std::pair<std::vector<std::string>, std::vector<Cell>>> rows,
                 const ResultsQuery& q, const std::vector<std::string>& keys) {
  // Each row brings its sort keys as text, in the same order as `keys`, so the position of the
  // wanted name picks the key to compare. Without a known sort, the rows keep the order they came
  // in.
  const TableView view = q.View(t.id);
  const auto it = std::find(keys.begin(), keys.end(), view.sort);
  if (it != keys.end()) {
    const size_t k = it - keys.begin();
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      // Descending swaps the operands rather than negating the result. A negated comparison would
      // be true for equal keys, which std::stable_sort does not allow. Equal rows keep their
      // incoming order either way.
      return view.descending ? b.first[k] < a.first[k] : a.first[k] < b.first[k];
    });
  }
  t.total = static_cast<int64_t>(rows.size());
  // Both ends are held to the number of rows. With 30 rows at 25 a page, page 2 runs from 25 to
  // 30, and page 3 starts and ends at 30, which gives no rows rather than reading past the end.
  const size_t from = q.allRows ? 0 : std::min(rows.size(), size_t(view.page - 1) * q.perPage);
  const size_t to = q.allRows ? rows.size() : std::min(rows.size(), from + q.perPage);
  for (size_t i = from; i < to; ++i) t.rows.push_back(std::move(rows[i].second));
}

// A count as a key that sorts as a number.
std::string NumberKey(int64_t n) {
  char buf[24];
  // Zero padding to 20 places makes text order agree with number order: without it "10" would come
  // before "9". This holds for counts, which are not negative. The buffer has room for the 20
  // characters and the terminator.
  std::snprintf(buf, sizeof buf, "%020lld", static_cast<long long>(n));
  return buf;
}

// The conditions of the filters on a table of posted answers (`alias` its name).
std::string PostedFilters(const ResultsFilters& f, Params& p, const std::string& alias) {
  // Each condition starts with AND, so the query must already have a WHERE. `alias` goes into the
  // text unbound and must come from the code, while the filter values are bound.
  std::string where;
  if (!f.group.empty()) where += " AND " + alias + ".group_name = " + p.Add(f.group);
  if (!f.fromUtc.empty()) where += " AND " + alias + ".received_at >= " + p.Add(f.fromUtc);
  if (!f.toUtc.empty()) where += " AND " + alias + ".received_at < " + p.Add(f.toUtc);
  return where;
}

Table AnswersTable(SqlConnection& c, int64_t app, const std::string& csrf,
                   const AnswerKey& key, const ResultsQuery& q) {
  const CourseTexts& course = *key.course;
  Table t{"answers",
          "Réponses par question",
          "Premières réponses : celles des enregistrements des apprenants ; pour une question "
          "qui n'y figure pas, la première réponse envoyée par chaque groupe. Envois : les "
          "réponses envoyées par les quiz à réponses collectées. Juste : d'après les bonnes "
          "réponses que marque le cours ; une question qu'il ne juge pas se juge par la réponse "
          "qu'un professeur marque juste. Le curseur n'enregistre pas la position choisie : ses "
          "réponses ne sont pas jugées (—).",
          {{"Question", "question", "question"},
           {"Réponse", "answer", "answer"},
           {"Juste", "right", ""},
           {"Premières réponses", "first_answers", "first"},
           {"Envois", "sent", "sent"},
           {"Part de bonnes premières réponses", "share_right_first", ""}},
          {}};
  const ResultsFilters& f = q.filters;
  // For one answer: `first` counts the learners whose latest record holds it, `firstByGroup` the
  // groups that sent it before any other answer to the question, and `sent` all posts of it.
  struct Counts {
    int first = 0, firstByGroup = 0, sent = 0;
  };
  // Question, then answer, then counts. The maps keep both in text order, which is the order of
  // the table when no sort is asked for.
  std::map<std::string, std::map<std::string, Counts>> questions;
  // The first answers come from records, which carry no group: a group filter
  // keeps the sent answers only.
  if (f.group.empty()) {
    Params p;
    p.Add(app);
    std::string range;
    if (!f.fromUtc.empty()) range += " AND u.received_at >= " + p.Add(f.fromUtc);
    if (!f.toUtc.empty()) range += " AND u.received_at < " + p.Add(f.toUtc);
    SqlResult r = c.Run("WITH latest AS (SELECT MAX(id) AS id FROM user_data WHERE app_id = $1 "
                        "GROUP BY user_id) SELECT a.question, a.answer, COUNT(*) FROM latest JOIN "
                        "user_data u ON u.id = latest.id JOIN user_data_answers a ON "
                        "a.user_data_id = u.id WHERE 1 = 1" +
                            range + " GROUP BY a.question, a.answer",
                        p.values);
    for (const auto& row : r.rows)
      questions[Str(row[0])][Str(row[1])].first += std::atoi(Str(row[2]).c_str());
  }
  Params p;
  p.Add(app);
  // Params are handed over by reference, so the values that PostedFilters adds while the SQL text
  // is being built are there when the query runs.
  SqlResult r = c.Run(
      "SELECT qa.question_text, qa.selected_answer, qa.group_name FROM quiz_answers qa WHERE "
      "qa.app_id = $1" +
          PostedFilters(f, p, "qa") + " ORDER BY qa.id",
      p.values);
  // Rows come in order of arrival, so the first insertion of a (group, question) pair marks that
  // group's first answer. The "g" prefix keeps a group from being confused with "-", which stands
  // for posts without one; those count together as a single group.
  std::set<std::pair<std::string, std::string>> groupSeen;
  for (const auto& row : r.rows) {
    Counts& k = questions[Str(row[0])][Str(row[1])];
    ++k.sent;
    if (groupSeen.insert({row[2] ? "g" + *row[2] : "-", Str(row[0])}).second) ++k.firstByGroup;
  }
  std::vector<std::pair<std::vector<std::string>, std::vector<Cell>>> rows;
  for (const auto& [question, answers] : questions) {
    // A question's language is known through the course alone, so with a language filter the
    // questions the course does not contain are left out.
    if (!f.language.empty()) {
      const auto known = course.quizzes.find(question);
      if (known == course.quizzes.end() || known->second.language != f.language) continue;
    }
    const AnswerKey::Source source = key.SourceOf(question);
    const bool marked = source == AnswerKey::Source::Course || source == AnswerKey::Source::Teacher;
    int firsts = 0, rightFirsts = 0;
    bool fromRecords = false;
    // Decided for the whole question, not answer by answer. If a record holds any answer to it,
    // the learners' counts are used throughout, and an answer that was merely sent shows 0. Mixing
    // the two sources would make the share meaningless.
    for (const auto& [answer, k] : answers) fromRecords = fromRecords || k.first > 0;
    for (const auto& [answer, k] : answers) {
      const int first = fromRecords ? k.first : k.firstByGroup;
      firsts += first;
      if (key.Judge(question, answer).value_or(false)) rightFirsts += first;
    }
    // With 2 right out of 3 the cell reads "2/3 (67 %)": 66.67 plus 0.5, cut to a whole number. A
    // question without a key, or with no first answers to divide by, keeps the dash.
    std::string share = "—";
    if (marked && firsts > 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d/%d (%d %%)", rightFirsts, firsts,
                    static_cast<int>(100.0 * rightFirsts / firsts + 0.5));
      share = buf;
    }
    for (const auto& [answer, k] : answers) {
      Cell mark = JudgedCell(key, question, answer);
      // A question the course does not judge takes a teacher's mark; a
      // marked one can have its mark moved to another answer.
      const bool markable = source == AnswerKey::Source::None ||
                            (source == AnswerKey::Source::Teacher && mark.text == "non");
      // The button goes into the markup alone, so the exports keep the plain verdict. Beside a
      // teacher's mark, the ✗ stays visible in front of the button that would move the mark here.
      if (markable)
        mark.html = (source == AnswerKey::Source::Teacher ? mark.html + " " : std::string()) +
                    "<form class=\"inline\" method=\"post\" action=\"/results/key\">" +
                    CsrfInput(csrf) + "<input type=\"hidden\" name=\"app\" value=\"" +
                    std::to_string(app) + "\"><input type=\"hidden\" name=\"question\" value=\"" +
                    Html(question) + "\"><input type=\"hidden\" name=\"answer\" value=\"" +
                    Html(answer) + "\"><button type=\"submit\">Marquer juste</button></form>";
      if (source == AnswerKey::Source::Teacher && mark.text == "oui")
        mark.html = "<span class=\"right\">✓ juste</span> <span class=\"note\">(marquée)</span>";
      const int first = fromRecords ? k.first : k.firstByGroup;
      // The keys must stand in the order SortKeys() gives for "answers": question, answer, first,
      // sent. The counts are padded by NumberKey because SortAndPage compares text.
      rows.push_back({{question, answer, NumberKey(first), NumberKey(k.sent)},
                      {{question, true},
                       AnswerCell(key, question, answer),
                       mark,
                       {std::to_string(first)},
                       {std::to_string(k.sent)},
                       {share}}});
    }
  }
  SortAndPage(t, std::move(rows), q, SortKeys().at("answers"));
  return t;
}

Table TextTable(SqlConnection& c, int64_t app, const CourseTexts& course, const char* kind,
                const ResultsQuery& q) {
  // Ratings and free texts share one database table and this one builder. The kind decides the
  // titles, whether an answer is shown as learner's text, and whether the averages are worked out.
  const bool rating = std::string(kind) == "rating";
  Table t{rating ? "ratings" : "free_text",
          rating ? "Notes (étoiles)" : "Réponses libres",
          "",
          {{"Question", "question_id", "question"},
           {"Groupe", "group", "group"},
           {rating ? "Étoiles" : "Réponse", rating ? "stars" : "answer", "answer"},
           {"Reçue le", "received_at", "received", true}},
          {},
          0};
  const TableView view = q.View(t.id);
  static const std::map<std::string, std::string> order = {{"question", "t.question_id"},
                                                           {"group", "t.group_name"},
                                                           {"answer", "t.selected_answer"},
                                                           {"received", "t.received_at"}};
  Params p;
  p.Add(app);
  p.Add(std::string(kind));
  const std::string where =
      " FROM text_answers t WHERE t.app_id = $1 AND t.kind = $2" + PostedFilters(q.filters, p, "t");
  // Copied before Offset() adds its two values. The query for the averages uses the same
  // conditions without LIMIT, and PostgreSQL refuses more values than a statement has
  // placeholders.
  const std::vector<SqlValue> filterValues = p.values;
  // Without a chosen sort the rows go by question and then arrival. The row id at the end makes
  // the order complete, so that no row shows up on two pages or on none.
  const std::string orderBy =
      view.sort.empty() ? "t.question_id, t.id" : OrderBy(order.at(view.sort), view.descending) + ", t.id";
  SqlResult r = c.Run("SELECT t.question_id, t.group_name, t.selected_answer, t.received_at, "
                      "COUNT(*) OVER ()" +
                          where + " ORDER BY " + orderBy + Offset(q, view, p),
                      p.values);
  // Declared outside the loops because `texts` may refer to it, and the averages below still use
  // it.
  std::map<int64_t, std::vector<CourseTexts::Text>> kept;
  const auto& texts = InLanguage(course.posted, q.filters.language, kept);
  for (const auto& row : r.rows) {
    t.total = std::atoll(Str(row[4]).c_str());
    t.rows.push_back(
        {QuestionCell(texts, Str(row[0])), {Str(row[1]), true}, {Str(row[2]), !rating},
         Time(Str(row[3]))});
  }
  if (!rating) return t;
  // The average of each question over every row the filters keep.
  r = c.Run("SELECT t.question_id, SUM(CAST(t.selected_answer AS INTEGER)), COUNT(*)" + where +
                " GROUP BY t.question_id ORDER BY t.question_id",
            filterValues);
  for (const auto& row : r.rows) {
    const int stars = std::atoi(Str(row[1]).c_str()), count = std::atoi(Str(row[2]).c_str());
    if (count == 0) continue;
    // The question by its text in the first of the course's languages (the
    // table beside gives them all).
    const auto known = texts.find(std::atoll(Str(row[0]).c_str()));
    const std::string question = known == texts.end() || known->second.empty()
                                     ? "Question " + Str(row[0])
                                     : "« " + known->second.front().text + " » (" + Str(row[0]) + ")";
    char buf[64];
    // 13 stars in 3 ratings give " : 4.3 étoiles en moyenne (3 notes)."; the decimal point is then
    // turned into a comma.
    std::snprintf(buf, sizeof buf, " : %.1f étoiles en moyenne (%d notes).",
                  static_cast<double>(stars) / count, count);
    // Holds the figures without the question. The first point found is therefore the decimal one
    // and never a point inside the question's text.
    std::string line = buf;
    const size_t point = line.find('.');  // a French decimal comma
    if (point != std::string::npos) line[point] = ',';
    t.note += (t.note.empty() ? "" : " ") + question + line;
  }
  return t;
}

// Serves two pages. For a course it is filtered, sortable and paged. With `learner` set it shows
// that person's answers in full: a total of -1 means no page line, the empty sort keys mean no
// sort links, and its own id keeps anchors and exports apart.
Table SurveyTable(SqlConnection& c, int64_t app, const CourseTexts& course, const ResultsQuery& q,
                  std::optional<int64_t> learner = std::nullopt) {
  Table t{learner ? "learner_survey" : "survey",
          "Questionnaire",
          "",
          {{"Question", "quiz_id", learner ? "" : "question"},
           {"Apprenant", "user_id", learner ? "" : "learner"},
           {"E-mail", "email", learner ? "" : "email"},
           {"Réponse", "response", learner ? "" : "answer"},
           {"Reçue le", "received_at", learner ? "" : "received", true}},
          {},
          learner ? -1 : 0};
  // A learner's table takes a default view, so it does not follow a sort or page from the URL.
  const TableView view = learner ? TableView{} : q.View(t.id);
  static const std::map<std::string, std::string> order = {{"question", "s.quiz_id"},
                                                           {"learner", "s.user_id"},
                                                           {"email", "l.email"},
                                                           {"answer", "s.response"},
                                                           {"received", "s.received_at"}};
  Params p;
  p.Add(app);
  std::string where = " WHERE s.app_id = $1";
  const ResultsFilters& f = q.filters;
  // The learner's number takes the place of the search and date filters, which therefore do not
  // shorten a learner's own page. The language filter still applies to the question texts.
  if (learner) {
    where += " AND s.user_id = " + p.Add(*learner);
  } else {
    if (!f.search.empty())
      where += " AND (LOWER(l.email) LIKE LOWER(" + p.Add(LikePattern(f.search)) +
               ") ESCAPE '\\' OR CAST(s.user_id AS TEXT) = " + p.Add(f.search) + ")";
    if (!f.fromUtc.empty()) where += " AND s.received_at >= " + p.Add(f.fromUtc);
    if (!f.toUtc.empty()) where += " AND s.received_at < " + p.Add(f.toUtc);
  }
  const std::string orderBy = view.sort.empty()
                                  ? "s.quiz_id, s.id"
                                  : OrderBy(order.at(view.sort), view.descending) + ", s.id";
  SqlResult r = c.Run(
      "SELECT s.quiz_id, s.user_id, l.email, s.response, s.received_at, COUNT(*) OVER () FROM "
      "survey_answers s JOIN learners l ON l.user_id = s.user_id" +
          where + " ORDER BY " + orderBy + (learner ? std::string() : Offset(q, view, p)),
      p.values);
  std::map<int64_t, std::vector<CourseTexts::Text>> kept;
  const auto& texts = InLanguage(course.survey, f.language, kept);
  for (const auto& row : r.rows) {
    if (!learner) t.total = std::atoll(Str(row[5]).c_str());
    const std::string user = Str(row[1]);
    t.rows.push_back({QuestionCell(texts, Str(row[0])),
                      LearnerLink({user}, app, user),
                      LearnerLink({Str(row[2])}, app, user),
                      {Str(row[3]), true},
                      Time(Str(row[4]))});
  }
  return t;
}

// A learner as the learning records name them: the e-mail address of an
// mbox, else the account's name and the system it belongs to.
std::string XapiLearner(const std::string& actorKey) {
  // rfind(..., 0) == 0 tests for a prefix, and 12 and 8 are the lengths of the two prefixes.
  // "account:school|anna" becomes "anna (school)". The split is at the last bar, so bars in the
  // system's part are kept. A key of another form is shown unchanged.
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
      {{"Apprenant", "learner", ""},
       {"Relevés", "statements", ""},
       {"Réponses", "answers", ""},
       {"Bonnes réponses", "right_answers", ""},
       {"Chapitres terminés", "chapters_completed", ""},
       {"Dernier relevé", "last_stored_at", "", true}},
      {}};
  // A statement carries the key it was sent with, and the key leads by application name to the
  // course. Completed chapters are counted by distinct activity, so finishing one twice counts
  // once, and subchapters are left out. Voided statements do not count at all.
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
    // The time is stored as a number of milliseconds, unlike the ISO texts of the other tables,
    // and is turned into one here so that Time() can format it. A null or unreadable value leaves
    // the cell empty.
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

std::vector<Table> CourseTables(SqlConnection& c, int64_t app, const std::string& csrf,
                                const ResultsQuery& q) {
  // Course and key are read once and shared by the tables. The key points into `course`, so the
  // order of these two lines matters and both must last until the tables are built. The order of
  // the list is the order on the page.
  const CourseTexts course = LoadCourseTexts(c, app);
  const AnswerKey key = LoadAnswerKey(c, app, course);
  return {LearnersTable(c, app, key, q), AnswersTable(c, app, csrf, key, q),
          TextTable(c, app, course, "rating", q), TextTable(c, app, course, "free_text", q),
          SurveyTable(c, app, course, q),         XapiTable(c, app)};
}

// ---------------------------------------------------------------------------
// Learner

// How long before a record the posts of the same run may have been sent: the
// player posts its user data at each end of a subchapter and of a chapter.
constexpr std::time_t kRunSeconds = 2 * 3600;

// Takes the first 19 characters, such as "2026-12-24T11:15:00", and ignores fractions and zone.
// The text is read as UTC, hence timegm and not mktime, which would apply the server's zone. Text
// that is too short or does not parse gives 0.
std::time_t Seconds(const std::string& iso) {
  std::tm tm{};
  if (iso.size() < 19 || !strptime(iso.substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return 0;
  return timegm(&tm);
}

// Filled in by LearnerTables while it builds the tables, and used by LearnerPageTables for the
// summary above them and to tell whether there is anything to show.
struct LearnerFacts {
  std::string email, language, lastRecord;
  int answered = 0, judged = 0, right = 0;  // in the latest record
  std::vector<std::string> groups;  // the groups its answers link it to
  int records = 0;
};

std::vector<Table> LearnerTables(SqlConnection& c, int64_t app, int64_t user,
                                 const CourseTexts& course, const ResultsQuery& q,
                                 LearnerFacts* facts) {
  SqlResult r = c.Run("SELECT email FROM learners WHERE user_id = $1", {user});
  if (r && !r.rows.empty()) facts->email = Str(r.rows[0][0]);
  r = c.Run("SELECT id, received_at FROM user_data WHERE app_id = $1 AND user_id = $2 "
            "ORDER BY id",
            {app, user});
  std::vector<std::pair<int64_t, std::string>> records;  // id, received_at
  for (const auto& row : r.rows) {
    records.emplace_back(std::atoll(Str(row[0]).c_str()), Str(row[1]));
    // Rows come in id order, so the value left after the loop is the latest record's time.
    facts->lastRecord = Str(row[1]);
  }
  facts->records = static_cast<int>(records.size());
  // -1 marks a learner without a record; the search for groups below tests for it.
  const int64_t latest = records.empty() ? -1 : records.back().first;

  // The answers of the latest record, and when each was first recorded.
  struct Answer {
    std::string chapter, question, answer;
  };
  std::vector<Answer> answers;
  r = c.Run(
      "SELECT ch.chapter_name, a.question, a.answer FROM user_data_answers a LEFT JOIN "
      "user_data_chapters ch ON ch.user_data_id = a.user_data_id AND ch.position = "
      "a.chapter_position WHERE a.user_data_id = $1 ORDER BY a.chapter_position, a.position",
      {latest});
  for (const auto& row : r.rows) answers.push_back({Str(row[0]), Str(row[1]), Str(row[2])});
  // Looks across all the learner's records, not just the latest, because a record repeats earlier
  // answers. The key is question and answer together: if the answer to a question changed, the
  // time shown is that of the answer in the latest record.
  std::map<std::pair<std::string, std::string>, std::string> firstSeen;
  r = c.Run(
      "SELECT a.question, a.answer, MIN(u.received_at) FROM user_data_answers a JOIN user_data u "
      "ON u.id = a.user_data_id WHERE u.app_id = $1 AND u.user_id = $2 GROUP BY a.question, "
      "a.answer",
      {app, user});
  for (const auto& row : r.rows) firstSeen[{Str(row[0]), Str(row[1])}] = Str(row[2]);
  const AnswerKey key = LoadAnswerKey(c, app, course);
  // The language is that of the first answer whose question the course knows. Without such an
  // answer it stays empty, and progress falls back to chapters below.
  for (const Answer& a : answers) {
    const auto known = course.quizzes.find(a.question);
    if (known != course.quizzes.end()) {
      facts->language = known->second.language;
      break;
    }
  }
  const auto right = [&](const Answer& a) { return key.Judge(a.question, a.answer); };
  facts->answered = static_cast<int>(answers.size());
  for (const Answer& a : answers) {
    const std::optional<bool> ok = right(a);
    // The booleans add as 0 or 1. An answer without a key adds to neither count, so `right` is
    // never more than `judged`, nor `judged` more than `answered`.
    facts->judged += ok.has_value();
    facts->right += ok.value_or(false);
  }

  std::vector<Table> tables;
  // Progress by chapter and subchapter.
  Table progress{"progress",
                 "Progression par chapitre et sous-chapitre",
                 course.known ? "Questions du cours auxquelles l'apprenant a répondu, d'après son "
                                "dernier enregistrement."
                              : "Le cours n'est pas connu du serveur (courseserver courses add) : "
                                "progression par chapitre seulement.",
                 {{"Chapitre", "chapter", ""},
                  {"Sous-chapitre", "subchapter", ""},
                  {"Questions répondues", "answered", ""},
                  {"Réponses justes", "right", ""}},
                 {}};
  // The pointers refer into `answers`, which must not change from here on. emplace keeps the first
  // entry if a question occurs twice.
  std::map<std::string, const Answer*> byQuestion;
  for (const Answer& a : answers) byQuestion.emplace(a.question, &a);
  // Subchapters and the number of questions are known from the course alone, and the language must
  // be known too, since the course holds its questions in each language and the learner played
  // one.
  if (course.known && !facts->language.empty()) {
    struct Part {
      std::string chapter, subchapter;
      int questions = 0, answered = 0, right = 0;
    };
    std::vector<Part> parts;
    for (const std::string& text : course.quizOrder) {
      const CourseTexts::Quiz& quiz = course.quizzes.at(text);
      if (quiz.language != facts->language) continue;
      // A new part begins when chapter or subchapter differs from the previous quiz of the same
      // language. This relies on course order: quizzes of one subchapter stand together there, so
      // comparing with the last part is enough.
      if (parts.empty() || parts.back().chapter != quiz.chapter ||
          parts.back().subchapter != quiz.subchapter)
        parts.push_back({quiz.chapter, quiz.subchapter});
      Part& part = parts.back();
      // Counted before looking for an answer, so unanswered questions are in the total: 3 answers
      // to 5 questions read "3 / 5".
      ++part.questions;
      const auto it = byQuestion.find(text);
      if (it == byQuestion.end()) continue;
      ++part.answered;
      if (right(*it->second).value_or(false)) ++part.right;
    }
    for (const Part& part : parts)
      progress.rows.push_back({{part.chapter, true},
                               {part.subchapter, true},
                               {std::to_string(part.answered) + " / " +
                                std::to_string(part.questions)},
                               {std::to_string(part.right)}});
  } else {
    std::vector<std::pair<std::string, int>> chapters;
    r = c.Run("SELECT chapter_name FROM user_data_chapters WHERE user_data_id = $1 ORDER BY "
              "position",
              {latest});
    for (const auto& row : r.rows) chapters.emplace_back(Str(row[0]), 0);
    // Counts the answers filed under each chapter name. How many questions a chapter has is
    // unknown without the course, so no total is shown and the other columns hold a dash.
    for (auto& [name, count] : chapters)
      for (const Answer& a : answers) count += a.chapter == name;
    for (const auto& [name, count] : chapters)
      progress.rows.push_back({{name, true}, {"—"}, {std::to_string(count)}, {"—"}});
  }
  tables.push_back(std::move(progress));

  Table list{"learner_answers",
             "Réponses aux questions",
             "La première réponse de chaque question, et quand elle a été reçue pour la première "
             "fois. " + KeyNote(course),
             {{"Chapitre", "chapter", ""},
              {"Sous-chapitre", "subchapter", ""},
              {"Question", "question", ""},
              {"Réponse", "answer", ""},
              {"Juste", "right", ""},
              {"Reçue le", "received_at", "", true}},
             {}};
  for (const Answer& a : answers) {
    // The chapter comes from the learner's record, but the subchapter can be had from the course
    // alone and stays empty for a question it does not know.
    const auto known = course.quizzes.find(a.question);
    list.rows.push_back({{a.chapter, true},
                         {known != course.quizzes.end() ? known->second.subchapter : "", true},
                         {a.question, true},
                         AnswerCell(key, a.question, a.answer),
                         JudgedCell(key, a.question, a.answer),
                         Time(firstSeen[{a.question, a.answer}])});
  }
  tables.push_back(std::move(list));
  tables.push_back(SurveyTable(c, app, course, q, user));

  // Free texts and ratings carry a group, never a learner: they are linked to
  // this learner through the group its response-quiz answers were sent with,
  // and the run (sent in the hours before one of its records).
  Table texts{"learner_texts",
              "Notes et réponses libres de son groupe pendant ses séances",
              "",
              {{"Type", "kind", ""},
               {"Question", "question_id", ""},
               {"Groupe", "group", ""},
               {"Réponse", "answer", ""},
               {"Reçue le", "received_at", "", true}},
              {}};
  std::set<std::string> groups;
  // Number 0 stands for many people, so linking it to groups would attribute their texts to no one
  // in particular. Without a record there is no run to compare with.
  if (user != 0 && latest >= 0) {
    r = c.Run(
        "SELECT qa.group_name, qa.received_at, u.received_at FROM user_data u JOIN "
        "user_data_answers a ON a.user_data_id = u.id JOIN quiz_answers qa ON qa.app_id = u.app_id "
        "AND qa.question_text = a.question AND qa.selected_answer = a.answer WHERE u.app_id = $1 "
        "AND u.user_id = $2 AND qa.group_name IS NOT NULL",
        {app, user});
    for (const auto& row : r.rows) {
      // A match on question and answer is not enough, since other groups may have answered alike;
      // the post must also fall within the two hours before the record. For a record at 11:00, an
      // answer sent at 9:30 (5400 s earlier) links its group, while one at 8:30 (9000 s) or 11:05
      // does not.
      const std::time_t sent = Seconds(Str(row[1])), recorded = Seconds(Str(row[2]));
      if (sent <= recorded && recorded - sent <= kRunSeconds) groups.insert(Str(row[0]));
    }
  }
  facts->groups.assign(groups.begin(), groups.end());
  if (user == 0) {
    texts.note = "Le numéro 0 regroupe les joueurs sans compte : leurs notes et réponses libres ne "
                 "peuvent être reliées à personne.";
  } else if (groups.empty()) {
    texts.note = "Les notes et les réponses libres ne portent pas l'apprenant, seulement un groupe ; "
                 "aucune réponse de cet apprenant ne le relie à un groupe (par un quiz à réponses "
                 "collectées envoyé pendant la même séance) : les données ne permettent pas de "
                 "les lui attribuer. Elles restent sur la page du cours.";
  } else {
    texts.note = "Les notes et les réponses libres ne portent pas l'apprenant : voici celles de son "
                 "groupe envoyées pendant ses séances (dans les 2 heures avant un de ses "
                 "enregistrements). D'autres membres du groupe ont pu les envoyer.";
    std::map<int64_t, std::vector<CourseTexts::Text>> kept;
    const auto& questionTexts = InLanguage(course.posted, facts->language, kept);
    for (const std::string& group : groups) {
      // The upper limit spares reading posts later than the last record, which could belong to no
      // run. `records` cannot be empty here, since a group is found only when there is a record.
      r = c.Run(
          "SELECT kind, question_id, selected_answer, received_at FROM text_answers WHERE app_id "
          "= $1 AND group_name = $2 AND received_at <= $3 ORDER BY received_at, id",
          {app, group, records.back().second});
      for (const auto& row : r.rows) {
        const std::time_t sent = Seconds(Str(row[3]));
        // One record at the right distance is enough. The same two-hour rule applies here as for
        // the groups, so a text sent between two sessions is left out even though its group is
        // linked.
        const bool inRun = std::any_of(records.begin(), records.end(), [&](const auto& rec) {
          const std::time_t at = Seconds(rec.second);
          return sent <= at && at - sent <= kRunSeconds;
        });
        if (!inRun) continue;
        const bool rating = Str(row[0]) == "rating";
        texts.rows.push_back({{rating ? "note" : "réponse libre"},
                              QuestionCell(questionTexts, Str(row[1])),
                              {group, true},
                              {Str(row[2]), !rating},
                              Time(Str(row[3]))});
      }
    }
  }
  tables.push_back(std::move(texts));
  return tables;
}

// ---------------------------------------------------------------------------
// Pages

std::optional<std::string> AppName(SqlConnection& c, int64_t app) {
  // Also the test of whether a course exists: an unknown number gives nothing, and so does a
  // failed query.
  SqlResult r = c.Run("SELECT name FROM applications WHERE app_id = $1", {app});
  if (!r || r.rows.empty()) return std::nullopt;
  return Str(r.rows[0][0]);
}

Reply CoursesPage(SqlConnection& c, const Session& s) {
  // The quarantine count covers the whole server and is repeated on each row to save a second
  // query. It is read from the first row below, so it can be shown only when there is a course.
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

Reply NotFound(const Session& s, const std::string& what) {
  return Page(404, "Résultats", "<section><p class=\"error\">" + Html(what) + "</p></section>",
              HeaderControls(s));
}

// The parameters the page refused, instead of a page that would show
// something else than what was asked.
Reply Refused(const Session& s, const ResultsQuery& q, int64_t app) {
  // One line for each refused parameter, so that several mistakes can be corrected at once. The
  // link back carries the course alone, without the parameters that were refused.
  std::string body = "<section><h2>Paramètres refusés</h2><ul class=\"refused\">";
  for (const std::string& why : q.refused) body += "<li>" + Html(why) + "</li>";
  body += "</ul><p><a href=\"/results/course?app=" + std::to_string(app) +
          "\">Retour au cours sans filtre</a></p></section>";
  return Page(400, "Résultats : paramètres refusés", body, HeaderControls(s));
}

std::string Option(const std::string& value, const std::string& label, const std::string& chosen) {
  return "<option value=\"" + Html(value) + "\"" + (value == chosen ? " selected" : "") + ">" +
         Html(label) + "</option>";
}

// The filters, sent with GET so that they stay in the URL.
std::string FilterForm(SqlConnection& c, int64_t app, const ResultsQuery& q) {
  const ResultsFilters& f = q.filters;
  std::string out =
      "<section class=\"filters\"><form id=\"filters\" method=\"get\" action=\"/results/course\">"
      "<input type=\"hidden\" name=\"app\" value=\"" +
      std::to_string(app) +
      "\"><label>Recherche (e-mail ou numéro)<input type=\"search\" name=\"q\" maxlength=\"100\" "
      "value=\"" +
      Html(f.search) + "\"></label><label>Groupe<select name=\"group\">" + Option("", "Tous", f.group);
  // Groups occur in the free texts and ratings as well as in the quiz answers. UNION merges both
  // lists without duplicates, so a group seen in one of them can still be chosen.
  SqlResult r = c.Run(
      "SELECT group_name FROM text_answers WHERE app_id = $1 AND group_name IS NOT NULL UNION "
      "SELECT group_name FROM quiz_answers WHERE app_id = $1 AND group_name IS NOT NULL ORDER BY 1",
      {app});
  for (const auto& row : r.rows) out += Option(Str(row[0]), Str(row[0]), f.group);
  out += "</select></label><label>Langue<select name=\"lang\">" + Option("", "Toutes", f.language);
  r = c.Run("SELECT DISTINCT language FROM course_questions WHERE app_id = $1 ORDER BY 1", {app});
  for (const auto& row : r.rows) out += Option(Str(row[0]), Str(row[0]), f.language);
  out += "</select></label><label>Du<input type=\"date\" name=\"from\" value=\"" + Html(f.from) +
         "\"></label><label>Au<input type=\"date\" name=\"to\" value=\"" + Html(f.to) +
         "\"></label><label>Par page<select name=\"per\">";
  for (const char* n : {"10", "25", "50", "100", "200"})
    out += Option(n, n, std::to_string(q.perPage));
  out += "</select></label><button type=\"submit\">Filtrer</button>";
  // Offered when a filter is set. It leads to the course with no other parameter, so sorts, pages
  // and the page size go back to their defaults too.
  if (f.any()) out += " <a href=\"/results/course?app=" + std::to_string(app) + "\">Effacer</a>";
  return out + "</form><p class=\"note\">Heures : " + Html(ServerZone()) + ".</p></section>";
}

enum class Format { Page, Csv, Xlsx };

// Declared ahead because TablesPage calls it before its definition below.
Reply Export(const std::string& name, const Table& t, Format format);

// The tables of a page: the course's, or with a "user" parameter a learner's.
struct PageTables {
  std::string title;
  std::string intro;  // markup above the tables
  std::vector<Table> tables;
  // The builder for a learner sets the path and its extra parameter; TablesPage adds the
  // application and the query afterwards, before anything is rendered.
  View view;
};

std::optional<PageTables> LearnerPageTables(SqlConnection& c, int64_t app, const std::string& name,
                                            const FormRequest& req, const ResultsQuery& q) {
  // Reads the number strictly: missing, malformed or negative gives no page. 0 is accepted,
  // because the players without an account have a page together.
  const auto user = ParseDecimal(req.Query("user"));
  if (!user || *user < 0) return std::nullopt;
  const CourseTexts course = LoadCourseTexts(c, app);
  LearnerFacts facts;
  PageTables page;
  page.tables = LearnerTables(c, app, *user, course, q, &facts);
  // Neither a record nor an address means there is nothing to show. A learner with an account who
  // has sent nothing still gets a page.
  if (facts.records == 0 && facts.email.empty()) return std::nullopt;
  page.title = "Résultats : " + name + " : apprenant " + std::to_string(*user);
  // Sort, page and export links must lead back to this learner. The "&" is plain because Link and
  // RenderHtml escape the whole query later.
  page.view.path = "/results/learner";
  page.view.extra = "&user=" + std::to_string(*user);
  std::string groups;
  for (const std::string& g : facts.groups) groups += (groups.empty() ? "" : ", ") + g;
  // Escapes label and value itself, so callers pass plain text. An empty value shows as a dash,
  // which is how a missing record or group appears in the summary.
  const auto fact = [](const std::string& label, const std::string& value, bool free = false) {
    return "<dt>" + Html(label) + "</dt><dd" + (free ? " dir=\"auto\"" : "") + ">" +
           (value.empty() ? "—" : Html(value)) + "</dd>";
  };
  page.intro = "<section class=\"learner\"><h2 dir=\"auto\">" +
               Html(facts.email.empty() ? "Sans compte" : facts.email) + "</h2><dl>" +
               fact("Numéro", std::to_string(*user)) + fact("Langue", facts.language) +
               fact("Groupe", groups, true) +
               fact("Bonnes premières réponses",
                    facts.records == 0 ? ""
                                       : std::to_string(facts.right) + " sur " +
                                             std::to_string(facts.judged) + " jugées (" +
                                             std::to_string(facts.answered) + " répondues)") +
               fact("Enregistrements reçus", std::to_string(facts.records)) +
               fact("Dernier envoi", facts.lastRecord.empty()
                                         ? ""
                                         : LocalTime(facts.lastRecord) + " (" + ServerZone() + ")") +
               "</dl><p><a href=\"/results/course?app=" + std::to_string(app) +
               "\">← Tous les apprenants</a></p></section>";
  return page;
}

// The common path of the course page, the learner page and both exports. It settles the course
// first, then the parameters, then builds the tables, and last either renders them all or hands
// one to Export. An export thus goes through the same checks and filters as the page it was
// started from.
Reply TablesPage(SqlConnection& c, const Session& s, const FormRequest& req, Format format,
                 bool learner) {
  const auto app = ParseDecimal(req.Query("app"));
  const auto name = app ? AppName(c, *app) : std::nullopt;
  if (!name) return NotFound(s, "Ce cours n'existe pas.");
  ResultsQuery q = ParseResultsQuery(req, SortKeys());
  if (!q.refused.empty()) return Refused(s, q, *app);
  // Must be set before the tables are built, since the builders read it to decide on LIMIT. A file
  // holds all filtered rows, not the page on the screen.
  q.allRows = format != Format::Page;
  PageTables page;
  if (learner) {
    auto found = LearnerPageTables(c, *app, *name, req, q);
    if (!found) return NotFound(s, "Cet apprenant n'a rien envoyé pour ce cours.");
    page = std::move(*found);
  } else {
    page.title = "Résultats : " + *name;
    page.intro = FilterForm(c, *app, q);
    page.tables = CourseTables(c, *app, s.csrf, q);
  }
  page.view.app = *app;
  // Points at the local `q`, which outlives the rendering below.
  page.view.query = &q;
  if (format != Format::Page) {
    // The wanted table is picked by id once all tables of the page have been built. A missing or
    // unknown name finds nothing and gives 404.
    const std::string* which = req.Query("table");
    for (const Table& t : page.tables)
      if (which && *which == t.id) return Export(SafeFileName(*name) + "-" + t.id, t, format);
    return Reply(404, "no such table");
  }
  std::string body = page.intro + "<nav><p>";
  for (const Table& t : page.tables)
    body += "<a href=\"#" + t.id + "\">" + Html(t.title) + "</a> · ";
  // Removes the separator after the last link. It is 4 bytes long, not 3: two spaces and a middle
  // dot that takes two bytes in UTF-8. Both builders return at least one table, so the separator
  // is there.
  body.resize(body.size() - 4);
  body += "</p></nav>";
  for (const Table& t : page.tables) body += RenderHtml(t, page.view);
  return Page(200, page.title, body, HeaderControls(s));
}

// The file name goes between quotes as it is, so it must come free of quotes and line ends;
// TablesPage passes it through SafeFileName first.
Reply Download(std::string body, const char* type, const std::string& fileName) {
  Reply r(200, std::move(body));
  r.contentType = type;
  r.headers = {{"Content-Disposition", "attachment; filename=\"" + fileName + "\""},
               {"Cache-Control", "no-store"},
               {"X-Content-Type-Options", "nosniff"}};
  return r;
}

// A table as a CSV file that spreadsheet programs open as UTF-8: a byte-order
// mark first, or accents and Arabic come out garbled.
Reply Export(const std::string& name, const Table& t, Format format) {
  if (format == Format::Xlsx) {
    std::string error;
    auto book = RenderXlsx(t.id, ExportHeaders(t), ExportRows(t), &error);
    // RenderXlsx reports failure by returning nothing. The cause goes to the log, and the browser
    // gets a general message.
    if (!book) {
      Log::Error("results page: " + error);
      return Reply(503, "the workbook could not be written");
    }
    return Download(std::move(*book),
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                    name + ".xlsx");
  }
  return Download("\xEF\xBB\xBF" + RenderCsv(t), "text/csv; charset=utf-8", name + ".csv");
}

// Stores the answer a teacher calls right. Session and form token have been checked by
// ServeResults before it is called.
Reply MarkAnswer(SqlConnection& c, const FormRequest& req) {
  const auto app = ParseDecimal(req.Field("app"));
  const std::string* question = req.Field("question");
  const std::string* answer = req.Field("answer");
  if (!app || !question || !answer || !AppName(c, *app)) return Forbidden("Formulaire incomplet.");
  // The course's own right answers are not overridden by a mark.
  const CourseTexts course = LoadCourseTexts(c, *app);
  // The key is read afresh because the form may come from a page opened before the course was
  // added or changed. The button is not offered for such questions, but the post still has to be
  // refused.
  const AnswerKey key = LoadAnswerKey(c, *app, course);
  const AnswerKey::Source source = key.SourceOf(*question);
  if (source == AnswerKey::Source::Course || source == AnswerKey::Source::Slider)
    return Page(409, "Résultats",
                "<section><p class=\"error\">" +
                    Html(source == AnswerKey::Source::Course
                             ? "Le cours donne déjà la bonne réponse de cette question."
                             : "Les réponses du curseur ne disent pas la position choisie : elles "
                               "ne peuvent pas être jugées.") +
                    "</p><p><a href=\"/results/course?app=" + std::to_string(*app) +
                    "#answers\">Retour au cours</a></p></section>");
  // One mark per question and course: marking another answer moves the mark in a single statement,
  // and marking the same one twice changes nothing.
  if (!c.Run("INSERT INTO answer_key (app_id, question, answer) VALUES ($1, $2, $3) "
             "ON CONFLICT (app_id, question) DO UPDATE SET answer = $3",
             {*app, *question, *answer}))
    return Reply(503, "database unavailable");
  return Redirect("/results/course?app=" + std::to_string(*app) + "#answers");
}

}  // namespace

// Routes the requests for the results pages. The order counts: the style sheet and the login come
// first because they must work without a session, then the session is required, then the form
// token for posts, and after that the pages. A new page placed below these checks is covered by
// them.
Reply ServeResults(Context& ctx, const FormRequest& req) {
  // Answered before a database connection is taken, since the sheet is constant and the login page
  // needs it.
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
      // A post without a session gets 403 and not a redirect, which would drop what was sent
      // without a word. A page request goes to the login.
      if (post) return Forbidden("Session absente ou expirée : veuillez vous reconnecter.");
      return Redirect("/results/login");
    }
    // The one token check for all posts made within a session. The login form, answered above, has
    // its own check against a cookie.
    if (post && !CsrfOk(req, session->csrf))
      return Forbidden("Jeton de formulaire absent ou incorrect.");
    if (post && req.path == "/results/logout") {
      // Deleting the row ends the session on the server, so the token is of no use even if the
      // browser keeps its cookie. The expired cookie sent below merely tidies up.
      c.Run("DELETE FROM sessions WHERE token_hash = $1", {session->tokenDigest});
      Reply r = Redirect("/results/login");
      r.headers.emplace_back("Set-Cookie", CookieHeader(req, kSessionCookie, "", true));
      return r;
    }
    if (post && req.path == "/results/key") return MarkAnswer(c, req);
    if (!post && (req.path == "/results" || req.path == "/results/"))
      return CoursesPage(c, *session);
    // A page's tables, and each of them exported with the page's filters (the
    // exports of a learner's tables carry its "user").
    const bool learner = req.Query("user") != nullptr;
    if (!post && req.path == "/results/course")
      return TablesPage(c, *session, req, Format::Page, false);
    if (!post && req.path == "/results/learner")
      return TablesPage(c, *session, req, Format::Page, true);
    if (!post && (req.path == "/results/export.csv" || req.path == "/results/course.csv"))
      return TablesPage(c, *session, req, Format::Csv, learner);
    if (!post && req.path == "/results/export.xlsx")
      return TablesPage(c, *session, req, Format::Xlsx, learner);
    // Reached by unknown paths and also by known ones with the wrong method, such as a GET of
    // /results/logout.
    return Page(404, "Résultats", "<section><p class=\"error\">Page introuvable.</p></section>",
                HeaderControls(*session));
  });
}

}  // namespace cp::server
