#pragma once
// What the passes of one recalculation share: the open accounting, the
// caches, the error list and progress, and the readers of the engine's
// result columns. Internal to the recalculation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/messages.h"
#include "db/backend.h"
#include "db/types.h"
#include "recalc/ledger_cache.h"

namespace qv::recalc {

// The dates a line may carry in the month * 256 + day encoding: 1 January to
// the 30th day of the closing period (the day is not checked against the
// month). A closing entry dated in period 13 is as valid as one of December;
// it is converted at the rate in force at the end of the year.
constexpr int kFirstLineDate = 257;
constexpr int kLastLineDate = 13 * 256 + 30;

// Counts the lines it passes on: any line makes the run fail.
class CountingErrors : public ErrorList {
 public:
  explicit CountingErrors(ErrorList& target) : target_(target) {}
  void AddErrorLine(const std::string& text) override {
    ++count_;
    target_.AddErrorLine(text);
  }
  long long count() const { return count_; }

 private:
  ErrorList& target_;
  long long count_ = 0;
};

// Column readers: null reads as 0 and `present` tells whether it was null.
std::int64_t IntAt(db::Statement& st, int column, bool* present = nullptr);
double FloatAt(db::Statement& st, int column);

struct RunState {
  RunState(accounting::Accounting& a, CountingErrors& e);

  accounting::Accounting& acc;
  db::Database& db;
  CountingErrors& errors;
  Progress& progress;
  long long done = 0;  // overall gauge
  int prog_lang = 0;
  int updated_currency = 0;
  int dim_level_count = 2;
  std::array<LedgerCache, kCacheLevels> caches;
  int last_month = 1;

  LedgerCache& cache(int c) { return caches[c - 1]; }
  bool InUse(int c) const { return CacheLevelInUse(c, dim_level_count); }
  db::Backend& backend() { return db.backend(); }
  // The stored table of a component of the open accounting.
  const std::string& T(const std::string& component) { return acc.table(component).name(); }
  const db::TableDef& Def(const std::string& component) { return acc.table(component).def(); }
  void Step(const std::string& text) { progress.Step(done, text); }
  // Caption of a dimension level (0..5) in the program language.
  std::string LevelName(int level);
};

}  // namespace qv::recalc
