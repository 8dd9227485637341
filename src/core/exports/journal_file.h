#pragma once
// The ledger as a plain-text journal for hledger, Ledger or Beancount: every
// voucher of the selection as a dated transaction, accounts named by number
// and name ("1920 Bank account"), debtors/creditors as sub-accounts of their
// collective account, departments and dimensions as tags, amounts kept only
// in a foreign currency in that currency with the day's rate as a tag. An
// opening transaction carries the balances at the start of the selection, so
// the journal's balances are the ledger's. Written into a temporary file
// beside the target and renamed when complete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "accounting/accounting.h"
#include "base/error.h"
#include "exports/ledger_data.h"

namespace qv::exports {

enum class JournalFormat { kHledger, kLedger, kBeancount };

// "hledger", "ledger" or "beancount"; nullopt for anything else.
std::optional<JournalFormat> JournalFormatFromText(std::string_view name);

struct JournalRequest {
  Selection selection;
  JournalFormat format = JournalFormat::kHledger;
  std::string output;
};

struct JournalSummary {
  std::int64_t transactions = 0;  // vouchers, the opening transaction not counted
  std::int64_t postings = 0;
};

// Refused before writing anything for rights and the selection; recalculates
// stale balances. A failed write leaves nothing under the target's name.
Result<JournalSummary> WriteJournal(accounting::Accounting& acc, const JournalRequest& request);

}  // namespace qv::exports
