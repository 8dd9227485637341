/*
 * Turns a prepared request of a figure page into its report by sending it to the builder of that
 * page. The balance and status/result paths first read ledger rows through a LedgerQuery built
 * from the prepared filter, or consolidated rows across offices. Budget items and plans are built
 * straight from options. Export groups first sum the filtered report tables into export rows. A
 * filtered request hands the memory account table to the query, so those rows come from the
 * filtered recalculation. ConsolidationRefusal lets callers refuse an all-office request
 * beforehand.
 */
#include "figure_reports.h"

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "balance_report.h"
#include "budget_items_report.h"
#include "consolidation.h"
#include "export_groups_report.h"
#include "ledger_rows.h"
#include "plan_report.h"
#include "reports/report_preparation.h"
#include "status_report.h"
#include "views/view_filters.h"

namespace qv::reports {

namespace {

// Balance selection gives state 1 and result selection gives state 0; any other selection gives
// -1.
int BalanceFilterState(DisplaySelection display) {
  switch (display) {
    case DisplaySelection::kBalance: return 1;
    case DisplaySelection::kResult: return 0;
    default: return -1;
  }
}

// Number and period range come from the prepared filter and the level from the request; only a
// filtered request points `filtered` at the memory account table.
LedgerQuery QueryOf(const PreparedReport& prepared, recalc::ReportTables& tables) {
  const ReportRequest& q = prepared.request;
  LedgerQuery query;
  query.level = q.table_level;
  query.from_no = prepared.filter.from_no;
  query.to_no = prepared.filter.to_no;
  query.from_period = prepared.filter.from_period;
  query.to_period = prepared.filter.to_period;
  query.view = ReportView(q, q.table_level);
  if (prepared.filtered) query.filtered = &tables.accounts;
  return query;
}

std::unique_ptr<report::PageSource> BalanceReport(accounting::Accounting& acc, const PreparedReport& prepared,
                                                  recalc::ReportTables& tables) {
  BalanceListOptions options;
  options.headings = prepared.headings;
  // For all offices the consolidated rows are used and the heading's filter line is replaced by
  // the consolidation's line; budget mode stays unset on this path.
  if (prepared.request.all_offices) {
    auto consolidated = ReadConsolidatedRows(acc, QueryOf(prepared, tables));
    options.headings.filter = ConsolidationLine(consolidated);
    return MakeBalanceList(acc, std::move(consolidated.rows), options);
  }
  // Budget mode is set only for levels 2 and up read unfiltered; e.g. level 3 unfiltered gives
  // true, while level 3 filtered or level 1 gives false.
  options.budget_mode = prepared.request.table_level >= 2 && !prepared.filtered;
  return MakeBalanceList(acc, ReadLedgerRows(acc, QueryOf(prepared, tables)), options);
}

std::unique_ptr<report::PageSource> StatusOrResult(accounting::Accounting& acc, const PreparedReport& prepared,
                                                   recalc::ReportTables& tables) {
  const ReportRequest& q = prepared.request;
  const bool result = q.page == ReportPage::kResult;
  // The result page always gives kResult; the status page gives kDebCred when status_debcred is
  // set and kBalance otherwise.
  const StatusKind kind = result ? StatusKind::kResult : q.status_debcred ? StatusKind::kDebCred : StatusKind::kBalance;
  LedgerQuery query;
  // Debtor/creditor status reads level 1, while balance status and the result report read the
  // accounts at level 0.
  query.level = kind == StatusKind::kDebCred ? 1 : 0;
  query.from_period = prepared.filter.from_period;
  query.to_period = prepared.filter.to_period;
  query.view.used_only = q.used_only;
  // Balance status keeps balance accounts (state 1) and the result keeps result accounts (state
  // 0); debtor/creditor status sets no such state.
  if (kind != StatusKind::kDebCred) query.view.balance_filter_state = result ? 0 : 1;
  if (prepared.filtered) query.filtered = &tables.accounts;
  StatusReportOptions options;
  options.kind = kind;
  options.detail_level = q.detail_level;
  // Shares of the whole are asked for only in a filtered result report.
  options.share_of_all = result && prepared.filtered;
  options.headings = prepared.headings;
  std::vector<LedgerRow> rows;
  // Only the result report consolidates here; a status request for all offices reads this
  // accounting's own rows.
  if (q.all_offices && result) {
    auto consolidated = ReadConsolidatedRows(acc, query);
    options.headings.filter = ConsolidationLine(consolidated);
    rows = std::move(consolidated.rows);
  } else {
    rows = ReadLedgerRows(acc, query);
  }
  auto lines = BuildStatusLines(acc, kind, rows, prepared.filtered, q.detail_level);
  return MakeStatusReport(acc, std::move(lines), options);
}

std::unique_ptr<report::PageSource> BudgetItems(accounting::Accounting& acc, const PreparedReport& prepared) {
  BudgetItemsOptions options;
  options.from_account = prepared.filter.from_no;
  options.to_account = prepared.filter.to_no;
  // The dimension filter reaches budget items only as its dimension lists, and only for a filtered
  // request.
  if (prepared.filtered) options.view.dim_filter_lists = prepared.filter.dims.lists;
  options.headings = prepared.headings;
  // The items are chosen by account; a budget item belongs to no period.
  options.headings.info = fmt::format("Budget items of accounts {} to {}", prepared.filter.from_no,
                                      prepared.filter.to_no);
  return MakeBudgetItemsReport(acc, options);
}

std::unique_ptr<report::PageSource> Plan(accounting::Accounting& acc, const PreparedReport& prepared) {
  PlanOptions options;
  options.level = prepared.request.table_level;
  options.view = ReportView(prepared.request, options.level);
  options.headings = prepared.headings;
  // The sorted-by-groups flag picks the group plan over the plain plan, both using the same level
  // and view.
  return prepared.request.sorted_by_groups ? MakeGroupPlanReport(acc, options) : MakePlanReport(acc, options);
}

std::unique_ptr<report::PageSource> ExportGroups(accounting::Accounting& acc, const PreparedReport& prepared,
                                                 recalc::ReportTables& tables) {
  ExportGroupsOptions options;
  options.accumulate_against = ExportGroupText(acc);
  options.headings = prepared.headings;
  // The export rows are summed from the report tables under the prepared filter before the report
  // is made.
  return MakeExportGroupsReport(acc, BuildExportTable(acc, tables, prepared.filter), options);
}

}  // namespace

accounting::ViewFilters ReportView(const ReportRequest& request, int level) {
  accounting::ViewFilters view;
  view.used_only = request.used_only;
  // The display selection applies only at level 0, the accounts; other levels keep the view's
  // default balance state.
  if (level == 0) view.balance_filter_state = BalanceFilterState(request.display);
  return view;
}

std::string ConsolidationRefusal(const PreparedReport& prepared) {
  const ReportRequest& q = prepared.request;
  if (!q.all_offices) return "";
  // Consolidation is allowed only for balances at level 0 and for the result page, and never when
  // filtered; e.g. balances at level 2, or a filtered result, gets kConsolidationRefused.
  const bool page_ok = (q.page == ReportPage::kBalances && q.table_level == 0) || q.page == ReportPage::kResult;
  if (!page_ok || prepared.filtered) return kConsolidationRefused;
  return "";
}

bool IsFigureReportPage(ReportPage page) {
  switch (page) {
    case ReportPage::kBalances:
    case ReportPage::kStatus:
    case ReportPage::kResult:
    case ReportPage::kBudget:
    case ReportPage::kAccountingPlan:
    case ReportPage::kExportGroups: return true;
    default: return false;
  }
}

std::unique_ptr<report::PageSource> MakeFigureReport(accounting::Accounting& acc, const PreparedReport& prepared,
                                                     recalc::ReportTables& tables) {
  // A page not handled here returns null, matching a false from IsFigureReportPage.
  switch (prepared.request.page) {
    case ReportPage::kBalances: return BalanceReport(acc, prepared, tables);
    case ReportPage::kStatus:
    case ReportPage::kResult: return StatusOrResult(acc, prepared, tables);
    case ReportPage::kBudget: return BudgetItems(acc, prepared);
    case ReportPage::kAccountingPlan: return Plan(acc, prepared);
    case ReportPage::kExportGroups: return ExportGroups(acc, prepared, tables);
    default: return nullptr;
  }
}

}  // namespace qv::reports
