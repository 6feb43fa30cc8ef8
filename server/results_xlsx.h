// A results table as an Excel workbook (libxlsxwriter): one sheet, a bold
// header row, the same cells as the CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cp::server {

// The workbook's bytes; nothing with `error` set when it cannot be written.
// Whole numbers go in as numbers; every other cell as text, never as a
// formula, whatever it starts with.
std::optional<std::string> RenderXlsx(const std::string& sheetName,
                                      const std::vector<std::string>& headers,
                                      const std::vector<std::vector<std::string>>& rows,
                                      std::string* error);

}  // namespace cp::server
