#pragma once
// The budget pass of a full recalculation and the corporate budget sums.
// The pass cleans the budget items (duplicates, items without an account,
// items naming a record that is gone, items whose four amounts are zero) and
// adds every item to the ledger entries it names. Deleting items and
// clearing alternative numbers are immediate table changes.
#include <optional>

#include "recalc/run_state.h"

namespace qv::recalc {

// Placeholder native name of a budget master made for an item without one.
inline constexpr const char* kPlaceholderMasterName = "[Donnez une description SVP]";

// Where the report mode of the pass sends the items its filter accepts.
class ReportBudgetTarget {
 public:
  virtual ~ReportBudgetTarget() = default;
  // Whether the report's dimension filter accepts an item with these
  // department and dimension numbers (nullopt for an empty field).
  virtual bool Accepts(const std::array<std::optional<std::int64_t>, 4>& dims) const = 0;
  // Adds an item of account `acc_no` with its four budget columns, converted
  // to the foreign ledger at `rate`.
  virtual void Add(std::int64_t acc_no, const std::array<double, kBudgetColumns>& bud, double rate) = 0;
};

// The budget pass: in full mode (`report` null) the items go into the ledger
// caches; in report mode only the items `report` accepts are visited and go
// to it. The clean-up of the items is the same in both modes.
void CalculateBudget(RunState& run, ReportBudgetTarget* report = nullptr);

// Sums the budgets of the accounts into the corporate account plan: the
// foreign budget totals when `foreign`, else the native ones. An account
// whose alternative number has no corporate account loses it, with a message.
void SumCorporateBudgets(RunState& run, bool foreign);

}  // namespace qv::recalc
