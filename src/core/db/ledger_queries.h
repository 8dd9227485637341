#pragma once
// The set-based statements of the balance recalculation, named after what
// they do: the passes over the transaction lines, the write-back of the
// recalculated figures, the repairs of the registers' references and the
// corporate budget sums. Tables are named as stored; the column names are
// those of the accounting's tables. Every engine failure throws EngineError.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/backend.h"
#include "db/types.h"

namespace qv::db {

// --- transaction lines ---

// The columns the line queries read, in this order.
inline const std::vector<std::string> kLedgerLineColumns = {"_rid",      "AccNo",  "DeptNo",  "Dim1No",
                                                            "Dim2No",    "Dim3No", "Period",  "Date",
                                                            "VoucherNo", "Sum",    "Options", "CurrCode"};

// What makes a line count: its currency code (the low byte of CurrCode) is 0,
// 1 or `foreign_code`, its period 1..13, its date first_date..last_date with
// a day (the low byte) from 1 to the days of its month (the high byte, 1..13)
// in `month_days`, its account number not 0 and its amount within
// +-amount_limit; an empty field fails its check.
struct LineRules {
  std::int64_t foreign_code = 1;
  int first_date = 0;
  int last_date = 0;
  double amount_limit = 0.0;
  std::array<int, 13> month_days{};
};

// Every line's kLedgerLineColumns, in stored order.
std::unique_ptr<Statement> SelectLedgerLines(Backend& backend, const std::string& trans);

// Held over one read through a whole table: meanwhile the embedded engine's
// page cache is kept small, since a single pass gains nothing from keeping
// the pages it has read and would otherwise fill the cache to its full size
// (64 MB); the cache gets its size back at the end. Nothing changes on a
// server, whose cache is its own.
class WholeTablePass {
 public:
  explicit WholeTablePass(Backend& backend);
  ~WholeTablePass();
  WholeTablePass(const WholeTablePass&) = delete;
  WholeTablePass& operator=(const WholeTablePass&) = delete;

 private:
  Backend& backend_;
  std::string cache_size_;  // the size to put back; empty when nothing was changed
};
// The lines of an accepted currency that fail a check or carry one of `keys`
// (key column, value) in kLedgerLineColumns.
std::unique_ptr<Statement> SelectLinesToReport(Backend& backend, const std::string& trans, const LineRules& rules,
                                               const std::vector<std::pair<std::string, std::int64_t>>& keys);

// The rates of the dates: from each date on (ascending) the rate until the next.
using RateSegments = std::vector<std::pair<int, double>>;

// One statement summing the accepted lines in the engine. Its first row is
// (0, 0, highest period 1..13, count of every line, 0, 0, 0, 0, lines
// without their year stamp, lines of an accepted currency failing a check);
// then per level of `levels` (1-based positions in `key_columns`) and per
// key and period: (level, key, period, count, native debit, native credit,
// foreign debit, foreign credit, lines with the balance bit, 0). A line
// of currency 0 is converted at the rate of its date; with `foreign_code`
// above 1, a line of currency 1 has no foreign amount and one of
// foreign_code no native amount.
std::unique_ptr<Statement> SumLinesByKey(Backend& backend, const std::string& trans, const LineRules& rules,
                                         const RateSegments& rates, const std::vector<std::string>& key_columns,
                                         const std::vector<int>& levels);

// Stamps the two-digit year into the high byte of every line's CurrCode that lacks it.
void StampLineYears(Backend& backend, const std::string& trans, int year_of_century);
// Sets (`on`) or clears the balance-sheet bit of the accepted lines of an account that differ.
void SetLineBalanceBit(Backend& backend, const std::string& trans, const LineRules& rules, std::int64_t account,
                       bool on);

// --- write-back ---

struct FigureColumn {
  std::string name;
  FieldType type;
};

// Writes `count` rows by row id, many per statement; `row(i)` gives row i as
// its row id then one value per column. Two names have their own rule:
// "SortValue" keeps a stored value other than 0, and "InUse" is no column but
// sets (1) or clears the in-use bit of Options. `max_params` bounds the
// parameters of one statement. Returns the row ids found and written.
std::set<std::int64_t> WriteFigures(Backend& backend, const std::string& table,
                                    const std::vector<FigureColumn>& columns, std::size_t count,
                                    const std::function<std::vector<Value>(std::size_t)>& row, std::size_t max_params);

// --- register references ---

// Options := 0 on every member, and an empty GroupNo := 0.
void ResetMemberFlags(Backend& backend, const std::string& members);
// The used bit into the Options of every group that has a member.
void MarkUsedGroups(Backend& backend, const std::string& groups, const std::string& members, std::int64_t used_bit);
// Row ids of the members whose GroupNo names no group, in the order of `index`.
std::vector<std::int64_t> MembersWithoutGroup(Backend& backend, const std::string& members, const TableDef& def,
                                              const std::string& index, const std::string& groups);
// `bit` into the Options of the rows numbered `no`.
void SetOptionBit(Backend& backend, const std::string& table, std::int64_t no, std::int64_t bit);
// Each member whose group exists takes the group's BalanceAccount.
void CopyGroupBalanceAccounts(Backend& backend, const std::string& members, const std::string& groups);
// Deletes the rows whose Year is not `year`.
void DeleteOtherYears(Backend& backend, const std::string& table, std::int64_t year);

// --- corporate budget sums ---

// Empties the four sums of every corporate account.
void ClearCorporateSums(Backend& backend, const std::string& corporate);
// BudgetSum of each corporate account := the sum of `budget_column` over the
// accounts whose ExportCodeInt is its number.
void SumCorporateBudget(Backend& backend, const std::string& corporate, const std::string& accounts,
                        const std::string& budget_column);
// (_rid, No, ExportCodeInt) of the accounts whose positive ExportCodeInt
// names no corporate account, in the order of `index`.
std::vector<std::array<std::int64_t, 3>> AccountsWithUnknownCorporate(Backend& backend, const std::string& accounts,
                                                                      const TableDef& def, const std::string& index,
                                                                      const std::string& corporate);

}  // namespace qv::db
