#pragma once
// What the year end keeps beside an accounting's tables, under its prefix in
// the database's meta store: the account that receives the year's result when
// the balances are carried forward (an Assignments preference), and whether
// this year's balances were carried into the next year and are still current.
#include <cstdint>
#include <optional>
#include <string>

#include "accounting/accounting.h"

namespace qv::accounting {

// The equity account that receives the year's result; nullopt when not set.
std::optional<std::int64_t> ResultAccount(Accounting& acc);
// Sets it (0 clears it); written in the running transaction, if any.
void SetResultAccount(Accounting& acc, std::int64_t account_no);

enum class CarriedBalances {
  kNotCarried,  // the balance transfer has not run for this year
  kCurrent,     // carried, and no voucher saved since
  kOutdated,    // a voucher was saved in this year after the balances were carried
};
CarriedBalances CarriedBalancesOf(Accounting& acc);
void SetCarriedBalances(Accounting& acc, CarriedBalances state);

// Called by every voucher save of this year inside its transaction: once the
// balances were carried, next year's openings are outdated. True when they
// are (the saver tells the user OutdatedOpeningsText).
bool MarkOpeningsOutdatedBySave(Accounting& acc);
std::string OutdatedOpeningsText(Accounting& acc);

}  // namespace qv::accounting
