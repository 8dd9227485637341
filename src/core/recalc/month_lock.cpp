/*
 * Builds the lock button's caption and locks the next month. It checks the rights and the month
 * range first, then runs a full recalculation with lock_month set. Only when that run succeeds and
 * reports the lock is the in-memory LockedUntil refreshed from the lock now in force.
 */
#include "recalc/month_lock.h"

#include "accounting/amount_format.h"
#include "accounting/period_lock.h"
#include "recalc/recalculation.h"
#include "users/users.h"

namespace qv::recalc {
namespace {

constexpr int kWholeYear = 13;

}  // namespace

std::string LockButtonCaption(int locked_until) {
  // With LockedUntil at 13 or above all periods are locked; otherwise the caption names the month
  // after the last locked one.
  if (locked_until >= kWholeYear) return "The whole year is locked!";
  return "Lock accounting for " + accounting::PeriodName(locked_until + 1);
}

Result<int> LockNextMonth(accounting::Accounting& acc, ErrorList& errors) {
  if (acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Your access rights do not allow locking months."};
  const int next = acc.state.locked_until + 1;
  if (next > kWholeYear) return Error{"The whole year is locked!"};
  if (acc.state.last_month < next) return Error{"There are no vouchers calculated for " + accounting::PeriodName(next)};

  RecalcOptions options;
  options.lock_month = next;
  auto outcome = RecalculateBalances(acc, errors, options);
  if (!outcome) return Error{outcome.error()};
  // A run that produced any error line leaves locked false, because the write-back only attempts
  // the lock when no error line exists.
  if (!outcome->success || !outcome->locked)
    return Error{"The recalculation failed, so " + accounting::PeriodName(next) + " was not locked."};
  // The stored value is the one in force from now on.
  acc.state.locked_until = accounting::LockedUntilInForce(acc);
  return acc.state.locked_until;
}

}  // namespace qv::recalc
