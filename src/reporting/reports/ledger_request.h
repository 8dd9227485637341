#pragma once
// Preparing a statement, general ledger or transaction report from the
// choices a person makes (report, table, number and period range, currency,
// language): defaults, the checks with their messages, the display currency,
// the heading texts, and the report itself.
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "reporting/engine/band_report.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

enum class LedgerReportKind { Statement, GeneralLedger, Transactions };

struct LedgerReportRequest {
  LedgerReportKind kind = LedgerReportKind::GeneralLedger;
  int level = 0;  // report table of the statements: 0 accounts .. 5 Dim3
  // Key texts ("1000", "*10", a code) of the statements' range, voucher
  // numbers of the transaction report; the table's first and last when absent.
  std::optional<std::string> from;
  std::optional<std::string> to;
  int from_period = 1;
  std::optional<int> to_period;  // LastMonth when absent
  // Currency index of the profile's list; absent keeps the display currency.
  std::optional<int> currency;
  std::optional<int> language;  // 0 native names, 1 foreign names
};

// Checks the request on the open accounting and makes the report. Errors
// carry the message the report generator shows ("Check report periods!",
// "<level> #<number> not found!", a currency the report cannot show). The
// caller makes sure the balances are recalculated first.
Result<std::unique_ptr<report::PageSource>> PrepareLedgerReport(accounting::Accounting& acc,
                                                                const LedgerReportRequest& request);

}  // namespace qv::reports
