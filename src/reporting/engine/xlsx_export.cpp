/*
 * Writes a report to a spreadsheet workbook. Every page is first flattened into one table by
 * TabulateReport, and then WriteThroughTempPath is given a writer that builds the workbook at the
 * path it passes in. Row 0 holds the bold headings and the body rows follow in table order. Each
 * cell is written as a number, a date or text, in that order of preference. The result is the page
 * count, or an error naming the path and the library's message.
 */
#include "xlsx_export.h"

#include <algorithm>

#include <fmt/format.h>
#include <xlsxwriter.h>

#include "exports.h"
#include "table_export.h"

namespace qv::report {

Result<int> WriteXlsx(PageSource& source, const std::string& path) {
  const ReportTable table = TabulateReport(source);
  std::string failure;
  auto written = WriteThroughTempPath(path, [&](const std::string& temp) {
    lxw_workbook_options options = {};
    // In constant-memory mode the library only accepts rows in ascending order, so the headings go
    // to row 0 before the body rows, which count up from 1.
    options.constant_memory = LXW_TRUE;  // rows are written in order and never kept
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    if (!book) return -1;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");

    // Wide enough for each column's longest text, within reason.
    std::vector<std::size_t> widths(table.headings.size(), 8);
    // The width in characters is the longest entry in the column, with a floor of 8. Amounts count
    // as 14 and dates as 10. The result is capped at 60 and padded by 1, so a 75-character text
    // gives a width of 61.
    for (std::size_t c = 0; c < table.headings.size(); ++c) widths[c] = std::max(widths[c], table.headings[c].size());
    for (const auto& row : table.rows)
      for (std::size_t c = 0; c < row.size(); ++c)
        widths[c] = std::max(widths[c], row[c].number ? std::size_t{14} : row[c].date ? 10 : row[c].text.size());
    for (std::size_t c = 0; c < widths.size(); ++c)
      worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                           static_cast<double>(std::min<std::size_t>(widths[c], 60) + 1), nullptr);

    for (std::size_t c = 0; c < table.headings.size(); ++c)
      if (!table.headings[c].empty())
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.headings[c].c_str(), heading);
    lxw_row_t r = 1;
    for (const auto& row : table.rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        const TableCell& cell = row[c];
        const auto col = static_cast<lxw_col_t>(c);
        // An amount takes precedence over a date. A cell with neither and with empty text is not
        // written at all.
        if (cell.number) {
          worksheet_write_number(sheet, r, col, *cell.number, amount);
        } else if (cell.date) {
          // The yyyymmdd integer is split by division: /10000 gives the year, /100 % 100 the month
          // and % 100 the day. The time fields stay 0.
          lxw_datetime when = {cell.date / 10000, cell.date / 100 % 100, cell.date % 100, 0, 0, 0};
          worksheet_write_datetime(sheet, r, col, &when, date);
        } else if (!cell.text.empty()) {
          worksheet_write_string(sheet, r, col, cell.text.c_str(), nullptr);
        }
      }
      ++r;
    }
    const lxw_error status = workbook_close(book);
    if (status != LXW_NO_ERROR) {
      // The message is kept for the caller. A failure to create the workbook also returns -1, but
      // leaves the message empty.
      failure = lxw_strerror(status);
      return -1;
    }
    return table.pages;
  });
  // Only a failed close is wrapped with the path and the library's message. Any other result from
  // WriteThroughTempPath is passed on unchanged.
  if (!written && !failure.empty()) return Error{fmt::format("Cannot write the report to {}: {}", path, failure)};
  return written;
}

}  // namespace qv::report
