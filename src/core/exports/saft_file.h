#pragma once
// The audit file of the general ledger for the tax authority (SAF-T
// Financial, Norwegian schema 1.30): the organisation, the chart of accounts
// with the selection's opening and closing balances and grouping codes, the
// customers and suppliers, the department and dimension values, and every
// voucher of the selected periods as a transaction. Written streaming into a
// temporary file beside the target and renamed when complete.
#include <cstdint>
#include <string>

#include "accounting/accounting.h"
#include "base/error.h"
#include "exports/ledger_data.h"

namespace qv::exports {

struct SaftRequest {
  Selection selection;
  std::string output;            // the file to write
  std::string software_version;  // "0.1.0"
};

struct SaftSummary {
  std::int64_t entries = 0;  // transactions (vouchers)
  std::int64_t lines = 0;
  double total_debit = 0.0;
  double total_credit = 0.0;
  std::int64_t accounts = 0;
  std::int64_t customers = 0;
  std::int64_t suppliers = 0;
};

// Refuses before writing anything: rights, the selection, missing
// organisation details (named), accounts without grouping (listed), a native
// currency without a three-letter code; recalculates stale balances. A failed
// write names the file and the reason, and leaves nothing under its name.
Result<SaftSummary> WriteSaft(accounting::Accounting& acc, const SaftRequest& request);

}  // namespace qv::exports
