#pragma once
// The question before locking the next month, and the lock after a Yes.
#include <optional>
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"
#include "base/messages.h"

namespace qv::tools {

// "Selecting YES will effectively\nLOCK the accounting for the month of\n" +
// the month after `locked_until` in upper case + "!" and the warning about
// the recalculation that comes first.
std::string LockMonthQuestion(int locked_until);

// The lock button's whole action: the refusals of recalc::LockNextMonth that
// need no recalculation come first (rights, whole year locked, no vouchers
// calculated for the month), then the question; No returns nullopt with
// nothing changed, Yes recalculates and locks (the new LockedUntil).
Result<std::optional<int>> AskAndLockNextMonth(accounting::Accounting& acc, ErrorList& errors);

}  // namespace qv::tools
