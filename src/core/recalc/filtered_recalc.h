#pragma once
// The filtered recalculation for reports: the data of a report restricted to
// some departments or dimension values, built in the report's memory tables.
// Result accounts get per-period balances from the transaction lines that
// pass the dimension filter (without opening balance); balance-sheet accounts
// keep their stored figures. Nothing in the ledger tables changes except what
// the budget pass cleans up (duplicate, account-less and all-zero items) and
// the corporate budget sums.
#include "accounting/accounting.h"
#include "base/messages.h"
#include "recalc/filtered_tables.h"

namespace qv::recalc {

// Runs `RecalculateFilteredTransactions` into `tables` (emptied first) with
// the foreign ledger currency `acc.state.updated_currency`. Progress goes to
// the module's Progress; the mismatch lines and the budget pass's problems go
// to `errors`, which the caller shows without blocking. A confirmed abort ends
// each remaining loop; the run still counts as complete. Returns false when
// an engine failure other than a lost connection ended the run (the failure
// is then one more line in `errors`); a lost connection propagates. The
// display currency is the one of before the run afterwards.
bool RecalculateFilteredTransactions(accounting::Accounting& acc, const DimensionFilter& filter, ReportTables& tables,
                                     ErrorList& errors);

}  // namespace qv::recalc
