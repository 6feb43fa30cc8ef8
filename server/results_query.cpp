/*
 * Turns the results page's URL parameters into a checked ResultsQuery, writes such a query back as
 * a query string for links, and converts between the server's local time and stored UTC text. A
 * refused value leaves its default in place and adds a line to `refused`, so one bad parameter
 * does not stop the others from being read. Views at page 1 without a sort are not stored, and
 * View supplies that default again. Local times follow the C library's current zone, while
 * ServerZone works out a name for display.
 */
#include "results_query.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/http.h"

namespace cp::server {
namespace {

constexpr size_t kMaxText = 100;

bool IsDate(const std::string& s, std::tm* out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // `%c` only matches when something is left after the day, which makes the count 4 and refuses
  // the text.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  if (s[4] != '-' || s[7] != '-' || y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_isdst = -1;
  std::tm check = tm;
  // mktime turns 2026-02-31 into 3 March, so the changed day (3, not 31) exposes the impossible
  // date. It works on a copy because it rewrites its argument.
  if (std::mktime(&check) == -1 || check.tm_mday != d) return false;  // 2026-02-31
  *out = tm;
  return true;
}

// The stored (UTC) form of a local midnight, `days` after the date.
std::string UtcOfLocalMidnight(std::tm date, int days) {
  // Adding calendar days, not 24-hour blocks, keeps the result at midnight across a clock change;
  // mktime carries 31 December plus one into January. With -1 it also looks up daylight saving
  // anew for the new day. In Paris, 2026-03-29 starts at 2026-03-28T23:00Z and the next day at
  // 2026-03-29T22:00Z, 23 hours later.
  date.tm_mday += days;
  date.tm_isdst = -1;
  const std::time_t t = std::mktime(&date);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return buf;
}

bool ParseTime(const std::string& iso, std::time_t* out) {
  std::tm tm{};
  // Only the first 19 characters count, so the fraction and the "Z" are ignored. The fields are
  // then read as UTC by timegm; mktime would shift them by the zone's offset.
  if (iso.size() < 19 || !strptime(iso.substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &tm))
    return false;
  *out = timegm(&tm);
  return true;
}

bool AllowedText(const std::string& s) {
  if (s.size() > kMaxText) return false;
  // Without the cast, the bytes of accented UTF-8 letters would be negative where char is signed,
  // and would be refused as control characters.
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

TableView ResultsQuery::View(const std::string& table) const {
  const auto it = views.find(table);
  return it == views.end() ? TableView{} : it->second;
}

std::string ResultsQuery::QueryString(int64_t app, const std::string& table,
                                      const TableView* view) const {
  FormFields f{{"app", std::to_string(app)}};
  const auto add = [&](const char* name, const std::string& v) {
    if (!v.empty()) f.emplace_back(name, v);
  };
  add("q", filters.search);
  add("group", filters.group);
  add("lang", filters.language);
  add("from", filters.from);
  add("to", filters.to);
  if (perPage != 50) f.emplace_back("per", std::to_string(perPage));
  // A copy takes the replacement, so a link that changes one table keeps the page and order of the
  // others and the query itself stays as it was.
  std::map<std::string, TableView> all = views;
  if (view) all[table] = *view;
  for (const auto& [id, v] : all) {
    if (v.page != 1) f.emplace_back(id + "_page", std::to_string(v.page));
    // A view at page 3 sorted by "score" descending gives "_page=3" and "_sort=-score" after the
    // table's id, the form ParseResultsQuery reads.
    if (!v.sort.empty()) f.emplace_back(id + "_sort", (v.descending ? "-" : "") + v.sort);
  }
  return EncodeForm(f);
}

ResultsQuery ParseResultsQuery(const FormRequest& req,
                               const std::map<std::string, std::vector<std::string>>& sortKeys) {
  ResultsQuery q;
  const auto refuse = [&](const std::string& name, const std::string& why) {
    q.refused.push_back(name + " : " + why);
  };
  const auto text = [&](const char* name, std::string* out) {
    const std::string* v = req.Query(name);
    if (!v) return;
    if (!AllowedText(*v))
      refuse(name, "au plus 100 caractères, sans caractère de contrôle");
    else
      *out = *v;
  };
  text("q", &q.filters.search);
  text("group", &q.filters.group);
  if (const std::string* v = req.Query("lang"); v && !v->empty()) {
    const bool ok = v->size() <= 16 && std::all_of(v->begin(), v->end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                             c == '_' || (c >= '0' && c <= '9');
                    });
    if (ok)
      q.filters.language = *v;
    else
      refuse("lang", "un code de langue du cours (fr, ar ...)");
  }
  std::tm from{}, to{};
  if (const std::string* v = req.Query("from"); v && !v->empty()) {
    if (IsDate(*v, &from)) {
      q.filters.from = *v;
      q.filters.fromUtc = UtcOfLocalMidnight(from, 0);
    } else {
      refuse("from", "une date AAAA-MM-JJ");
    }
  }
  if (const std::string* v = req.Query("to"); v && !v->empty()) {
    if (IsDate(*v, &to)) {
      q.filters.to = *v;
      // One day further makes the end exclusive while still covering the whole of the `to` date.
      // Equal dates therefore select one full day.
      q.filters.toUtc = UtcOfLocalMidnight(to, 1);
    } else {
      refuse("to", "une date AAAA-MM-JJ");
    }
  }
  if (!q.filters.from.empty() && !q.filters.to.empty() && q.filters.from > q.filters.to)
    refuse("to", "une date après celle de from");
  if (const std::string* v = req.Query("per")) {
    const auto n = ParseDecimal(v);
    if (n && (*n == 10 || *n == 25 || *n == 50 || *n == 100 || *n == 200))
      q.perPage = static_cast<int>(*n);
    else
      refuse("per", "10, 25, 50, 100 ou 200");
  }
  // Only tables listed in `sortKeys` are looked up; parameters for another table are neither read
  // nor refused.
  for (const auto& [table, keys] : sortKeys) {
    TableView view;
    if (const std::string* v = req.Query(table + "_page")) {
      const auto n = ParseDecimal(v);
      // The upper bound keeps the cast within int, and even page times the largest `per` (200
      // million) still fits.
      if (n && *n >= 1 && *n <= 1'000'000)
        view.page = static_cast<int>(*n);
      else
        refuse(table + "_page", "un numéro de page à partir de 1");
    }
    if (const std::string* v = req.Query(table + "_sort"); v && !v->empty()) {
      const bool descending = (*v)[0] == '-';
      const std::string key = descending ? v->substr(1) : *v;
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
        view.sort = key;
        view.descending = descending;
      } else {
        refuse(table + "_sort", "une colonne du tableau");
      }
    }
    if (view.page != 1 || !view.sort.empty()) q.views[table] = view;
  }
  return q;
}

std::string LikePattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    // The backslash must be escaped too, or it would act on the character after it: "5%_a" becomes
    // "%5\%\_a%". SQLite has no default escape character, so a query using this pattern has to
    // name '\' with ESCAPE.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

std::string ServerZone() {
  // TZ comes first because it overrides the system's zone for the C library too. Its optional
  // leading colon is dropped, so ":Europe/Paris" gives "Europe/Paris".
  if (const char* tz = std::getenv("TZ"); tz && *tz) return tz[0] == ':' ? tz + 1 : tz;
  std::ifstream named("/etc/timezone");
  std::string name;
  if (named && std::getline(named, name) && !name.empty()) return name;
  std::error_code ec;
  // The link usually ends in "zoneinfo/Europe/Paris"; the 9 skipped below is the length of
  // "zoneinfo/". With `ec`, a missing or ordinary file falls through to the abbreviation instead
  // of throwing.
  const std::string link = std::filesystem::read_symlink("/etc/localtime", ec).string();
  if (const size_t at = link.find("zoneinfo/"); !ec && at != std::string::npos)
    return link.substr(at + 9);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Z", &tm);
  return buf;
}

std::string LocalTime(const std::string& isoUtc) {
  std::time_t t = 0;
  if (!ParseTime(isoUtc, &t)) return isoUtc;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

std::string IsoLocalTime(const std::string& isoUtc) {
  std::time_t t = 0;
  if (!ParseTime(isoUtc, &t)) return isoUtc;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  // "%z" adds five characters, so a shorter result has no offset to split, and `n - 2` below could
  // wrap around.
  if (n < 5) return std::string(buf, n);
  // +0100 -> +01:00
  return std::string(buf, n - 2) + ":" + std::string(buf + n - 2, 2);
}

}  // namespace cp::server
