#pragma once
// Readying a report: the checks of the request, figures brought up to date
// (the full recalculation when balances are stale and no dimension filter is
// set, the filtered recalculation into the memory tables when one is), the
// display currency made current, the heading texts, and the budget column
// choice. One preparation lives as long as the generator window, so the
// filtered recalculation runs again only when the filter or the periods changed.
#include <optional>

#include "base/messages.h"
#include "recalc/filtered_tables.h"
#include "reports/report_request.h"

namespace qv::reports {

inline constexpr const char* kStaleWarning =
    "Accounts data has been modified since the last recalculation.\n\nRecalculation will now be performed.";
inline constexpr const char* kFilteringFailed = "Transaction filtering failed, unable to display report correctly...";

class ReportPreparation {
 public:
  // `acc` and `errors` are not owned and outlive the preparation.
  ReportPreparation(accounting::Accounting& acc, ErrorList& errors) : acc_(acc), errors_(errors) {}

  // Checks `request`, brings the figures up to date and fills `out` with
  // headings at `now`. A refusal ends the request (an empty text silently:
  // the full recalculation failed and showed its own messages). A failed
  // filtered recalculation is told as a warning and the report still runs.
  std::optional<Refusal> Prepare(const ReportRequest& request, const db::DateTime& now, PreparedReport& out);

  // The memory tables of the last filtered recalculation.
  recalc::ReportTables& tables() { return tables_; }
  // How many filtered recalculations this preparation ran.
  int filtered_runs() const { return filtered_runs_; }

 private:
  accounting::Accounting& acc_;
  ErrorList& errors_;
  recalc::ReportTables tables_;
  // The dimension filter and periods of the last filtered recalculation.
  std::optional<recalc::ReportFilter> last_filtered_;
  int filtered_runs_ = 0;
};

// "Current Budget Version" ("  #1".."  #4"): another column becomes current
// and the balances are marked for recalculation; the same column changes nothing.
void ChooseBudgetColumn(accounting::Accounting& acc, int column);

// "Accumulate against Export code:" as kept in the saved state
// (`tblSave.ExpAccGrpTxt`); stored upper-cased, cut to its 4 characters.
std::string ExportGroupText(accounting::Accounting& acc);
void StoreExportGroupText(accounting::Accounting& acc, const std::string& text);

}  // namespace qv::reports
