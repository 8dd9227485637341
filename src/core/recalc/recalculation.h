#pragma once
// Recalculation of balances: rebuilds from the transactions and budget items
// of the open accounting every derived figure its ledger records carry (the
// period arrays, foreign opening balances, counts, in-use bits, collective
// accounts' opening balances, budget totals, corporate budget sums), checks
// every reference on the way and collects one line per problem in the error
// list. The figures are written back in one database transaction.
#include "accounting/accounting.h"
#include "base/error.h"
#include "base/messages.h"
#include "recalc/transaction_pass.h"

namespace qv::recalc {

struct RecalcOptions {
  // Checks that the opening balances of the balance-sheet accounts sum to zero.
  bool check_opening_balances = false;
  // How the transaction lines are summed (tests compare the two ways).
  LineStrategy strategy = LineStrategy::kAuto;
  // Above 0: the month this run locks (LockedUntil + 1). The run then holds
  // the lock posting takes from before it reads the first voucher, and stores
  // the new LockedUntil in its own transaction when it found no problem, so
  // no voucher of that month can be stored between the figures and the lock.
  int lock_month = 0;
};

struct RecalcOutcome {
  // True when the error list stayed empty; NeedRecalc is then cleared.
  bool success = false;
  // The write-back failed and was undone: nothing of this run's figures was stored.
  bool rolled_back = false;
  int last_month = 1;
  long long error_lines = 0;
  // RecalcOptions::lock_month was stored as LockedUntil.
  bool locked = false;
};

// Runs the whole recalculation on the open accounting (`RecalculateBalances`).
// The caller sets `acc.state.updated_currency` (1 or higher) first. Progress
// goes to the module's Progress, messages to its Messages, problems to
// `errors`. Refused (an error, nothing changed) when nobody is logged in, the
// user has no access rights or the accounting is not open. Whatever happens, the saved state (LastMonth,
// ThisMonth, UpdatedCurrency) is stored, the display currency is the native
// one again when it was before, and the rate list is reloaded. Engine errors
// outside the write-back propagate after that.
Result<RecalcOutcome> RecalculateBalances(accounting::Accounting& acc, ErrorList& errors,
                                          const RecalcOptions& options = {});

// The foreign currency whose ledgers a run keeps when nobody chooses another:
// the accounting's UpdatedCurrency when it names a foreign currency of the
// list, else the first foreign currency (as the dialog's list preselects);
// 0 only when the list has no foreign currency.
int DefaultLedgerCurrency(const accounting::Accounting& acc);

// The closing message of the recalculation dialog when a required
// recalculation did not succeed.
inline constexpr const char* kRecalcFailedText =
    "Accounts recalculation was required, but failed.\nCannot show any reports before the error(s)\nare corrected.";

}  // namespace qv::recalc
