#pragma once
// The reports of the generator's balance, status, result, budget, accounting
// plan and export-group pages, made from a prepared request: the one place
// the desktop preview and quorvant-cli turn such a request into pages.
#include <memory>

#include "recalc/filtered_tables.h"
#include "reporting/engine/band_report.h"
#include "reports/report_request.h"
#include "views/view_filters.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// Whether MakeFigureReport makes the report of this page.
bool IsFigureReportPage(ReportPage page);

// The report of a prepared request of one of those pages; a filtered request
// reads `tables` (the preparation's memory tables, which must outlive the
// pages). Null when the page has no report of its own here, or when the
// group plan is asked of a table that has no groups (it shows nothing).
std::unique_ptr<report::PageSource> MakeFigureReport(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     recalc::ReportTables& tables);

inline constexpr const char* kConsolidationRefused =
    "All offices are added up in the balance list of accounts and in the result report, without a dimension filter.";

// Why a request for all offices cannot be made; "" when it can or does not ask for them.
std::string ConsolidationRefusal(const PreparedReport& prepared);

// The view of the report table: the display selection (accounts only) and the used-only flag.
accounting::ViewFilters ReportView(const ReportRequest& request, int level);

}  // namespace qv::reports
