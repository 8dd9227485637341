#pragma once
// Restoring a voucher header that is missing for a transaction line: every
// line's VoucherNo must have its `tblVoucher` record, and the browse window
// rebuilds one from the line instead of opening the voucher editor on nothing.
#include "accounting/accounting.h"
#include "base/error.h"
#include "db/record.h"

namespace qv::vouchers {

// The information the browse window shows after a header was restored.
inline constexpr const char* kVoucherRefreshedText =
    "Some voucher data is refreshed.\n\nPlease mention to Quorvant if you see this message.";

// When `tblVoucher` has no record with No = the line's VoucherNo, inserts one
// with the line's VoucherNo, Period and Date, stamped as added now by the
// logged-in user, and returns true; returns false when the header exists.
// Writing needs voucher rights or more: otherwise a missing header is an error.
Result<bool> RepairMissingVoucher(accounting::Accounting& acc, const db::Record& transaction);

}  // namespace qv::vouchers
