#pragma once
// Where the reports take their balances from: the stored period arrays of the
// ledger records or, for a report under a dimension filter, the accounts of
// the filtered recalculation's memory table (result accounts there hold only
// the filtered lines' movements, without opening balance).
#include <cstdint>
#include <optional>
#include <string>

#include "recalc/filtered_tables.h"
#include "reports/report_request.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// LedgerComponent(level), the ledger table of a dimension level, comes with the report request.

// Balance of record `number` of the level at the start of `period`, in the
// display currency (the foreign arrays when it is not the native one);
// nullopt when the record does not exist. With `filtered` set, accounts are
// read from its memory table; debtors/creditors and the other levels keep
// their stored figures.
std::optional<double> OpeningBalanceOf(accounting::Accounting& acc, int level, std::int64_t number, int period,
                                       const recalc::AccReportTable* filtered = nullptr);

}  // namespace qv::reports
