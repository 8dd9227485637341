/*
 * Gives one ledger record's balance at the start of a period in the display currency. Accounts
 * under a dimension filter come from the filtered memory table; every other case comes from the
 * stored ledger table found by number.
 */
#include "ledger_balances.h"

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "money/period_array.h"

namespace qv::reports {

std::optional<double> OpeningBalanceOf(accounting::Accounting& acc, int level, std::int64_t number, int period,
                                       const recalc::AccReportTable* filtered) {
  const bool foreign = acc.display_currency().DisplayCurrency() != 0;
  // Debtors/creditors are kept in their own table whatever level asked.
  const int table_level = level == 0 && number < 0 ? 1 : level;
  // The memory table serves accounts only; a number it lacks gives nullopt, with no fall-back to
  // the stored ledger.
  if (filtered && table_level == 0) {
    const db::Record* record = filtered->Find(number);
    if (!record) return std::nullopt;
    return money::OpeningBalance(*record, period, foreign);
  }
  auto cursor = acc.codes().Cursor(LedgerComponent(table_level), "idxNo");
  if (!cursor->FindKey({db::Value(number)})) return std::nullopt;
  return money::OpeningBalance(*cursor, period, foreign);
}

}  // namespace qv::reports
