#pragma once
// The budget pass of a full recalculation and the corporate budget sums.
// The pass cleans the budget items (duplicates, items without an account,
// items naming a record that is gone, items whose four amounts are zero) and
// adds every item to the ledger entries it names. Deleting items and
// clearing alternative numbers are immediate table changes.
#include "recalc/run_state.h"

namespace qv::recalc {

// Placeholder native name of a budget master made for an item without one.
inline constexpr const char* kPlaceholderMasterName = "[Donnez une description SVP]";

// The budget pass in full mode: the items go into the ledger caches.
void CalculateBudget(RunState& run);

// Sums the budgets of the accounts into the corporate account plan: the
// foreign budget totals when `foreign`, else the native ones. An account
// whose alternative number has no corporate account loses it, with a message.
void SumCorporateBudgets(RunState& run, bool foreign);

}  // namespace qv::recalc
