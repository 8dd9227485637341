#pragma once
// The budget-item list: the budget items of an account range grouped by
// account, each with its dimensions, the current budget column's amount and
// its share of the account's budget, with account totals and a grand total.
#include <cstdint>
#include <memory>

#include "report_headings.h"
#include "reporting/engine/band_report.h"
#include "views/view_filters.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct BudgetItemsOptions {
  std::int64_t from_account = 0;
  std::int64_t to_account = 0;
  // The dimension lists the items must match (empty lists match all).
  accounting::ViewFilters view;
  ReportHeadings headings;  // the information line is the caller's
};

std::unique_ptr<report::PageSource> MakeBudgetItemsReport(accounting::Accounting& acc,
                                                          const BudgetItemsOptions& options);

}  // namespace qv::reports
