#pragma once
// The one rule of locked months. LockedUntil of tblSave is the last locked
// month (0 none, 13 the whole year including the closing period); every
// check of a voucher, a transaction line, a rate or an opening balance
// against it goes through these functions.
#include "accounting/accounting.h"

namespace qv::accounting {

// The LockedUntil in force: read from tblSave when it is open (another
// workstation may have locked a month since this one opened the accounting),
// the saved state otherwise.
int LockedUntilInForce(Accounting& acc);

// Serialises, until the running database transaction ends, every writer of
// the open accounting's vouchers and of its month lock: posting, locking a
// month and storing the saved state all take it, so a month locked on one
// workstation is either seen by a voucher being stored on another or
// includes that voucher in the recalculation it locked after.
void LockPeriods(Accounting& acc);

// A period 1..13 (or the month of a date) is locked when it is not above LockedUntil.
constexpr bool IsPeriodLocked(int period, int locked_until) { return period <= locked_until; }

// Opening balances can no longer change once any month is locked.
constexpr bool OpeningBalancesFrozen(int locked_until) { return locked_until > 0; }

// The refusal for a voucher or transaction line of a locked period, "" when
// the period is open.
std::string LockedPeriodProblem(int period, int locked_until);

}  // namespace qv::accounting
