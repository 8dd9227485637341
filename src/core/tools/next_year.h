#pragma once
// The year-end carry-forward, step one, and what the three steps share: the
// next year's accounting of the current office, its tables opened beside
// this year's on the same database, and the administrator-only rule.
#include <memory>
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"
#include "db/table.h"

namespace qv::tools {

// This year and the next, from the open accounting's prefix.
struct YearPair {
  int year = 0;
  int next = 0;
  std::string next_prefix;  // organisation and office code + the next year's two digits
};
YearPair YearsOf(const accounting::Accounting& acc);

// The name of the current office in the profile; its code when not listed.
std::string OfficeName(const accounting::Accounting& acc);

// "Some year " + (Y + 1) + " tables don't seem to be created." and the hint.
std::string MissingNextYearText(int next_year);

// Refused unless the accounting is open and an administrator is logged in.
Result<void> CheckYearEndRights(const accounting::Accounting& acc, const std::string& what);

// An open cursor on the table of `component` under `prefix` (this year's or
// the next), at the catalogue index `index` ("" for tables without one);
// nullptr when the table does not exist.
std::unique_ptr<db::Table> OpenYearTable(accounting::Accounting& acc, const std::string& prefix,
                                         const std::string& component, const std::string& index);

// The question asked before the next year's tables are checked.
std::string CreateNextYearQuestion(const accounting::Accounting& acc);

// Creates the next year's accounting: asks CreateNextYearQuestion (No stops,
// returning false), creates every missing table of the next year, opens it
// without seeding departments or groups, marks it as needing recalculation
// and closes it again; the current accounting stays open as it was. Ends
// with the information that the tables are ready. Administrators only.
Result<bool> CreateNextYear(accounting::Accounting& acc);

// Sets NeedRecalc in the next year's saved state (appending the record when
// the table is empty). False when the table does not exist.
bool MarkNextYearNeedsRecalc(accounting::Accounting& acc, const YearPair& years);

}  // namespace qv::tools
