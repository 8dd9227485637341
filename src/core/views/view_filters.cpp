/*
 * Builds per-table record predicates from a ViewFilters value. FilterFor maps a component name to
 * one of the builders. The transaction predicate builds the budget-item predicate once and reuses
 * it for its dimension test.
 */
#include "views/view_filters.h"

#include <algorithm>

#include "money/period_array.h"

namespace qv::accounting {

namespace {

constexpr std::int64_t kInUseBit = 128;

// Same order as dim_filter_lists: department, Dim1, Dim2, Dim3.
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};

bool InUse(const ViewFilters& f, const db::Record& r) { return !f.used_only || (r.AsInt("Options") & kInUseBit) != 0; }

}  // namespace

db::RecordFilter FilterAccounts(const ViewFilters& filters) {
  return [f = filters](const db::Record& r) {
    // State 0 hides balance-sheet accounts and 1 hides result accounts; -1, 2 or 3 keep both. The
    // in-use test applies in every state.
    if (f.balance_filter_state == 0 && r.AsBool("Balance")) return false;
    if (f.balance_filter_state == 1 && !r.AsBool("Balance")) return false;
    return InUse(f, r);
  };
}

db::RecordFilter FilterUsedDims(const ViewFilters& filters) {
  return [f = filters](const db::Record& r) { return InUse(f, r); };
}

db::RecordFilter AccGrpFilter(const ViewFilters& filters) {
  // Only the state is captured, so the group filters ignore used_only.
  return [state = filters.balance_filter_state](const db::Record& r) {
    if (state == 0) return !r.AsBool("Balance");
    if (state == 1) return r.AsBool("Balance");
    return true;
  };
}

db::RecordFilter DebCrdGrpFilter(const ViewFilters& filters) {
  return [state = filters.balance_filter_state](const db::Record& r) {
    // A GroupType other than 0 or 1 passes in both state 2 and state 3.
    if (state == 2) return r.AsInt("GroupType") != 1;
    if (state == 3) return r.AsInt("GroupType") != 0;
    return true;
  };
}

db::RecordFilter FilterBudgetItems(const ViewFilters& filters) {
  return [lists = filters.dim_filter_lists](const db::Record& r) {
    for (int i = 0; i < 4; ++i) {
      const auto& list = lists[i];
      if (list.empty()) continue;
      // A record must be in every non-empty list: with a DeptNo list of {10, 20} and the others
      // empty, DeptNo 20 passes and 30 fails, whatever the other dimensions are.
      if (std::find(list.begin(), list.end(), r.AsInt(kDimFields[i])) == list.end()) return false;
    }
    return true;
  };
}

db::RecordFilter FilterDimTransactions(const ViewFilters& filters) {
  return [f = filters, budget_items = FilterBudgetItems(filters)](const db::Record& r) {
    const auto period = r.AsInt("Period");
    if (period < f.from_period || period > f.to_period) return false;
    const auto account = r.AsInt("AccNo");
    if (account < f.lowest_account || account > f.highest_account) return false;
    // The period and account ranges always apply, but the dimension lists apply only while
    // dim_filter_active is set, so lists filled with the flag off are ignored.
    return !f.dim_filter_active || budget_items(r);
  };
}

db::RecordFilter FilterFor(std::string_view component, const ViewFilters& filters) {
  if (component == "tblAccount" || component == "mtblAccReport") return FilterAccounts(filters);
  if (component == "tblDebCrd" || component == "tblDept" || component == "tblDim1" || component == "tblDim2" ||
      component == "tblDim3")
    return FilterUsedDims(filters);
  if (component == "tblAccGrp") return AccGrpFilter(filters);
  if (component == "tblDebCrdGrp") return DebCrdGrpFilter(filters);
  if (component == "tblBudgetD") return FilterBudgetItems(filters);
  if (component == "tblTrans" || component == "tblImpExp" || component == "mtblTransReport")
    return FilterDimTransactions(filters);
  // An empty std::function, which the caller has to test before calling it.
  return {};
}

double BudgetTotalForReport(const ViewFilters& filters, bool foreign, const db::Record& account_record,
                            const db::Record* acc_report_record) {
  // Without a report record, the account record is used even while the dimension filter is active.
  const db::Record& source = filters.dim_filter_active && acc_report_record ? *acc_report_record : account_record;
  return money::BudgetTotal(source, foreign);
}

}  // namespace qv::accounting
