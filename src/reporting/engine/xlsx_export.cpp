#include "xlsx_export.h"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include "exports.h"

namespace qv::report {

Result<int> WriteXlsx(PageSource& source, const std::string& path) {
  std::string failure;
  auto written = WriteThroughTempPath(path, [&](const std::string& temp) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;  // rows are written in order and never kept
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    if (!book) return -1;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
    lxw_row_t row = 0;
    int pages = 0;
    while (auto page = source.NextPage()) {
      ++pages;
      for (const auto& cells : PageRows(*page)) {
        lxw_col_t col = 0;
        for (const TextItem* t : cells) {
          if (t->value) worksheet_write_number(sheet, row, col, *t->value, nullptr);
          else if (!t->text.empty()) worksheet_write_string(sheet, row, col, t->text.c_str(), nullptr);
          ++col;
        }
        ++row;
      }
    }
    const lxw_error status = workbook_close(book);
    if (status != LXW_NO_ERROR) {
      failure = lxw_strerror(status);
      return -1;
    }
    return pages;
  });
  if (!written && !failure.empty()) return Error{fmt::format("Cannot write the report to {}: {}", path, failure)};
  return written;
}

}  // namespace qv::report
