#pragma once
// The year-end carry-forward, step two: copying what is reusable (master
// data, groups, users, budgets, quick vouchers, favourite and most used
// voucher texts, cost sharing, export groups, preferences) from this year's
// accounting into the next year's. Repeatable: a next-year record that
// exists under the same key is never overwritten (the preferences record
// apart), so a second run adds only what is missing.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::tools {

// One tick box of the name-copy dialog and the tables it copies.
struct NameCopyItem {
  std::string caption;                  // "Accounts"; "" for the department (named by its level)
  std::vector<std::string> components;  // "tblBudgetD", "tblBudgetM"
  int dimension_level = -1;             // 2..5: only when that level is in use
};
// In the dialog's order.
const std::vector<NameCopyItem>& NameCopyItems();

struct NameCopyChoice {
  // Components to copy; empty copies none.
  std::set<std::string> components;
  bool texts = true;  // "Copy most used transaction texts"
  int texts_min = 6;  // "Transfer only texts used at least" N "times"
};
// Every item whose level is in use, and the texts from 6 uses.
NameCopyChoice DefaultNameCopyChoice(const accounting::Accounting& acc);

struct NameCopyReport {
  std::map<std::string, long long> added;  // records appended per component
  std::vector<std::string> skipped;        // components left alone after a No
  long long texts_added = 0;
};

// Runs the copy with the progress window "Copies all reuseable data from " +
// Y + " to " + (Y + 1): first every question (a next-year table that already
// holds more than its defaults is only touched after a Yes) and the recount
// of the voucher texts, then each chosen table in the fixed order and the
// texts, all in one database transaction, so a copy stopped half-way leaves
// next year as it was. Ends with the information that all selected data was
// copied, and marks this accounting as needing recalculation. Refused below
// administration rights, and when a next-year table is missing ("Some year
// ... tables don't seem to be created."), which stops the step before
// anything is copied.
Result<NameCopyReport> CopyReusableData(accounting::Accounting& acc, const NameCopyChoice& choice);

}  // namespace qv::tools
