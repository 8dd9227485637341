#pragma once
// The plans: the records of one dimension level with their groups (chart of
// accounts, debtors and creditors, departments, dimension values), and the
// group plan, which lists accounts or debtors/creditors under their groups in
// the order of the group tree.
#include <memory>

#include "report_headings.h"
#include "reporting/engine/band_report.h"
#include "views/view_filters.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct PlanOptions {
  int level = 0;  // 0 accounts .. 5 Dim3
  // Display selection (accounts) and used-only flag; the number range does not apply.
  accounting::ViewFilters view;
  ReportHeadings headings;  // title and created lines are printed
};

// "Accounts plan", "Debitor / creditor plan", or the level caption + " plan".
std::string PlanHeading(accounting::Accounting& acc, int level);

std::unique_ptr<report::PageSource> MakePlanReport(accounting::Accounting& acc, const PlanOptions& options);

// Only for accounts (level 0) and debtors/creditors (level 1); null otherwise.
std::unique_ptr<report::PageSource> MakeGroupPlanReport(accounting::Accounting& acc, const PlanOptions& options);

}  // namespace qv::reports
