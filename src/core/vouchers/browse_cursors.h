#pragma once
// The data module's cursors as the browse window's page actions read them:
// the current transaction line, whether the current account is a result
// account, and the order and place of tblTrans and tblVoucher kept across
// the voucher editor, which may reorder and move both.
#include <optional>
#include <string>

#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

// The current transaction line; nullopt while tblTrans is closed or empty.
std::optional<db::Record> CurrentLine(accounting::Accounting& acc);

// Whether tblAccount's current record is a result account (one with budgets).
bool CurrentIsResultAccount(accounting::Accounting& acc);

// Remembers the two tables' indexes and the current line when made, and
// puts tblVoucher in its number order for the editor.
class TransactionsPlace {
 public:
  // `acc` is not owned and outlives the place.
  explicit TransactionsPlace(accounting::Accounting& acc);

  // The remembered orders again, read afresh, and the remembered line (the
  // last line after `inserted`, when a voucher was added); a line no longer
  // there leaves the cursor where the order puts it.
  void Restore(bool inserted);

 private:
  db::Table& trans_;
  db::Table& vouchers_;
  std::string trans_index_;
  std::string voucher_index_;
  std::optional<db::Bookmark> mark_;
};

}  // namespace qv::vouchers
