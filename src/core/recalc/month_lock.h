#pragma once
// Locking the accounting month by month. LockedUntil of tblSave only grows:
// each lock takes the month after the last locked one, and only after a
// recalculation that finds vouchers calculated for that month and succeeds.
// The question before locking is the window's; this is what follows a Yes.
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"
#include "base/messages.h"

namespace qv::recalc {

// The lock button's caption: "Lock accounting for " + the next month's name,
// or "The whole year is locked!" once LockedUntil is above 12.
std::string LockButtonCaption(int locked_until);

// Locks the month after LockedUntil: refused below accounts rights ("Your
// access rights do not allow locking months."), when the whole year is
// locked, and when LastMonth is below that month ("There are no vouchers
// calculated for " + month name). Otherwise runs the full recalculation
// (problems go to `errors`); only when it succeeds LockedUntil grows by one
// in tblSave, in the recalculation's own transaction and under the lock
// posting takes, and then in the module's saved state. Returns the new
// LockedUntil.
Result<int> LockNextMonth(accounting::Accounting& acc, ErrorList& errors);

}  // namespace qv::recalc
