#pragma once
// The transaction report: the lines of a voucher-number range as a plain
// journal with account and dimension columns and the count at the end.
#include <cstdint>
#include <memory>

#include "recalc/filtered_tables.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct TransactionReportOptions {
  std::int64_t from_voucher = 0;
  std::int64_t to_voucher = 65535;
  int from_period = 1;
  int to_period = 13;
  ReportHeadings headings;
  // Under a dimension filter: the filtered recalculation's memory tables (not
  // owned; they outlive the report) and the filter, whose lines are listed
  // in voucher and line number order.
  const recalc::ReportTables* filtered = nullptr;
  recalc::DimensionFilter dims;
};

std::unique_ptr<report::PageSource> MakeTransactionReport(accounting::Accounting& acc,
                                                          const TransactionReportOptions& options);

}  // namespace qv::reports
