#pragma once
// The account statement and the general ledger: for each record of a range
// (account, debtor/creditor, department or dimension value) its transaction
// lines of a period range with the opening balance, the balance at each
// period change (statement) and the closing balance with the line count. As a
// statement each record starts a new page; as a general ledger the records
// follow each other and the report ends with the total count.
#include <cstdint>
#include <memory>
#include <string>

#include "recalc/filtered_tables.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct StatementOptions {
  int level = 0;  // dimension level of the report table, 0 accounts .. 5 Dim3
  // Stored numbers, both ends included; debtors/creditors are negative and
  // their ends may come in either order.
  std::int64_t from_no = 0;
  std::int64_t to_no = 0;
  int from_period = 1;
  int to_period = 13;
  bool general_ledger = false;
  ReportHeadings headings;
  // Under a dimension filter: the filtered recalculation's memory tables (not
  // owned; they outlive the report) and the filter. The report then reads the
  // lines of `mtblTransReport` that pass the filter and the accounts'
  // balances of `mtblAccReport`.
  const recalc::ReportTables* filtered = nullptr;
  recalc::DimensionFilter dims;
};

// "Balance pr. " and the date or period end of the balance before (or, when
// `closing`, after) the lines of `period`; `first` for a record's first balance.
std::string BalanceLabel(int period, int year, bool first, bool closing);

// The report over the accounting's stored lines and balances (or the memory
// tables of `options.filtered`), in the display currency and report language
// set on the accounting. The accounting must
// stay open while pages are made.
std::unique_ptr<report::PageSource> MakeStatementReport(accounting::Accounting& acc, const StatementOptions& options);

}  // namespace qv::reports
