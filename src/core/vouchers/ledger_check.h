#pragma once
// Consistency of the stored vouchers, for a check after a crash or before a
// backup: every voucher header has lines, every line a header, every voucher
// balances at its currency's decimals, and no voucher number is used twice.
// Reads with its own cursors and changes nothing.
#include <string>
#include <vector>

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

// One text per finding, in voucher number order; empty when all is well.
// Engine errors propagate.
std::vector<std::string> CheckLedger(accounting::Accounting& acc);

}  // namespace qv::vouchers
