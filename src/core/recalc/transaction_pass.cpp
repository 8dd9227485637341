#include "recalc/transaction_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "db/ledger_queries.h"
#include "db/queries.h"
#include "fmt/format.h"
#include "money/rounding.h"

namespace qv::recalc {
namespace {

// Figures at or beyond this size are no amounts: 15 digits is what a double holds exactly.
constexpr double kAmountLimit = 1e15;
constexpr std::int64_t kDebitBit = 128;
constexpr std::int64_t kBalanceBit = 32;
// The step text changes every this many lines: often enough to show life,
// rarely enough to cost nothing on a million lines.
constexpr long long kLinesPerStep = 1000;
// Keys named in one statement of the offending-line query.
constexpr std::size_t kKeysPerQuery = 500;

constexpr int kRidColumn = 0, kVoucherColumn = 8;

struct Line {
  std::array<std::int64_t, kCacheLevels> key{};
  std::array<bool, kCacheLevels> has_key{};
  std::int64_t period = 0, date = 0;
  double sum = 0.0;
  std::int64_t options = 0, curr_code = 0;
  // The row the line was read from, still current while the line is
  // processed: its row id and voucher number are read only for a message.
  db::Statement* row = nullptr;
  std::int64_t Rid() const { return IntAt(*row, kRidColumn); }
  std::int64_t Voucher() const { return IntAt(*row, kVoucherColumn); }
};

// A row of db::kLedgerLineColumns.
Line ReadLine(db::Statement& st) {
  Line l;
  // An empty account fails as 0 does, so only the dimensions ask for nulls.
  l.key[0] = st.IntColumn(1);
  l.has_key[0] = true;
  st.IntColumns(2, kCacheLevels - 1, &l.key[1], &l.has_key[1]);
  std::int64_t period_date[2], options_code[2];
  st.IntColumns(6, 2, period_date);
  st.IntColumns(10, 2, options_code);
  l.period = period_date[0];
  l.date = period_date[1];
  l.sum = st.FloatColumn(9);
  l.options = options_code[0];
  l.curr_code = options_code[1];
  l.row = &st;
  return l;
}

enum class Kind { kSkip, kNormal, kNativeOnly, kForeignOnly };

struct PendingError {
  std::int64_t period, voucher, rid;
  std::string text;
};

class LinePass {
 public:
  explicit LinePass(RunState& run) : run_(run), foreign_code_(run.updated_currency + 1) {
    const auto& list = run.acc.display_currency().rate_list();
    for (int w = kFirstLineDate; w <= kLastLineDate; ++w)
      rate_[w - kFirstLineDate] = accounting::RateFromList(list, static_cast<std::uint16_t>(w));
    for (int m = 1; m <= 13; ++m) month_days_[m - 1] = money::DaysInPeriod(run.acc.state.year, m);
  }

  Kind KindOf(std::int64_t curr_code) const {
    const int code = static_cast<int>(curr_code & 0xFF);
    if (code == 0) return Kind::kNormal;
    if (code == 1) return Kind::kNativeOnly;
    if (code == foreign_code_) return Kind::kForeignOnly;
    return Kind::kSkip;
  }

  // One line of the pass; with `accumulate` false only its
  // messages are produced (its sums came from the engine).
  void Process(const Line& l, bool accumulate) {
    const Kind kind = KindOf(l.curr_code);
    if (kind == Kind::kSkip) return;
    // The voucher's number is spelt out only for a message.
    const auto voucher_text = [&l] { return std::to_string(l.Voucher()); };
    bool bad = false;
    if (l.period < 1 || l.period > money::kPeriods) {
      Fail(l, "Error in period!!!  (Voucher no: " + voucher_text() + ")");
      bad = true;
    }
    if (!ValidDate(l.date)) {
      Fail(l, "Error in date!!!  (Voucher no: " + voucher_text() + ")");
      bad = true;
    }
    if (!l.has_key[0] || l.key[0] == 0) {
      Fail(l, "Account number is ZERO in a transaction\nin voucher no: " + voucher_text() + "!");
      bad = true;
    }
    if (!std::isfinite(l.sum) || std::fabs(l.sum) >= kAmountLimit) {
      Fail(l, fmt::format("Error in amount {}!!!  (Voucher no: {})", l.sum, l.Voucher()));
      bad = true;
    }
    if (bad) return;
    double amount = (l.options & kDebitBit) ? l.sum : -l.sum;
    double foreign = 0.0;
    if (kind == Kind::kNormal) foreign = amount * rate_[l.date - kFirstLineDate];
    else if (kind == Kind::kForeignOnly) std::swap(amount, foreign);
    const int period = static_cast<int>(l.period);
    for (int c = 1; c <= kCacheLevels; ++c) {
      if (!run_.InUse(c) || run_.cache(c).empty() || !l.has_key[c - 1]) continue;
      const std::int64_t key = l.key[c - 1];
      LedgerEntry* entry = run_.cache(c).Find(key);
      if (!entry) {
        Fail(l, NotFoundText(c, key) + voucher_text() + ")");
        continue;
      }
      if (accumulate) entry->AddMovement(period, amount, foreign);
      if (c != 1) continue;
      if (entry->no < 0) {
        if (entry->group_no <= 0) {
          Fail(l, fmt::format("Ledger account # *{}\nhas not been assigned to an account group!",
                              std::llabs(static_cast<long long>(entry->no))));
        } else if (entry->balance_account != 0) {
          LedgerEntry* collective = run_.cache(1).Find(entry->balance_account);
          if (!collective)
            Fail(l, fmt::format("Account #{} not found!!!  (Voucher no: {})", entry->balance_account, l.Voucher()));
          else if (accumulate) collective->AddMovement(period, amount, foreign);
        }
      }
      if (accumulate && ((l.options & kBalanceBit) != 0) != entry->balance) bit_fixes_[key] = entry->balance;
    }
  }

  // "<label> number <key> not found!!!  (Voucher no: "
  std::string NotFoundText(int c, std::int64_t key) {
    std::string label, key_text;
    if (c == 1) {
      label = key > 0 ? "Account" : run_.LevelName(1);
      key_text = accounting::AccountNumberText(key);
    } else {
      label = run_.LevelName(DimLevelOfCache(c));
      key_text = run_.acc.codes().NumberToKeyText(DimLevelOfCache(c), key);
    }
    return label + " number " + key_text + " not found!!!  (Voucher no: ";
  }

  // The messages in the order of the lines' period and voucher number.
  void EmitErrors() {
    std::stable_sort(errors_.begin(), errors_.end(), [](const PendingError& a, const PendingError& b) {
      return std::tie(a.period, a.voucher, a.rid) < std::tie(b.period, b.voucher, b.rid);
    });
    for (const auto& e : errors_) run_.errors.AddErrorLine(e.text);
    errors_.clear();
  }

  std::map<std::int64_t, bool>& bit_fixes() { return bit_fixes_; }
  int foreign_code() const { return foreign_code_; }
  db::LineRules rules() const { return {foreign_code_, kFirstLineDate, kLastLineDate, kAmountLimit, month_days_}; }
  const std::array<double, kLastLineDate - kFirstLineDate + 1>& rates() const { return rate_; }

 private:
  // A day of its month: 1..days of the month, 1..30 in the closing period.
  bool ValidDate(std::int64_t date) const {
    if (date < kFirstLineDate || date > kLastLineDate) return false;
    const auto day = static_cast<int>(date % 256);
    return day >= 1 && day <= month_days_[static_cast<std::size_t>(date / 256) - 1];
  }
  void Fail(const Line& l, std::string text) { errors_.push_back({l.period, l.Voucher(), l.Rid(), std::move(text)}); }

  RunState& run_;
  int foreign_code_;
  std::array<double, kLastLineDate - kFirstLineDate + 1> rate_{};
  std::array<int, 13> month_days_{};
  std::vector<PendingError> errors_;
  std::map<std::int64_t, bool> bit_fixes_;  // account number -> wanted balance-sheet bit
};

void StampYears(RunState& run) { db::StampLineYears(run.backend(), run.T("tblTrans"), run.acc.state.year % 100); }

// Lines summed under the account that carry the wrong balance-sheet bit get the entry's.
void FixBalanceBits(RunState& run, LinePass& pass) {
  for (const auto& [account, wanted] : pass.bit_fixes())
    db::SetLineBalanceBit(run.backend(), run.T("tblTrans"), pass.rules(), account, wanted);
}

std::string StepText(long long count) { return fmt::format("Calculating month's balances ({}) records", count); }

// Whether a stored currency code still lacks its year stamp (a null reads as 0).
bool Unstamped(std::int64_t curr_code) { return curr_code < 255; }

// Returns whether any line lacks its year stamp.
bool Stream(RunState& run, LinePass& pass, long long count) {
  const db::WholeTablePass whole_table(run.backend());
  auto st = db::SelectLedgerLines(run.backend(), run.T("tblTrans"));
  long long n = 0;
  bool unstamped = false;
  while (st->Step()) {
    if (n++ % kLinesPerStep == 0) run.Step(StepText(count));
    const Line l = ReadLine(*st);
    unstamped = unstamped || Unstamped(l.curr_code);
    if (l.period >= 1 && l.period <= money::kPeriods && l.period > run.last_month)
      run.last_month = static_cast<int>(l.period);
    pass.Process(l, true);
  }
  return unstamped;
}

// --- the engine's sums ---

// The rate of each accepted date, in segments where it stays the same.
db::RateSegments RatesOfDates(const LinePass& pass) {
  db::RateSegments segments;
  for (int w = kFirstLineDate; w <= kLastLineDate; ++w) {
    const double r = pass.rates()[w - kFirstLineDate];
    if (segments.empty() || segments.back().second != r) segments.emplace_back(w, r);
  }
  return segments;
}

struct Offending {
  std::array<std::set<std::int64_t>, kCacheLevels> keys;
  bool unstamped = false;  // some line lacks its year stamp
  bool failing = false;    // some line fails a check
  long long lines = 0;     // every line of the table
  bool any() const {
    return failing || std::any_of(keys.begin(), keys.end(), [](const auto& s) { return !s.empty(); });
  }
};

void AddSums(LedgerEntry& e, int period, db::Statement& st) {
  const int k = period - 1;
  e.trans_count += static_cast<std::int32_t>(IntAt(st, 3));
  e.native.debit[k] += FloatAt(st, 4);
  e.native.credit[k] += FloatAt(st, 5);
  e.foreign.debit[k] += FloatAt(st, 6);
  e.foreign.credit[k] += FloatAt(st, 7);
}

// One statement: the highest period and, per level in use, the sums of the
// accepted lines per key and period.
Offending ServerSums(RunState& run, LinePass& pass) {
  std::vector<std::string> key_columns;
  std::vector<int> levels;
  for (int c = 1; c <= kCacheLevels; ++c) {
    key_columns.emplace_back(KeyFieldOfCache(c));
    if (run.InUse(c) && !run.cache(c).empty()) levels.push_back(c);
  }
  Offending off;
  auto st = db::SumLinesByKey(run.backend(), run.T("tblTrans"), pass.rules(), RatesOfDates(pass), key_columns, levels);
  while (st->Step()) {
    const int c = static_cast<int>(IntAt(*st, 0));
    const std::int64_t key = IntAt(*st, 1);
    const int period = static_cast<int>(IntAt(*st, 2));
    if (c == 0) {
      run.last_month = std::max(run.last_month, period);
      off.lines = IntAt(*st, 3);
      off.unstamped = IntAt(*st, 8) > 0;
      off.failing = IntAt(*st, 9) > 0;
      run.Step(StepText(off.lines));
      continue;
    }
    LedgerEntry* entry = run.cache(c).Find(key);
    if (!entry) {
      off.keys[c - 1].insert(key);
      continue;
    }
    AddSums(*entry, period, *st);
    if (c != 1) continue;
    if (entry->no < 0) {
      LedgerEntry* collective = nullptr;
      if (entry->group_no > 0 && entry->balance_account != 0) collective = run.cache(1).Find(entry->balance_account);
      if (collective) AddSums(*collective, period, *st);
      else if (entry->group_no <= 0 || entry->balance_account != 0) off.keys[0].insert(key);
    }
    const std::int64_t count = IntAt(*st, 3), with_bit = IntAt(*st, 8);
    if (entry->balance ? with_bit < count : with_bit > 0) pass.bit_fixes()[key] = entry->balance;
  }
  return off;
}

// The lines that need a message: those failing a check, and those naming an
// offending key. They are read back to produce exactly the per-line messages.
void OffendingLines(RunState& run, LinePass& pass, const Offending& off) {
  std::vector<std::pair<int, std::int64_t>> keys;
  for (int c = 1; c <= kCacheLevels; ++c)
    for (const auto k : off.keys[c - 1]) keys.emplace_back(c, k);
  std::set<std::int64_t> seen;
  size_t next = 0;
  do {
    std::vector<std::pair<std::string, std::int64_t>> batch;
    for (size_t i = 0; i < kKeysPerQuery && next < keys.size(); ++i, ++next)
      batch.emplace_back(KeyFieldOfCache(keys[next].first), keys[next].second);
    auto st = db::SelectLinesToReport(run.backend(), run.T("tblTrans"), pass.rules(), batch);
    while (st->Step()) {
      const Line l = ReadLine(*st);
      if (seen.insert(l.Rid()).second) pass.Process(l, false);
    }
  } while (next < keys.size());
}

}  // namespace

void RunTransactionPass(RunState& run, LineStrategy strategy) {
  if (strategy == LineStrategy::kAuto)
    strategy = run.db.IsNetwork() ? LineStrategy::kServerSums : LineStrategy::kStream;
  LinePass pass(run);
  run.last_month = 1;
  // The stamp changes only the year byte of the code, which the pass does not
  // read, so it can follow the pass and be left out when every line has it:
  // the update would otherwise cost a second scan of every line.
  bool unstamped = false;
  long long count = 0;
  if (strategy == LineStrategy::kStream) {
    count = db::CountRows(run.backend(), run.T("tblTrans"));
    run.Step(StepText(count));
    unstamped = Stream(run, pass, count);
  } else {
    // The engine's sums count the lines too; the step is shown once they do.
    const Offending off = ServerSums(run, pass);
    count = off.lines;
    unstamped = off.unstamped;
    if (off.any()) OffendingLines(run, pass, off);
  }
  if (unstamped) StampYears(run);
  pass.EmitErrors();
  FixBalanceBits(run, pass);
  run.done += count;
  run.Step(StepText(count));
}

}  // namespace qv::recalc
