#include "xlsx_export.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <xlsxwriter.h>

#include "exports.h"

namespace qv::report {

Result<int> WriteXlsx(PageSource& source, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return Error{fmt::format("Cannot write the report to {}: the folder does not exist", path)};
  // The library writes to a name of our choosing; it becomes the target only when complete.
  const fs::path temp = folder / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid());
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;  // rows are written in order and never kept
  lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
  if (!book) return Error{fmt::format("Cannot write the report to {}: out of memory", path)};
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
  lxw_row_t row = 0;
  int pages = 0;
  while (auto page = source.NextPage()) {
    ++pages;
    for (const auto& cells : PageRows(*page)) {
      lxw_col_t col = 0;
      for (const TextItem* t : cells) {
        if (t->value)
          worksheet_write_number(sheet, row, col, *t->value, nullptr);
        else if (!t->text.empty())
          worksheet_write_string(sheet, row, col, t->text.c_str(), nullptr);
        ++col;
      }
      ++row;
    }
  }
  const lxw_error status = workbook_close(book);
  if (status != LXW_NO_ERROR) {
    fs::remove(temp, ec);
    return Error{fmt::format("Cannot write the report to {}: {}", path, lxw_strerror(status))};
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return Error{fmt::format("Cannot write the report to {}: {}", path, ec.message())};
  }
  return pages;
}

}  // namespace qv::report
