#pragma once
// A report as one table for the spreadsheet and CSV exports: one heading row
// from the report's column titles and one row per printed body line (a band
// with texts at several heights gives a row per height), each text under the
// column whose title it lies under. Page headings, repeated column titles and
// page footers are left out. A text that lies under no title gets a column of
// its own without a heading (the account names of the figure reports).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "band_report.h"

namespace qv::report {

struct TableCell {
  std::string text;
  std::optional<double> number;  // an amount
  std::int32_t date = 0;         // yyyymmdd of a date, 0 for none
  bool Empty() const { return text.empty() && !number && date == 0; }
};

struct ReportTable {
  std::vector<std::string> headings;          // one per column, left to right
  std::vector<std::vector<TableCell>> rows;   // each as wide as the headings
  int pages = 0;
};

// Reads every page the source still yields.
ReportTable TabulateReport(PageSource& source);

// An amount as a plain number with a "." decimal point: "-22492224", "1250.5".
std::string PlainNumber(double value);
// A date as yyyy-mm-dd.
std::string IsoDate(std::int32_t yyyymmdd);

}  // namespace qv::report
