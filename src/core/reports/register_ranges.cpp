/*
 * Reports the first and last key of a register, the first and last voucher number, and every
 * budget header. Each function opens its own cursor with OwnCursor on one table and index. It
 * reads only what it needs by moving that cursor from First to Last, or from First until Eof.
 */
#include "reports/register_ranges.h"

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "db/table.h"
#include "reports/own_cursor.h"
#include "reports/report_request.h"

namespace qv::reports {

KeyRange RegisterEnds(accounting::Accounting& acc, int level) {
  auto owned = OwnCursor(acc, LedgerComponent(level), "idxNo");
  auto& cursor = *owned;
  if (cursor.IsEmpty()) return {};
  cursor.First();
  KeyRange range;
  range.first = acc.codes().NumberToKeyText(level, cursor.AsInt("No"));
  cursor.Last();
  range.last = acc.codes().NumberToKeyText(level, cursor.AsInt("No"));
  return range;
}

KeyRange VoucherEnds(accounting::Accounting& acc) {
  auto owned = OwnCursor(acc, "tblVoucher", "idxNo");
  auto& cursor = *owned;
  // Vouchers fall back to "0" and "0", while an empty register in RegisterEnds gives two empty
  // texts.
  if (cursor.IsEmpty()) return {"0", "0"};
  cursor.First();
  KeyRange range;
  range.first = std::to_string(cursor.AsInt("No"));
  cursor.Last();
  range.last = std::to_string(cursor.AsInt("No"));
  return range;
}

std::vector<db::Record> BudgetHeaders(accounting::Accounting& acc) {
  auto owned = OwnCursor(acc, "tblBudgetM", "idxAllDims");
  auto& cursor = *owned;
  std::vector<db::Record> headers;
  // The IsEmpty test also ends the loop for an empty table, not only Eof.
  for (cursor.First(); !cursor.Eof() && !cursor.IsEmpty(); cursor.Next()) headers.push_back(cursor.record());
  return headers;
}

}  // namespace qv::reports
