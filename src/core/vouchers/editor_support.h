#pragma once
// What the voucher editor window shows beyond the voucher model: the audit
// lines of a stored voucher.
#include <cstdint>
#include <optional>
#include <string>

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

struct VoucherStamps {
  std::string added;     // "Added %s by %s"
  std::string modified;  // "Last modified %s by %s"
};

// The audit lines of stored voucher `voucher_no`, read through a cursor of
// its own (the data module's cursor on `tblVoucher` does not move); nullopt
// when the voucher is not stored.
std::optional<VoucherStamps> StoredVoucherStamps(accounting::Accounting& acc, std::int64_t voucher_no);

}  // namespace qv::vouchers
