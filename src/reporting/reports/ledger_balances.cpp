#include "ledger_balances.h"

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "money/period_array.h"

namespace qv::reports {

std::optional<double> OpeningBalanceOf(accounting::Accounting& acc, int level, std::int64_t number, int period) {
  // Debtors/creditors are kept in their own table whatever level asked.
  const int table_level = level == 0 && number < 0 ? 1 : level;
  auto cursor = acc.codes().Cursor(LedgerComponent(table_level), "idxNo");
  if (!cursor->FindKey({db::Value(number)})) return std::nullopt;
  return money::OpeningBalance(*cursor, period, acc.display_currency().DisplayCurrency() != 0);
}

}  // namespace qv::reports
