#pragma once
// The year-end carry-forward, step three: this year's closing balances as
// next year's opening balances, the closing exchange rates as the rates of
// 1 January, and one budget version as next year's first. Repeatable until
// next year's January is locked: every run rewrites the same fields.
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::tools {

struct BalanceChoice {
  bool accounts = true;    // "Accounts closing balances"
  bool debcred = true;     // "Debtors/creditors closing balances"
  bool rates = true;       // "Currency closing exchange rates"
  int budget_version = 0;  // "Copy Budget version" 1..4; 0 = not ticked
};

// Whether the step may run at all: administrators only; refused with the
// missing-tables text when next year's saved state cannot be read, and with
// "The month of January is already locked!..." once next year has a locked
// month. The dialog is shown only when this passes.
Result<void> CheckBalanceTransfer(accounting::Accounting& acc);

struct BalanceReport {
  long long accounts = 0;  // opening balances written
  long long debcred = 0;
  long long missing = 0;  // records without a next-year record (one error each)
  int rates = 0;          // currencies whose 1 January rate was written
  long long budget_lines = 0;
  std::vector<std::string> items_missing_tables;  // items skipped for a missing table
};

// Runs the ticked items with the progress window "Copies closing balances
// from " + Y + " as opening balances for " + (Y + 1), each in one database
// transaction followed by next year's NeedRecalc. A next-year record that
// is missing gets one error through Messages and the others go on; a
// missing table skips its item with the missing-tables error. Ends with the
// information that all selected balances were copied and marks this
// accounting as needing recalculation.
Result<BalanceReport> CarryBalancesForward(accounting::Accounting& acc, const BalanceChoice& choice);

}  // namespace qv::tools
