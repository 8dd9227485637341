/*
 * Prepare drives each report: CheckRequest fills `out`, the display currency is set, and the
 * figures are brought up to date. A dimension filter runs the filtered recalculation into tables_;
 * otherwise a full recalculation runs only when balances are stale. BuildHeadings comes last.
 * last_filtered_ keeps the filter and periods of the last filtered run, so repeated requests skip
 * it.
 */
#include "reports/report_preparation.h"

#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "db/table.h"
#include "recalc/filtered_recalc.h"
#include "recalc/recalculation.h"

namespace qv::reports {

std::optional<Refusal> ReportPreparation::Prepare(const ReportRequest& request, const db::DateTime& now,
                                                  PreparedReport& out) {
  if (auto refusal = CheckRequest(acc_, request, out)) return refusal;
  acc_.display_currency().SetDisplayCurrency(out.filter.currency, false);
  if (out.filtered) {
    recalc::ReportFilter key;
    key.dims = out.filter.dims;
    key.from_period = out.filter.from_period;
    key.to_period = out.filter.to_period;
    // The filtered run repeats when none has run yet, when the filter or periods differ, or when
    // balances are marked stale. The key is stored even after a failed run, so the same filter is
    // not retried until something changes.
    if (!last_filtered_ || !(*last_filtered_ == key) || acc_.recalc_mark().NeedsRecalc()) {
      ++filtered_runs_;
      if (!recalc::RecalculateFilteredTransactions(acc_, out.filter.dims, tables_, errors_))
        acc_.messages().Warning(kFilteringFailed);
      last_filtered_ = key;
    }
  } else if (acc_.recalc_mark().NeedsRecalc()) {
    acc_.messages().Warning(kStaleWarning);
    // The full recalculation uses the entered currency when there is one, and the ledger's default
    // currency otherwise.
    if (request.currency_entry > 0 && out.filter.currency > 0) acc_.state.updated_currency = out.filter.currency;
    else acc_.state.updated_currency = recalc::DefaultLedgerCurrency(acc_);
    auto outcome = recalc::RecalculateBalances(acc_, errors_);
    if (!outcome) return Refusal{false, outcome.error()};
    if (!outcome->success) return Refusal{false, ""};
    acc_.display_currency().SetDisplayCurrency(out.filter.currency, false);
  }
  out.headings = BuildHeadings(acc_, out, now);
  return std::nullopt;
}

void ChooseBudgetColumn(accounting::Accounting& acc, int column) {
  if (column < 1 || column > 4 || column == acc.state.current_budget) return;
  acc.state.current_budget = column;
  acc.recalc_mark().MarkNeedRecalc();
}

std::string ExportGroupText(accounting::Accounting& acc) {
  auto& save = acc.table("tblSave");
  if (!save.active() || save.IsEmpty()) return "";
  save.First();
  return save.AsString("ExpAccGrpTxt");
}

void StoreExportGroupText(accounting::Accounting& acc, const std::string& text) {
  auto& save = acc.table("tblSave");
  if (!save.active() || save.IsEmpty()) return;
  // " ab12x " is stored as "AB12".
  std::string code = text::Upper(text::Trim(text));
  if (code.size() > 4) code.resize(4);
  save.First();
  save.Edit();
  save.Set("ExpAccGrpTxt", code);
  save.Post();
}

}  // namespace qv::reports
