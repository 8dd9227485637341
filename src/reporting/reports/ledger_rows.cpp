/*
 * Reads the rows of one ledger table level with their figures for a query. Each row carries
 * number, key text, name, optional group and sort value, and opening, debit turnover, closing and
 * budget figures for the query's periods in the display currency. A filtered query walks the
 * memory account table in number order and adds the stored ledger's budget. Otherwise the ledger
 * table is read through a cursor with the view's filter.
 */
#include "ledger_rows.h"

#include <algorithm>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "money/period_array.h"
#include "reports/report_request.h"
#include "views/view_filters.h"

namespace qv::reports {

// Adds all four figures, so rows can be totalled into one.
LedgerFigures& LedgerFigures::operator+=(const LedgerFigures& o) {
  opening += o.opening;
  debit += o.debit;
  closing += o.closing;
  budget += o.budget;
  return *this;
}

LedgerFigures FiguresOf(const db::Record& record, int from_period, int to_period, bool foreign) {
  LedgerFigures f;
  f.opening = money::OpeningBalance(record, from_period, foreign);
  f.debit = money::DebitTurnover(record, from_period, to_period, foreign);
  f.closing = money::ClosingBalance(record, to_period, foreign);
  f.budget = money::BudgetTotal(record, foreign);
  return f;
}

namespace {

LedgerRow RowOf(accounting::Accounting& acc, const LedgerQuery& q, std::string_view component, const db::Record& r,
                bool foreign) {
  LedgerRow row;
  row.number = r.AsInt("No");
  row.key_text = acc.codes().KeyTextOf(component, r);
  row.name = acc.codes().NameOf(component, r);
  // Group and sort value are taken only when the record has those fields; a null group leaves
  // group_no unset.
  if (r.HasField("GroupNo") && !r.IsNull("GroupNo")) row.group_no = r.AsInt("GroupNo");
  if (r.HasField("SortValue")) row.sort_value = r.AsInt("SortValue");
  row.figures = FiguresOf(r, q.from_period, q.to_period, foreign);
  return row;
}

// Both ends are inclusive.
bool InRange(const LedgerQuery& q, std::int64_t no) { return no >= q.from_no && no <= q.to_no; }

}  // namespace

std::vector<LedgerRow> ReadLedgerRows(accounting::Accounting& acc, const LedgerQuery& q) {
  const bool foreign = acc.display_currency().DisplayCurrency() != 0;
  const std::string component = LedgerComponent(q.level);
  std::vector<LedgerRow> rows;
  if (q.filtered) {
    const auto keep = accounting::FilterAccounts(q.view);
    auto ledger = acc.codes().Cursor("tblAccount", "idxNo");
    for (std::size_t i : q.filtered->OrderByNo()) {
      const db::Record& r = q.filtered->records()[i];
      if (!InRange(q, r.AsInt("No")) || !keep(r)) continue;
      rows.push_back(RowOf(acc, q, "mtblAccReport", r, foreign));
      // The unfiltered budget comes from the stored account with the same number; an account
      // missing there keeps the row's default.
      if (ledger->FindKey({db::Value(rows.back().number)}))
        rows.back().unfiltered_budget = money::BudgetTotal(ledger->record(), foreign);
    }
    return rows;
  }
  auto cursor = acc.codes().Cursor(component, "idxNo");
  // The debtor/creditor index runs downwards; its range is checked record by record.
  if (q.level != 1) cursor->SetRange({db::Value(q.from_no)}, {db::Value(q.to_no)});
  cursor->SetFilter(accounting::FilterFor(component, q.view));
  cursor->SetFiltered(true);
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    // The range is checked for every record because level 1 sets no cursor range.
    if (!InRange(q, cursor->AsInt("No"))) continue;
    rows.push_back(RowOf(acc, q, component, cursor->record(), foreign));
  }
  return rows;
}

}  // namespace qv::reports
