#pragma once
// Consolidated figures: the accounts of every office of the organisation for
// the accounting's year, matched by number and their figures added up. Read
// from each office's stored balances; an office whose accounting does not
// exist is named, as is one whose balances wait for a recalculation.
#include <string>
#include <vector>

#include "ledger_rows.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

struct ConsolidatedRows {
  // In number order; name and group from the first office that has the account.
  std::vector<LedgerRow> rows;
  std::vector<std::string> offices;  // the offices added up, by name
  std::vector<std::string> missing;  // offices without an accounting for the year
  std::vector<std::string> stale;    // offices whose balances need a recalculation
};

// The accounts of the query (level 0, stored balances; a filtered query is
// read without its memory table) over every office of the profile, the open
// accounting's own office first.
ConsolidatedRows ReadConsolidatedRows(accounting::Accounting& acc, const LedgerQuery& query);

// The heading line that names what was added up: "All offices: A, B", then
// "   Missing: C" and "   Not recalculated: D" where there are such offices.
std::string ConsolidationLine(const ConsolidatedRows& consolidated);

}  // namespace qv::reports
