/*
 * Reads the browse window's current transaction line and whether the current account has no
 * balance flag, and saves and puts back the order and place of tblTrans and tblVoucher. Make a
 * TransactionsPlace before work that may move these tables and call Restore after it. Both act on
 * the accounting's shared table objects, held by reference.
 */
#include "vouchers/browse_cursors.h"

#include "accounting/accounting.h"

namespace qv::vouchers {

std::optional<db::Record> CurrentLine(accounting::Accounting& acc) {
  auto& trans = acc.table("tblTrans");
  if (!trans.active() || trans.IsEmpty()) return std::nullopt;
  return trans.record();
}

bool CurrentIsResultAccount(accounting::Accounting& acc) {
  auto& accounts = acc.table("tblAccount");
  return accounts.active() && !accounts.IsEmpty() && !accounts.AsBool("Balance");
}

TransactionsPlace::TransactionsPlace(accounting::Accounting& acc)
    : trans_(acc.table("tblTrans")),
      vouchers_(acc.table("tblVoucher")),
      trans_index_(trans_.index_name()),
      voucher_index_(vouchers_.index_name()) {
  // An empty tblTrans leaves no bookmark, so Restore only reapplies the order.
  if (!trans_.IsEmpty()) mark_ = trans_.GetBookmark();
  if (vouchers_.active()) vouchers_.SetIndex("idxNo");
}

void TransactionsPlace::Restore(bool inserted) {
  if (vouchers_.active()) vouchers_.SetIndex(voucher_index_);
  if (!trans_.active()) return;
  // A switch of index first, so the remembered order is read afresh.
  trans_.SetIndex("idxDate_VNo");
  trans_.SetIndex(trans_index_);
  if (inserted) {
    trans_.Last();
  } else if (mark_ && trans_.BookmarkValid(*mark_)) {
    trans_.GotoBookmark(*mark_);
  }
}

}  // namespace qv::vouchers
