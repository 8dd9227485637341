#pragma once
// The texts of two small read-only views: the auditor's check of one
// transaction line (what it posts, where, and at which rate) and the monthly
// balance list of one account, debtor/creditor, department or dimension
// record. Both read through the data module's services only; nothing is
// written.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"

namespace qv::accounting {

class Accounting;

// --- auditor's check ---

struct AuditLines {
  std::string voucher;    // "Voucher number " + VoucherNo
  std::string sum;        // "The sum of <amount> <native currency>"
  std::string direction;  // "... have been debited from account:" / "... credited to account:"
  bool debit = false;     // the line's debit bit (Options 128): the direction reads in red
  std::string account;    // key text and name, "[NOT FOUND]" for an unknown number
  // Department, Dim1, Dim2, Dim3: key text and name; "" when the level is not
  // in use or the line's field is empty.
  std::array<std::string, 4> dims;
  // "Current transaction's exchange rate:\n<native> against <display>: <rate>"
  std::string currency;
};

// The lines for one transaction record (a record of tblTrans). The amount is
// written with the native currency's picture; the rate is the display
// currency's rate in force on the line's date, as a plain decimal number.
AuditLines AuditLinesFor(Accounting& acc, const db::Record& transaction);

// --- monthly balance view ---

// The list of one ledger record: line 0 "Opening balance 'yy;<amount> ", then
// for p = 1..LastMonth "<days>. <month name>;<amount> ". The amounts come
// from baForeignLedge when the display currency is foreign, else from
// baMnthLedge; the opening amount is the record's opening balance text, empty
// while the accounting needs recalculation. A record without that array (or
// with it null) gives no lines. LastMonth and the year come from the saved
// state; LastMonth is kept within 0..13.
std::vector<std::string> MonthlyBalanceLines(Accounting& acc, const db::Record& record);

// The same for the current record of a ledger component ("tblAccount",
// "tblDebCrd", "tblDept", "tblDim1".."tblDim3"); no lines for "" or any other
// component, a closed table or an empty one.
std::vector<std::string> MonthlyBalanceLines(Accounting& acc, std::string_view component);

// Labels amount texts as the list shows them: amounts[0] is the opening
// amount, amounts[p] the balance at the end of period p (at most 13 periods
// are labelled; further entries are ignored). `year` is the four-digit
// accounting year.
std::vector<std::string> LabelMonthlyLines(int year, const std::vector<std::string>& amounts);

// How a list line is drawn: the text before its first ";" on the left, the
// rest right-aligned, in red when it contains "-", else in blue. A line
// without ";" is all left part.
struct LedgerLineParts {
  std::string left;
  std::string right;
  bool red = false;
};
LedgerLineParts SplitLedgerLine(std::string_view line);

}  // namespace qv::accounting
