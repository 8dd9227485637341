#pragma once
// The ledger caches of a recalculation: one per cache level, each holding an
// entry per account, debtor/creditor, department or dimension record in the
// order the records were read. The transaction and budget passes add into the
// entries; the write-back turns them into the records' figures.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "money/period_array.h"

namespace qv::recalc {

// Cache levels 1..5: accounts with debtors/creditors, department, Dim1..Dim3.
inline constexpr int kCacheLevels = 5;
inline constexpr int kBudgetColumns = 4;

// True when cache level `c` (1..5) takes part with this dimension level count.
inline constexpr bool CacheLevelInUse(int c, int dim_level_count) { return c == 1 || dim_level_count >= c + 1; }
// Dimension level whose captions and key texts a cache level uses: 2..5 for
// levels 2..5; level 1 holds accounts (0) and debtors/creditors (1).
inline constexpr int DimLevelOfCache(int c) { return c; }
// Transaction and budget field that keys cache level `c`.
const char* KeyFieldOfCache(int c);
// Components read into cache level `c`, in reading order.
std::vector<std::string> ComponentsOfCache(int c);

struct LedgerEntry {
  std::int32_t no = 0;
  std::int32_t group_no = 0;
  bool balance = false;  // balance-sheet record
  std::int32_t balance_account = 0;
  std::int32_t trans_count = 0;
  std::uint16_t bud_count = 0;
  double open_balance = 0.0;
  double for_open_balance = 0.0;
  money::PeriodSums native;
  money::PeriodSums foreign;
  std::array<double, kBudgetColumns> column_budget{};
  std::array<double, kBudgetColumns> for_column_budget{};
  // Where the entry came from: the component and the record's row id, so the
  // write-back goes to this very record and never to another.
  std::int16_t source = 0;  // index into ComponentsOfCache
  std::int64_t rid = 0;

  // One transaction line (or the sums of several) of a period 1..13.
  void AddMovement(int period, double native_amount, double foreign_amount) {
    ++trans_count;
    AddSums(period, native_amount, foreign_amount);
  }
  void AddSums(int period, double native_amount, double foreign_amount) {
    const int k = period - 1;
    if (native_amount > 0) native.debit[k] += native_amount;
    else native.credit[k] -= native_amount;
    if (foreign_amount > 0) foreign.debit[k] += foreign_amount;
    else foreign.credit[k] -= foreign_amount;
  }
};

class LedgerCache {
 public:
  void Append(const LedgerEntry& entry);
  // The first entry appended with this number; nullptr when none.
  LedgerEntry* Find(std::int64_t no);
  bool empty() const { return entries_.empty(); }
  std::vector<LedgerEntry>& entries() { return entries_; }
  const std::vector<LedgerEntry>& entries() const { return entries_; }

 private:
  std::vector<LedgerEntry> entries_;
  std::unordered_map<std::int64_t, std::size_t> first_of_;
  // Numbers spanning a modest range are also found by position, without
  // hashing: the line pass looks up several keys for each of a million lines.
  void BuildDense();
  bool dense_built_ = false;
  std::int64_t dense_low_ = 0;
  std::vector<std::uint32_t> dense_;  // number - dense_low_ -> entry index + 1; 0 for none
};

}  // namespace qv::recalc
