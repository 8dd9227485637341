#pragma once
// What the open exports read from an accounting: the selection of periods,
// the registers with their balances for the selection, and the vouchers of
// the selection with their lines, read in one pass without holding more than
// one voucher. The balances are the stored period arrays, so the caller
// recalculates stale ones first (EnsureRecalculated).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::exports {

struct Selection {
  int from_period = 1;
  int to_period = 13;
};

// "Periods must be within 1..13" and "The first period is after the last":
// what a selection outside 1..13 or reversed is told.
Result<void> CheckSelection(const Selection& selection);

// Refused below the right to add and edit accounts, or with nobody logged in.
Result<void> CheckExportRights(const accounting::Accounting& acc);

// Recalculates when the balances are stale; the problems the recalculation
// found make the error.
Result<void> EnsureRecalculated(accounting::Accounting& acc);

// Opening and closing balance of a register record for the selection, native.
struct Balances {
  double opening = 0.0;
  double closing = 0.0;
};

struct LedgerAccount {
  std::int64_t no = 0;
  std::string name;
  bool balance_sheet = false;
  std::string grouping_category;
  std::string grouping_code;
  Balances balances;
};

struct Party {
  std::int64_t no = 0;  // as shown: 1001 for the record stored as -1001
  std::string name, address1, address2, zip, city, country, phone, fax, contact;
  std::int64_t collective_account = 0;  // the group's balance account
  bool supplier = false;                // a member of a creditor group
  Balances balances;
};

struct DimValue {
  int level = 0;  // 2 department, 3..5 dimensions 1..3
  std::int64_t no = 0;
  std::string key;  // as shown: the number, or the code on an alphanumeric level
  std::string name;
};

struct Line {
  std::int64_t no = 0;
  std::int64_t account = 0;  // negative: a debtor/creditor
  std::array<std::optional<std::int64_t>, 4> dims;  // department, dimensions 1..3
  std::uint16_t date = 0;
  int period = 0;
  std::string text;
  double amount = 0.0;  // Sum, never negative
  bool debit = false;
  int currency = 0;  // low byte of CurrCode: 0 normal, 1 native only, n + 1 currency n
};

struct Voucher {
  std::int64_t no = 0;
  int period = 0;
  std::uint16_t date = 0;
  std::optional<db::DateTime> added;
  std::vector<Line> lines;  // in line-number order
};

// The registers of the open accounting, read once.
class LedgerData {
 public:
  LedgerData(accounting::Accounting& acc, const Selection& selection);

  const std::vector<LedgerAccount>& accounts() const { return accounts_; }
  const std::vector<Party>& parties() const { return parties_; }
  const std::vector<DimValue>& dims() const { return dims_; }
  const LedgerAccount* FindAccount(std::int64_t no) const;
  const Party* FindParty(std::int64_t shown_no) const;
  const DimValue* FindDim(int level, std::int64_t no) const;
  // The caption of a dimension level in the program language.
  std::string LevelCaption(int level) const;
  std::vector<int> dim_levels() const;  // the department and dimension levels in use
  const std::string& native_currency() const { return native_currency_; }
  // Code of a line's currency byte: the native code for 0 and 1.
  std::string CurrencyCode(int currency) const;
  int year() const { return year_; }

  // The accounts without both grouping fields, as "1920 Bank account".
  std::vector<std::string> UnmappedAccounts() const;

 private:
  accounting::Accounting& acc_;
  std::vector<LedgerAccount> accounts_;
  std::vector<Party> parties_;
  std::vector<DimValue> dims_;
  std::map<std::int64_t, std::size_t> account_at_, party_at_;
  std::map<std::pair<int, std::int64_t>, std::size_t> dim_at_;
  std::string native_currency_;
  int year_ = 0;
};

// Calls `voucher` for each voucher with lines in the selection, in the order
// of period and voucher number; a false return stops the walk. The line
// texts are read from the text register.
void ForEachVoucher(accounting::Accounting& acc, const Selection& selection,
                    const std::function<bool(const Voucher&)>& voucher);

// The calendar date of a day-month word of the accounting year; the closing
// period's days are the last day of the year. "YYYY-MM-DD".
std::string IsoDate(int year, std::uint16_t day_month);

// The native amount of a line as the native ledger counts it: lines kept only
// in a foreign currency count zero there.
inline double NativeAmount(const Line& line) { return line.currency >= 2 ? 0.0 : line.amount; }

}  // namespace qv::exports
