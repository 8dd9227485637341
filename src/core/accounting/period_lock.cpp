#include "accounting/period_lock.h"

#include "accounting/amount_format.h"
#include "accounting/key_codes.h"

namespace qv::accounting {

int LockedUntilInForce(Accounting& acc) {
  if (!acc.table("tblSave").active()) return acc.state.locked_until;
  // A cursor of its own reads what is stored now and leaves the module's where it stands.
  auto save = acc.codes().Cursor("tblSave", "");
  save->First();
  if (save->IsEmpty() || save->IsNull("LockedUntil")) return 0;
  return static_cast<int>(save->AsInt("LockedUntil"));
}

void LockPeriods(Accounting& acc) { acc.database().LockForUpdate("vouchers:" + acc.prefix()); }

std::string LockedPeriodProblem(int period, int locked_until) {
  if (!IsPeriodLocked(period, locked_until)) return "";
  return "Period " + std::to_string(period) + " is locked: the accounts are locked until the month of " +
         PeriodName(locked_until) + ".";
}

}  // namespace qv::accounting
