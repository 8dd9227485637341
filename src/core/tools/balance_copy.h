#pragma once
// The year-end carry-forward, step three: this year's closing balances as
// next year's opening balances, the closing exchange rates as the rates of
// 1 January, and one budget version as next year's first. Repeatable until
// next year's January is locked: every run rewrites the same fields.
#include <cstdint>
#include <optional>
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
  // The equity account that receives the year's result; nullopt keeps the
  // stored preference. A number given here is stored as the preference.
  std::optional<std::int64_t> result_account;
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
  bool recalculated = false;   // this year was recalculated first (its balances were stale)
  double year_result = 0.0;    // the result accounts' closing balances, carried to the result account
  // The opening-balance check of next year after the transfer: the sum of the
  // balance-sheet accounts' opening balances (0 when they balance).
  double opening_difference = 0.0;
};

// The text of the opening-balance check shown after every balance transfer.
std::string OpeningCheckText(accounting::Accounting& acc, double difference);

// Runs the ticked items with the progress window "Copies closing balances
// from " + Y + " as opening balances for " + (Y + 1), all in one database
// transaction with next year's NeedRecalc, so a run that is stopped half-way
// leaves next year as it was. When this year's balances are stale (NeedRecalc)
// it is recalculated first (errors found are warned about; a run that could
// not store its figures refuses the step).
// With the accounts ticked, the result accounts' closing balances go to the
// result account (choice or preference; refused when neither names a
// balance-sheet account of both years), so next year's openings sum to zero.
// A next-year record that is missing gets one error through Messages and the
// others go on; a missing table skips its item with the missing-tables
// error. Ends with the information that all selected balances were copied and
// the opening-balance check of next year, marks this year's balances as
// carried and this accounting as needing recalculation.
Result<BalanceReport> CarryBalancesForward(accounting::Accounting& acc, const BalanceChoice& choice);

}  // namespace qv::tools
