/*
 * Builds the question shown before the next month is locked, and runs the lock. The question is
 * asked only when the quick checks pass. When one fails, recalc::LockNextMonth is called without
 * asking, so it gives its own refusal.
 */
#include "tools/month_lock_question.h"

#include "accounting/amount_format.h"
#include "base/text.h"
#include "recalc/month_lock.h"
#include "recalc/recalculation.h"
#include "users/users.h"

namespace qv::tools {

std::string LockMonthQuestion(int locked_until) {
  // locked_until + 1 is the month to be locked; for example, 3 names period 4.
  return "Selecting YES will effectively\nLOCK the accounting for the month of\n" +
         text::Upper(accounting::PeriodName(locked_until + 1)) +
         "!\n\nSelect NO if you are unsure about the\nconsequences of this action.\n\n"
         "Routinely a recalculate will be performed\nto verify the integrity of the accounting.\n\n"
         "If this check fails, no locking will occur.";
}

Result<std::optional<int>> AskAndLockNextMonth(accounting::Accounting& acc, ErrorList& errors) {
  // The refusals that need no recalculation are told before the question.
  const int locked_until = acc.state.locked_until;
  // Example: locked_until 13, or a last month of 4 with locked_until 4, skips the question.
  const bool refused_at_once = acc.login.rights_level < accounting::kManageAccounts || locked_until >= 13 ||
                               acc.state.last_month < locked_until + 1;
  // No returns an empty optional and changes nothing.
  if (!refused_at_once && !acc.messages().Confirm(LockMonthQuestion(locked_until))) return std::optional<int>{};
  // The check before the lock keeps the foreign ledger the accounting keeps.
  acc.state.updated_currency = recalc::DefaultLedgerCurrency(acc);
  auto locked = recalc::LockNextMonth(acc, errors);
  if (!locked) return Error{locked.error()};
  return std::optional<int>{*locked};
}

}  // namespace qv::tools
