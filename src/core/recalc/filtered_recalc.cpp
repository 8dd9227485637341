/*
 * Builds the memory tables behind a dimension-filtered report and fills the account copies with
 * filtered figures. FilteredRun::Run copies the accounts first, then the transaction lines,
 * because the per-period sums of filtered lines and the report-mode budget pass both look accounts
 * up in the copies. The sums gather in sums_ keyed by account number, and MakeCumulative then
 * writes them as running totals into the result accounts. RecalculateFilteredTransactions switches
 * the display currency to run.updated_currency for the run, fills corporate budget sums from the
 * copies, and restores the remembered currency.
 */
#include "recalc/filtered_recalc.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "base/error.h"
#include "db/queries.h"
#include "fmt/format.h"
#include "money/period_array.h"
#include "recalc/budget_pass.h"
#include "recalc/run_state.h"

namespace qv::recalc {
namespace {

// Bit of an account's Options. It is cleared on every copy and set again only for accounts that
// filtered lines or budget items reach.
constexpr std::int64_t kInUseBit = 128;
// Bit of a line's options: when set the sum counts positive, otherwise negated.
constexpr std::int64_t kDebitBit = 128;
// Lines with this bit are copied but left out of the period sums.
constexpr std::int64_t kBalanceBit = 32;
// The step text of the line loop changes every this many lines: a text per
// ten lines would cost more than the copy itself on a million lines.
constexpr long long kLinesPerStep = 1000;

// Emptied on copies of accounts whose Balance flag is false, so result accounts hold only what
// this run adds.
const char* const kResultFieldsEmptied[] = {"OpenBalance",  "ForOpenBalance",  "baMnthLedge",  "baForeignLedge",
                                            "baDebitLedge", "baForDebitLedge", "CalcedBudget", "CalcedForBudget"};

// The columns of a line copied into the report's memory table, in the order read.
const std::vector<std::string> kCopiedLineColumns{"_rid",   "No",     "VoucherNo", "AccNo",   "DeptNo",
                                                  "Dim1No", "Dim2No", "Dim3No",    "Date",    "Period",
                                                  "TextNo", "Sum",    "Options",   "CurrCode"};

long long CountOf(RunState& run, const std::string& component) {
  return db::CountRows(run.backend(), run.T(component));
}

// Per-period sums of the filtered lines of one result account, native and foreign.
struct FilteredSums {
  money::PeriodArray native{};
  money::PeriodArray foreign{};
  bool touched = false;
};

class FilteredRun {
 public:
  FilteredRun(RunState& run, const DimensionFilter& filter, ReportTables& tables)
      : run_(run), filter_(filter), accounts_(tables.accounts), lines_(tables.transactions) {}

  void Run() {
    const long long account_count = CountOf(run_, "tblAccount");
    const long long line_count = CountOf(run_, "tblTrans");
    // Each account is counted once while copying and once while making cumulative; each line is
    // counted once.
    run_.progress.Start("Recalculating filtered transactions", 2 * account_count + line_count);
    auto& trans = run_.acc.table("tblTrans");
    if (run_.acc.TakesPart(trans) && trans.active()) {
      trans.CancelRange();
      trans.SetFiltered(false);
      trans.Refresh();
    }
    CopyAccounts(account_count);
    CopyLines(line_count);
    MakeCumulative();
  }

 private:
  // Latches: once progress reports an abort, every later check is true without asking again.
  bool Aborted() { return aborted_ || (aborted_ = run_.progress.Aborted()); }

  void CopyAccounts(long long record_count) {
    accounts_.Clear();
    const db::TableDef& def = accounts_.def();
    std::vector<std::string> columns;
    for (const auto& field : def.fields) columns.push_back(field.name);
    const int balance = def.FieldIndex("Balance");
    const int options = def.FieldIndex("Options");
    long long copied = 0;
    auto st = db::SelectInIndexOrder(run_.backend(), run_.T("tblAccount"), run_.Def("tblAccount"), "idxNo", columns);
    while (!Aborted() && st->Step()) {
      if (copied % 10 == 0) run_.Step(fmt::format("Copying ({}) accounts to memory table", copied));
      db::Record& r = accounts_.Append();
      for (size_t i = 0; i < def.fields.size(); ++i)
        r.SetAt(static_cast<int>(i), st->Column(static_cast<int>(i), def.fields[i].type));
      if (!r.AsBool(def.fields[balance].name))
        for (const char* field : kResultFieldsEmptied) r.Clear(field);
      // In-use bit dropped so that only accounts touched by this run regain it.
      r.SetAt(options, r.AsInt("Options") & ~kInUseBit);
      ++copied;
      ++run_.done;
    }
    if (copied != record_count)
      run_.errors.AddErrorLine(
          fmt::format("Mismatch between cache and real (read) accounts table \nRecordCount = {} and cache: {}",
                      record_count, copied));
  }

  void CopyLines(long long record_count) {
    lines_.Clear();
    const auto& rates = run_.acc.display_currency().rate_list();
    // One rate per date in kFirstLineDate..kLastLineDate, computed once so each line costs only an
    // array lookup.
    std::array<double, kLastLineDate - kFirstLineDate + 1> rate{};
    for (int w = kFirstLineDate; w <= kLastLineDate; ++w)
      rate[w - kFirstLineDate] = accounting::RateFromList(rates, static_cast<std::uint16_t>(w));
    // Lines whose currency code low byte is 0, 1 or this value are kept; with updated_currency 2
    // that is codes 0, 1 and 3.
    const std::int64_t foreign_code = run_.updated_currency + 1;

    long long read = 0;
    long long copied = 0;
    lines_.Reserve(static_cast<std::size_t>(record_count));
    auto st = db::SelectAll(run_.backend(), run_.T("tblTrans"), kCopiedLineColumns);
    while (!Aborted() && st->Step()) {
      ++read;
      ++run_.done;
      ReportLine l;
      l.curr_code = static_cast<std::uint16_t>(IntAt(*st, 13));
      // Only the low byte chooses the currency; curr_code keeps the whole stored value.
      const std::int64_t code = l.curr_code & 0xFF;
      if (code != 0 && code != 1 && code != foreign_code) continue;
      bool present = false;
      l.rid = IntAt(*st, 0);
      l.no = static_cast<std::uint32_t>(IntAt(*st, 1));
      l.voucher_no = static_cast<std::uint16_t>(IntAt(*st, 2));
      l.acc_no = static_cast<std::int32_t>(IntAt(*st, 3, &present));
      // Bit 0 of present marks an account number. Bit k+1 marks filter field k, for example value
      // 2 for the first.
      l.present = present ? 1 : 0;
      for (int k = 0; k < kFilterLists; ++k) {
        l.dim[k] = static_cast<std::int32_t>(IntAt(*st, 4 + k, &present));
        if (present) l.present |= static_cast<std::uint8_t>(2 << k);
      }
      l.date = static_cast<std::uint16_t>(IntAt(*st, 8));
      l.period = static_cast<std::uint8_t>(IntAt(*st, 9));
      l.text_no = static_cast<std::uint32_t>(IntAt(*st, 10));
      l.sum = FloatAt(*st, 11);
      l.options = static_cast<std::uint8_t>(IntAt(*st, 12));
      if (copied % kLinesPerStep == 0) run_.Step(fmt::format("Copying ({}) transactions to memory table", copied));
      // Every line of a kept currency is appended, including the lines the checks below leave out
      // of the sums.
      lines_.Append(l);
      ++copied;
      // Period must be 1..kPeriods because it indexes the arrays as period - 1.
      if ((l.options & kBalanceBit) || l.period < 1 || l.period > money::kPeriods || !(l.present & 1)) continue;
      if (!filter_.Accepts(l.Dims())) continue;
      double amount = (l.options & kDebitBit) ? l.sum : -l.sum;
      double foreign = 0.0;
      // A native line (code 0) gets a foreign amount at its date's rate, 0 outside the date range.
      // A foreign-currency line moves its amount to foreign and leaves native 0. Code 1 stays
      // native only.
      if (code == 0)
        foreign = (l.date >= kFirstLineDate && l.date <= kLastLineDate) ? amount * rate[l.date - kFirstLineDate] : 0.0;
      else if (code == foreign_code) std::swap(amount, foreign);
      AddToAccount(l.acc_no, static_cast<int>(l.period), amount, foreign);
    }
    st.reset();
    // The account/period index is selected only after all lines are appended, before the budget
    // pass.
    lines_.SelectIndex(TransReportTable::Index::kAccNoPer);
    BudgetPass();
    // read counts every stepped line, skipped currencies included, so it can match the table's row
    // count.
    if (read != record_count)
      run_.errors.AddErrorLine(fmt::format(
          "Mismatch between cache and real transaction table\nActual table record count: {} and read from cache: {}",
          record_count, read));
  }

  void AddToAccount(std::int64_t acc_no, int period, double amount, double foreign) {
    auto it = sums_.find(acc_no);
    if (it == sums_.end()) {
      // An account that is not in the memory table is passed over.
      if (!accounts_.Find(acc_no)) return;
      it = sums_.emplace(acc_no, FilteredSums{}).first;
    }
    it->second.native[period - 1] += amount;
    it->second.foreign[period - 1] += foreign;
    it->second.touched = true;
  }

  // Report mode of the budget pass: the accepted items go into the account copies.
  class BudgetTarget : public ReportBudgetTarget {
   public:
    BudgetTarget(FilteredRun& owner) : owner_(owner) {}
    bool Accepts(const std::array<std::optional<std::int64_t>, 4>& dims) const override {
      return owner_.filter_.Accepts(dims);
    }
    // Adds only the current budget column, clamped to 1..kBudgetColumns: current_budget 0 uses the
    // first column and 9 the last. The foreign figure uses the run's single rate.
    void Add(std::int64_t acc_no, const std::array<double, kBudgetColumns>& bud, double rate) override {
      db::Record* r = owner_.accounts_.Find(acc_no);
      if (!r) {
        // The account is named by the level name and the absolute value of its number.
        owner_.run_.errors.AddErrorLine(fmt::format("{} number {} not found!!!", owner_.run_.LevelName(1),
                                                    std::llabs(static_cast<long long>(acc_no))));
        return;
      }
      const int column = std::clamp(owner_.run_.acc.state.current_budget, 1, kBudgetColumns) - 1;
      r->Set("BudCount", r->AsInt("BudCount") + 1);
      r->Set("CalcedBudget", r->AsFloat("CalcedBudget") + bud[column]);
      r->Set("CalcedForBudget", r->AsFloat("CalcedForBudget") + bud[column] * rate);
      r->Set("Options", r->AsInt("Options") | kInUseBit);
    }

   private:
    FilteredRun& owner_;
  };

  void BudgetPass() {
    BudgetTarget target(*this);
    // Besides feeding the target, the pass deletes duplicate, account-less and all-zero items from
    // the stored budget table.
    CalculateBudget(run_, &target);
  }

  // Walks the copies in table order. A touched account gets the in-use bit even when it is a
  // balance account.
  void MakeCumulative() {
    long long count = 0;
    for (db::Record& r : accounts_.records()) {
      if (Aborted()) break;
      if (count % 10 == 0) run_.Step(fmt::format("Calculating ({}) accounts' balances", count));
      ++count;
      ++run_.done;
      const auto it = sums_.find(r.AsInt("No"));
      if (it == sums_.end()) continue;
      FilteredSums& s = it->second;
      if (s.touched) r.Set("Options", r.AsInt("Options") | kInUseBit);
      if (r.AsBool("Balance")) {
        // Balance-sheet accounts keep the stored figures of the last full recalculation.
        sums_.erase(it);
        continue;
      }
      // Running totals: native sums 5, -2, 0 for periods 1..3 become 5, 3, 3.
      for (int p = 1; p < money::kPeriods; ++p) {
        s.native[p] += s.native[p - 1];
        s.foreign[p] += s.foreign[p - 1];
      }
      money::WritePeriodArray(r, "baMnthLedge", s.native);
      money::WritePeriodArray(r, "baForeignLedge", s.foreign);
      // A second record with the same number gets nothing: the first one wins.
      sums_.erase(it);
    }
  }

  RunState& run_;
  const DimensionFilter& filter_;
  AccReportTable& accounts_;
  TransReportTable& lines_;
  std::unordered_map<std::int64_t, FilteredSums> sums_;
  bool aborted_ = false;
};

// Corporate sums from the account copies: the memory table stands in for the account table.
void SumCorporateFromCopies(RunState& run, AccReportTable& accounts, bool foreign) {
  // Budget totals per alternative number; accounts with none (0 or less) add nothing.
  std::unordered_map<std::int64_t, double> sums;
  for (const db::Record& r : accounts.records())
    if (r.AsInt("ExportCodeInt") > 0)
      sums[r.AsInt("ExportCodeInt")] += r.AsFloat(foreign ? "CalcedForBudget" : "CalcedBudget");
  auto& corporate = run.acc.table("tblCorporate");
  db::Table cursor(run.db, corporate.name(), corporate.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  // With no corporate accounts nothing is cleared and no alternative number is checked.
  if (cursor.IsEmpty()) return;
  std::unordered_map<std::int64_t, bool> known;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    const std::int64_t no = cursor.record().AsInt("No");
    known[no] = true;
    cursor.Edit();
    // All four sums are cleared on every corporate account; only BudgetSum is refilled here.
    for (const char* field : {"BudgetSum", "LastYearBudgetSum", "AccountsSum", "LastYearAccountsSum"})
      cursor.Clear(field);
    if (const auto it = sums.find(no); it != sums.end()) cursor.Set("BudgetSum", it->second);
    cursor.Post();
  }
  // The unknown alternative number is cleared only in the memory copy, with a message naming both
  // numbers.
  for (db::Record& r : accounts.records()) {
    const std::int64_t alt = r.AsInt("ExportCodeInt");
    if (alt <= 0 || known.count(alt)) continue;
    r.Clear("ExportCodeInt");
    run.acc.messages().Information(fmt::format(
        "Alternative number: {}\n not found in corporate table!\nIt will now be deleted.\n(Real account number: {}",
        alt, r.AsInt("No")));
  }
}

}  // namespace

// Returns false when an engine error other than a lost connection stops the run. A lost connection
// ends the progress and is thrown on.
bool RecalculateFilteredTransactions(accounting::Accounting& acc, const DimensionFilter& filter, ReportTables& tables,
                                     ErrorList& errors) {
  CountingErrors counted(errors);
  RunState run(acc, counted);
  const int remembered = acc.display_currency().DisplayCurrency();
  bool complete = true;
  try {
    // The run computes foreign figures in updated_currency; the remembered currency is set back
    // after success or handled failure.
    acc.display_currency().SetDisplayCurrency(run.updated_currency, false);
    FilteredRun(run, filter, tables).Run();
    // Whether the display currency before the run was non-zero chooses the foreign or the native
    // budget sums.
    SumCorporateFromCopies(run, tables.accounts, remembered != 0);
  } catch (const EngineError& e) {
    if (e.code() == engine_code::kConnectionLost) {
      acc.progress().Finish();
      throw;
    }
    errors.AddErrorLine(std::string("Transaction filtering stopped: ") + e.what());
    complete = false;
  }
  acc.progress().Finish();
  acc.display_currency().SetDisplayCurrency(remembered, false);
  return complete;
}

}  // namespace qv::recalc
