#pragma once
// What a view shows of the registers: the in-use and balance filters of the
// browse window, the dimension lists and the period and account ranges of a
// report. A plain value the caller builds and passes in; the predicates made
// from it copy it, so they stay valid whatever happens to the caller's copy.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "accounting/amount_format.h"
#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {

struct ViewFilters {
  // -1 all records; 0 result accounts/groups only; 1 balance-sheet ones only;
  // 2 debtor groups only (GroupType 0); 3 creditor groups only (GroupType 1).
  int balance_filter_state = -1;
  // Hide accounts, debtors/creditors, departments and dimensions without the in-use bit.
  bool used_only = false;
  // Numbers allowed for department, Dim1, Dim2, Dim3; an empty list allows all.
  std::array<std::vector<std::int64_t>, 4> dim_filter_lists;
  // Set by the report selection when any dimension list is not empty.
  bool dim_filter_active = false;
  // Transaction filter ranges, both ends inclusive.
  int from_period = 1;
  int to_period = kClosingPeriod;
  std::int64_t lowest_account = INT32_MIN;
  std::int64_t highest_account = INT32_MAX;
};

// --- record filters (a table's predicate while its filter is on) ---

db::RecordFilter FilterAccounts(const ViewFilters& filters);         // tblAccount, mtblAccReport
db::RecordFilter FilterUsedDims(const ViewFilters& filters);         // tblDebCrd, tblDept, tblDim1..3
db::RecordFilter AccGrpFilter(const ViewFilters& filters);           // tblAccGrp
db::RecordFilter DebCrdGrpFilter(const ViewFilters& filters);        // tblDebCrdGrp
db::RecordFilter FilterBudgetItems(const ViewFilters& filters);      // tblBudgetD
db::RecordFilter FilterDimTransactions(const ViewFilters& filters);  // tblTrans, tblImpExp, mtblTransReport
// The predicate for a component; empty for a table without one.
db::RecordFilter FilterFor(std::string_view component, const ViewFilters& filters);

// CalcedBudget (CalcedForBudget when `foreign`) of `acc_report_record` while
// the dimension filter is active, else of `account_record`; null gives 0.
double BudgetTotalForReport(const ViewFilters& filters, bool foreign, const db::Record& account_record,
                            const db::Record* acc_report_record = nullptr);

}  // namespace qv::accounting
