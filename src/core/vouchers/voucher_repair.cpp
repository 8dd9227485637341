/*
 * Rebuilds a missing voucher header from a transaction line. It looks up the line's VoucherNo
 * under idxNo, and only when it is absent and the user holds voucher rights does it write a
 * stamped record through a separate cursor.
 */
#include "vouchers/voucher_repair.h"

#include <memory>

#include "db/table.h"
#include "users/users.h"

namespace qv::vouchers {

Result<bool> RepairMissingVoucher(accounting::Accounting& acc, const db::Record& transaction) {
  auto& module = acc.table("tblVoucher");
  const db::Value voucher_no{transaction.AsInt("VoucherNo")};
  if (acc.services().FFKeyExist(module, "idxNo", {voucher_no})) return false;
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageVouchers)
    return Error{"The voucher of this line is missing; a user with voucher rights can restore it."};
  // A cursor of our own: the module's cursor keeps its index and place.
  db::Table vouchers(acc.database(), module.name(), module.def());
  vouchers.Open();
  vouchers.Append();
  vouchers.Set("No", voucher_no);
  vouchers.Set("Period", transaction.Get("Period"));
  vouchers.Set("Date", transaction.Get("Date"));
  acc.services().StampRecord(vouchers, acc.login.user_no, true);
  vouchers.Post();
  // Refreshing lets an open module cursor see the appended header; a closed module is left alone.
  if (module.active()) module.Refresh();
  return true;
}

}  // namespace qv::vouchers
