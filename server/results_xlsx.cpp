/*
 * Builds the workbook with libxlsxwriter in a temporary file, then reads that file back and
 * returns its bytes. Headers and cells are written first while the widest text of each column is
 * tracked, and the widths are set just before the workbook is closed. Closing is what produces the
 * file, so reading must come after it. A guard object deletes the file on each return after its
 * creation.
 */
#include "results_xlsx.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cp::server {
namespace {

// A whole number Excel keeps exactly (at most 15 digits), with no leading zero.
bool IsWholeNumber(const std::string& s) {
  // The bool subtracts one for a minus sign, so "-12" has two digits and a lone "-" has none and
  // is refused.
  const size_t digits = s.size() - (!s.empty() && s[0] == '-');
  if (digits == 0 || digits > 15) return false;
  const size_t first = s.size() - digits;
  // "007" stays text, since a number would lose its zeros, while "0" passes.
  if (s[first] == '0' && digits > 1) return false;
  return std::all_of(s.begin() + first, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A display width for a column, from its longest line (in characters).
double Width(const std::string& text) {
  size_t longest = 0, line = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      line = 0;
      continue;
    }
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so "é" counts as one character rather than
    // two.
    if ((c & 0xC0) != 0x80) longest = std::max(longest, ++line);
  }
  return std::clamp(static_cast<double>(longest) + 2, 8.0, 60.0);
}

}  // namespace

std::optional<std::string> RenderXlsx(const std::string& sheetName,
                                      const std::vector<std::string>& headers,
                                      const std::vector<std::vector<std::string>>& rows,
                                      std::string* error) {
  // The library writes a file: a fresh one of our own, removed afterwards.
  std::string path = (std::filesystem::temp_directory_path() / "results-XXXXXX.xlsx").string();
  // The 5 is the length of ".xlsx", which tells mkstemps where the X's end. It writes the chosen
  // name into `path` itself, so the guard and the library must use `path` only after this call.
  const int fd = mkstemps(path.data(), 5);
  if (fd < 0) {
    *error = "cannot make a temporary file for the workbook";
    return std::nullopt;
  }
  // Only the reserved name is needed, because the library opens the file by its path.
  close(fd);
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};

  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) {
    *error = "cannot start the workbook";
    return std::nullopt;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.substr(0, 31).c_str());
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* wrap = workbook_add_format(book);
  format_set_text_wrap(wrap);
  format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
  std::vector<double> widths(headers.size(), 8.0);
  for (size_t c = 0; c < headers.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headers[c].c_str(), bold);
    widths[c] = std::max(widths[c], Width(headers[c]));
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r + 1);
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& text = rows[r][c];
      const auto col = static_cast<lxw_col_t>(c);
      // An empty text leaves the cell blank, and the column keeps its width.
      if (text.empty()) continue;
      // At 15 digits or fewer, strtod gives the exact value. Other text keeps its form, with the
      // wrap format only where it holds a line break, as Excel shows such lines separately only in
      // wrapped cells.
      if (IsWholeNumber(text))
        worksheet_write_number(sheet, row, col, std::strtod(text.c_str(), nullptr), nullptr);
      else
        worksheet_write_string(sheet, row, col, text.c_str(),
                               text.find('\n') == std::string::npos ? nullptr : wrap);
      // A row may be longer than the headers: its extra cells are written, but no width is kept
      // for them.
      if (c < widths.size()) widths[c] = std::max(widths[c], Width(text));
    }
  }
  for (size_t c = 0; c < widths.size(); ++c)
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c],
                         nullptr);
  worksheet_freeze_panes(sheet, 1, 0);
  // This writes the file and frees the workbook even when it fails, so `book`, `sheet` and the
  // formats must not be used afterwards.
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) {
    *error = std::string("cannot write the workbook: ") + lxw_strerror(closed);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    *error = "cannot read the workbook back";
    return std::nullopt;
  }
  return bytes.str();
}

}  // namespace cp::server
