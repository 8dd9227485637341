#pragma once
// The records a balance, status or result report lists, with the figures it
// reads from their stored period arrays: from the accounting's ledger table
// of a level, or from the filtered memory table `mtblAccReport`.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/record.h"
#include "recalc/filtered_tables.h"
#include "views/view_filters.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// A record's figures over a period range, in the display currency.
struct LedgerFigures {
  double opening = 0;  // balance at the start of the from-period
  double debit = 0;    // debits of the periods
  double closing = 0;  // balance at the end of the to-period
  double budget = 0;   // the current budget of the record

  // The credits of the periods as a negative amount.
  double Credit() const { return closing - debit - opening; }
  double Movement() const { return closing - opening; }
  LedgerFigures& operator+=(const LedgerFigures& o);
};

struct LedgerRow {
  std::int64_t number = 0;     // stored number (debtors/creditors negative)
  std::string key_text;        // "1000", "*12", a code
  std::string name;            // in the report language
  std::int64_t group_no = -1;  // -1 for none
  std::int64_t sort_value = 0;
  LedgerFigures figures;
  // A filtered report's account budget as the unfiltered ledger holds it.
  double unfiltered_budget = 0;
};

struct LedgerQuery {
  int level = 0;  // 0 accounts .. 5 Dim3
  // Stored numbers, both ends included.
  std::int64_t from_no = std::numeric_limits<std::int32_t>::min();
  std::int64_t to_no = std::numeric_limits<std::int32_t>::max();
  int from_period = 1;
  int to_period = 13;
  // Display selection (balance_filter_state) and the used-only flag.
  accounting::ViewFilters view;
  // The accounts of a filtered report; null reads the stored ledger table.
  const recalc::AccReportTable* filtered = nullptr;
};

// The figures of one ledger record (any table with the period arrays).
LedgerFigures FiguresOf(const db::Record& record, int from_period, int to_period, bool foreign);

// The records of the query in number order (as shown: *1 before *2), with
// their figures in the accounting's display currency and names in its
// report language.
std::vector<LedgerRow> ReadLedgerRows(accounting::Accounting& acc, const LedgerQuery& query);

}  // namespace qv::reports
