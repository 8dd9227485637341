#pragma once
// Where the reports take their balances from. Today these are the stored
// period arrays of the ledger records; a filtered recalculation's figures
// take their place here.
#include <cstdint>
#include <optional>
#include <string>

#include "reports/report_request.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// LedgerComponent(level), the ledger table of a dimension level, comes with the report request.

// Balance of record `number` of the level at the start of `period`, in the
// display currency (the foreign arrays when it is not the native one);
// nullopt when the record does not exist.
std::optional<double> OpeningBalanceOf(accounting::Accounting& acc, int level, std::int64_t number, int period);

}  // namespace qv::reports
