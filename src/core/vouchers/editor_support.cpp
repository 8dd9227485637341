/*
 * Reads the added and modified audit texts of a stored voucher by finding its No on a new cursor
 * over the voucher table, so the data module's cursor does not move.
 */
#include "vouchers/editor_support.h"

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "db/table.h"

namespace qv::vouchers {

std::optional<VoucherStamps> StoredVoucherStamps(accounting::Accounting& acc, std::int64_t voucher_no) {
  const auto& source = acc.table("tblVoucher");
  db::Table cursor(acc.database(), source.name(), source.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  // A voucher No that is not in idxNo gives nullopt.
  if (!cursor.FindKey({voucher_no})) return std::nullopt;
  return VoucherStamps{acc.display_texts().AddedText(cursor.record(), false),
                       acc.display_texts().ModifiedText(cursor.record(), false)};
}

}  // namespace qv::vouchers
