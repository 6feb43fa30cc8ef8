// The results page's URL parameters and its clock.
//
// Index:
//   ResultsFilters, TableView, ResultsQuery   what the URL asks for, validated
//   ParseResultsQuery                         reads and checks the parameters
//   LikePattern                               a search text as a LIKE pattern
//   ServerZone, LocalTime, IsoLocalTime       times in the server's time zone
//
// Every parameter is checked against what it may be (a date, a number in a
// range, a sort key of the table's own list); the values reach SQL only as
// bound parameters, and sort keys only as names the tables map to their own
// fixed expressions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "service.h"

namespace cp::server {

struct ResultsFilters {
  std::string search;    // "q": part of an e-mail address, or a user id
  std::string group;     // "group": a group name, exactly
  std::string language;  // "lang": a course language's alias
  std::string from, to;  // "from", "to": YYYY-MM-DD in the server's time zone
  // The same dates as stored times (UTC): from's midnight, and the midnight
  // after `to` (an open end); empty when not given.
  std::string fromUtc, toUtc;
  bool any() const { return !search.empty() || !group.empty() || !language.empty() ||
                            !from.empty() || !to.empty(); }
};

// One table's page and order: "<table>_page", "<table>_sort" (a key, with a
// leading "-" for descending).
struct TableView {
  int page = 1;
  std::string sort;  // empty: the table's own order
  bool descending = false;
};

struct ResultsQuery {
  ResultsFilters filters;
  int perPage = 50;  // "per": 10, 25, 50, 100 or 200
  bool allRows = false;  // an export: every row the filters keep, in the view's order
  std::map<std::string, TableView> views;
  std::vector<std::string> refused;  // "name: why" for each parameter refused

  TableView View(const std::string& table) const;
  // The query string of these parameters ("app=1&q=..."), with `table`'s view
  // replaced by `view` when given.
  std::string QueryString(int64_t app, const std::string& table = "",
                          const TableView* view = nullptr) const;
};

// Reads the parameters; `sortKeys` gives each table's allowed sort keys.
ResultsQuery ParseResultsQuery(const FormRequest& req,
                               const std::map<std::string, std::vector<std::string>>& sortKeys);

// "%text%" with the LIKE wildcards of the text escaped by '\'.
std::string LikePattern(const std::string& text);

// The server's time zone: its name ("Europe/Paris") where the system says it,
// else its abbreviation ("CET").
std::string ServerZone();
// A stored UTC time ("2026-12-24T10:15:00.000Z") in the server's zone:
// "2026-12-24 11:15" (the zone is named once, beside the table).
std::string LocalTime(const std::string& isoUtc);
// The same with seconds and the offset: "2026-12-24T11:15:00+01:00".
std::string IsoLocalTime(const std::string& isoUtc);

}  // namespace cp::server
