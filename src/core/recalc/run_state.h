#pragma once
// What the passes of one recalculation share: the open accounting, the
// caches, the error list and progress, and small helpers for the set-based
// statements the passes run on the engine. Internal to the recalculation.
#include <array>
#include <cstdint>
#include <memory>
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

// A statement under construction: SQL text with placeholders and the values
// they take, in order.
class Sql {
 public:
  explicit Sql(db::Backend& backend) : backend_(backend) {}
  // Placeholder for the next parameter, which takes `value`.
  std::string P(db::Value value);
  // `value` as a parameter converted to the field type (the engines infer
  // nothing for a parameter that stands alone in an expression).
  std::string Typed(db::Value value, db::FieldType type);
  Sql& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  const std::string& text() const { return text_; }
  // Prepared and bound, ready to Step.
  std::unique_ptr<db::Statement> Prepare() const;
  // Runs to completion; returns the rows it produced.
  long long Exec() const;

 private:
  db::Backend& backend_;
  std::string text_;
  std::vector<db::Value> params_;
};

// Quoted column or table name.
std::string Q(const std::string& name);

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
  Sql NewSql() { return Sql(db.backend()); }
  // The quoted stored table of a component of the open accounting.
  std::string T(const std::string& component);
  // ORDER BY terms that read the component's stored table in `index` order.
  std::string OrderOf(const std::string& component, const std::string& index);
  void Step(const std::string& text) { progress.Step(done, text); }
  // Caption of a dimension level (0..5) in the program language.
  std::string LevelName(int level);
};

}  // namespace qv::recalc
