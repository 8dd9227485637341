#pragma once
// What the report generator offers before anything is typed, read through
// cursors of their own so that the data module's cursors stay where the
// other windows left them: the first and last key of a register (the
// default number range), the first and last voucher number (the default
// voucher range), and the budgets that can be chosen for the result report.
#include <string>
#include <vector>

#include "db/record.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct KeyRange {
  std::string first;
  std::string last;
};

// The key texts of the first and last record of the register of `level`
// (0 accounts, 1 debtors/creditors, 2.. the department and dimensions) in
// number order; both empty for an empty register.
KeyRange RegisterEnds(accounting::Accounting& acc, int level);

// The first and last voucher number as texts; "0" and "0" without vouchers.
KeyRange VoucherEnds(accounting::Accounting& acc);

// Every budget header (tblBudgetM) in the order of its dimensions.
std::vector<db::Record> BudgetHeaders(accounting::Accounting& acc);

}  // namespace qv::reports
