#pragma once
// The balance list: one line per account, debtor/creditor, department or
// dimension value with opening balance, debits, credits and closing balance;
// in budget mode (departments and dimensions without a dimension filter) the
// actual closing balance against the budget. Ends with the column totals.
#include <memory>
#include <vector>

#include "ledger_rows.h"
#include "report_headings.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct BalanceListOptions {
  bool budget_mode = false;
  ReportHeadings headings;
};

// The report over `rows` (ReadLedgerRows, or the consolidated rows of several
// offices). Amounts are formatted in the accounting's display currency; the
// accounting must stay open while pages are made.
std::unique_ptr<report::PageSource> MakeBalanceList(accounting::Accounting& acc, std::vector<LedgerRow> rows,
                                                    const BalanceListOptions& options);

}  // namespace qv::reports
