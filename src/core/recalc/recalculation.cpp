/*
 * Recalculates every ledger balance from the stored records inside one database transaction. Run
 * validates references, reads each cache level in use through CacheReader, and lets the
 * transaction and budget passes add into the caches. WriteBack then writes each level by row id
 * through LevelWriter, stores the month lock when one is asked for, and either commits or rolls
 * back. After that the corporate budgets are summed, detached tables get their filters back, and
 * Finish restores the display currency and saves the state, whether the run returned or threw. A
 * run succeeds only when it added no error line.
 */
#include "recalc/recalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/opening.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "catalogue/catalogue.h"
#include "db/ledger_queries.h"
#include "db/queries.h"
#include "db/table.h"
#include "fmt/format.h"
#include "money/rounding.h"
#include "recalc/budget_pass.h"
#include "recalc/reference_validation.h"
#include "recalc/run_state.h"

namespace qv::recalc {
namespace {

// Accounts with positive numbers and this Options bit start with a zero opening balance, and the
// debtors/creditors mapped to them by BalanceAccount add theirs. tblAccount is read before
// tblDebCrd, so the reset always happens before the additions.
constexpr std::int64_t kCollectiveBit = 64;

// The tables the user interface may be showing filtered: unfiltered during the run.
const char* const kDetached[] = {"tblTrans",     "tblTransTxt", "tblAccount", "tblAccGrp", "tblDebCrd",
                                 "tblDebCrdGrp", "tblDept",     "tblDim1",    "tblDim2",   "tblDim3"};

// Row count of a component's table in this run, used for the progress total.
long long CountOf(RunState& run, const std::string& component) {
  return db::CountRows(run.backend(), run.T(component));
}

// Falls back to the component name itself when the catalogue has no entry for it.
std::string DisplayName(const std::string& component) {
  const auto* entry = catalogue::ByComponent(component);
  return entry ? entry->display_name : component;
}

// Opening balances keep one decimal more than the native currency has.
double RoundOpening(double x, int native_decimals) {
  // Zero and whole numbers are returned as they are. Example: with 2 native decimals, 12.3456 is
  // rounded to 3 decimals and becomes 12.346.
  if (x == 0.0 || x == std::trunc(x)) return x;
  return money::RoundTo(x, native_decimals + 1);
}

class CacheReader {
 public:
  // Loads the Balance flag of every account group once, together with the display currency's rate
  // at the first of January, which turns each opening balance into the foreign one.
  explicit CacheReader(RunState& run) : run_(run) {
    auto st =
        db::SelectInIndexOrder(run.backend(), run.T("tblAccGrp"), run.Def("tblAccGrp"), "idxNo", {"No", "Balance"});
    while (st->Step()) group_balance_.emplace(IntAt(*st, 0), IntAt(*st, 1) != 0);
    jan_rate_ = run.acc.display_currency().RateAt(accounting::kFirstOfJanuaryWord);
    native_decimals_ = run.acc.profile().CurrencyDecimals(0);
  }

  void Read(int c) {
    // Components are read in ComponentsOfCache order and tagged with their index; WriteLevel uses
    // that tag to send each entry back to its own table.
    const auto components = ComponentsOfCache(c);
    for (size_t s = 0; s < components.size(); ++s) ReadTable(c, static_cast<std::int16_t>(s), components[s]);
  }

 private:
  void ReadTable(int c, std::int16_t source, const std::string& component) {
    const bool debcred = component == "tblDebCrd";
    const bool has_group = run_.acc.table(component).HasField("GroupNo");
    // The select always has six columns. A table without GroupNo or BalanceAccount repeats No in
    // that place, and has_group or debcred decide whether the value is used.
    const std::vector<std::string> columns{"_rid",        "No",      has_group ? "GroupNo" : "No",
                                           "OpenBalance", "Options", debcred ? "BalanceAccount" : "No"};
    struct Row {
      std::int64_t rid, no, group_no, options, balance_account;
      bool has_group_no;
      double open_balance;
    };
    std::vector<Row> rows;
    auto st = db::SelectInIndexOrder(run_.backend(), run_.T(component), run_.Def(component), "idxNo", columns);
    while (st->Step()) {
      Row r{};
      r.rid = IntAt(*st, 0);
      r.no = IntAt(*st, 1);
      r.group_no = IntAt(*st, 2, &r.has_group_no);
      r.open_balance = FloatAt(*st, 3);
      r.options = IntAt(*st, 4);
      r.balance_account = IntAt(*st, 5);
      rows.push_back(r);
    }
    // All rows are fetched and the statement is released before the entries are built, so no
    // statement is still open when GroupName opens its own cursor.
    st.reset();
    const std::string step =
        fmt::format("Reading {} table ({}) records", DisplayName(component), static_cast<long long>(rows.size()));
    LedgerCache& cache = run_.cache(c);
    for (size_t i = 0; i < rows.size(); ++i) {
      // Progress is reported on every tenth record, while the done counter grows with each record.
      if (i % 10 == 0) run_.Step(step);
      ++run_.done;
      const Row& r = rows[i];
      LedgerEntry e;
      e.source = source;
      e.rid = r.rid;
      e.no = static_cast<std::int32_t>(r.no);
      e.open_balance = RoundOpening(r.open_balance, native_decimals_);
      // Such an opening balance is listed as an error line and counts as zero from then on.
      if (!std::isfinite(e.open_balance) || std::fabs(e.open_balance) >= 1e15) {
        // Summed, such a figure would turn every balance it reaches into inf or NaN.
        run_.errors.AddErrorLine(fmt::format("Error in opening balance {} of {} {}!", e.open_balance,
                                             DisplayName(component), accounting::AccountNumberText(e.no)));
        e.open_balance = 0.0;
      }
      // This applies only to positive numbers, because negative numbers at level 1 are
      // debtors/creditors.
      if (c == 1 && e.no > 0 && (r.options & kCollectiveBit)) e.open_balance = 0.0;
      // The foreign opening is derived after the rounding and after the collective reset, so it
      // follows the final native figure.
      e.for_open_balance = e.open_balance * jan_rate_;
      if (has_group && r.has_group_no) e.group_no = static_cast<std::int32_t>(r.group_no);
      if (c == 1) {
        // Negative numbers at level 1 always count as balance-sheet records. Accounts take their
        // group's Balance flag, which is false when the group is unknown.
        if (e.no < 0) {
          e.balance = true;
        } else {
          const auto g = group_balance_.find(e.group_no);
          e.balance = g != group_balance_.end() && g->second;
        }
      }
      if (debcred) {
        e.balance_account = static_cast<std::int32_t>(r.balance_account);
        // Only a positive BalanceAccount is mapped. The member still keeps its own opening
        // balance, so the amount appears in both entries.
        if (e.balance_account > 0) AddToCollective(e);
      }
      cache.Append(e);
    }
  }

  void AddToCollective(const LedgerEntry& member) {
    // When no level-1 entry has that number, the member's opening balance is added nowhere and an
    // error line names the member's group.
    if (LedgerEntry* collective = run_.cache(1).Find(member.balance_account)) {
      collective->open_balance += member.open_balance;
      collective->for_open_balance += member.for_open_balance;
      return;
    }
    run_.errors.AddErrorLine("Mapped account for " + GroupName(member.group_no) +
                             " is NOT yet assigned!!\nplease assign it from the setup program's Assignments tab!");
  }

  std::string GroupName(std::int64_t group_no) {
    auto& groups = run_.acc.table("tblDebCrdGrp");
    db::Table cursor(run_.db, groups.name(), groups.def());
    cursor.SetIndex("idxNo");
    cursor.Open();
    // An unknown group yields an empty name in the message instead of a failure.
    if (!cursor.FindKey({group_no})) return "";
    return run_.acc.display_texts().NameText("tblDebCrdGrp", cursor.record());
  }

  RunState& run_;
  std::unordered_map<std::int64_t, bool> group_balance_;
  double jan_rate_ = 0.0;
  int native_decimals_ = 2;
};

// Writes the entries of one component by row id, many per statement, so an
// entry whose record is gone is found out and never written into another record.
class LevelWriter {
 public:
  // budgets_ is false only for tblDebCrd, which gets no budget columns; level_one_ adds Balance,
  // SortValue and GroupNo. columns_ must list the fields in the order Values emits them after the
  // leading row id.
  LevelWriter(RunState& run, const std::string& component, bool level_one)
      : run_(run), table_(run.T(component)), budgets_(component != "tblDebCrd"), level_one_(level_one) {
    using db::FieldType;
    columns_ = {{"TransCount", FieldType::I32},     {"InUse", FieldType::I32},
                {"OpenBalance", FieldType::F64},    {"ForOpenBalance", FieldType::F64},
                {"baMnthLedge", FieldType::Bytes},  {"baForeignLedge", FieldType::Bytes},
                {"baDebitLedge", FieldType::Bytes}, {"baForDebitLedge", FieldType::Bytes}};
    if (budgets_)
      columns_.insert(columns_.end(), {{"BudCount", FieldType::I32},
                                       {"CalcedBudget", FieldType::F64},
                                       {"CalcedForBudget", FieldType::F64},
                                       {"baCalcedBudget", FieldType::Bytes},
                                       {"baCalcedForBudget", FieldType::Bytes}});
    if (level_one_)
      columns_.insert(columns_.end(),
                      {{"Balance", FieldType::Bool}, {"SortValue", FieldType::I32}, {"GroupNo", FieldType::I32}});
  }

  // Writes `entries` (all of this component); returns the row ids written.
  std::set<std::int64_t> Write(const std::vector<const LedgerEntry*>& entries, int current_budget) {
    // The embedded engine looks up numbered parameters at a cost that grows
    // with their count: short statements there, long ones over the network.
    const size_t max_params = run_.db.IsNetwork() ? 6000 : 240;
    // The values of each row come from Values, so every row carries exactly the columns_ count
    // plus the row id.
    return db::WriteFigures(
        run_.backend(), table_, columns_, entries.size(), [&](size_t i) { return Values(*entries[i], current_budget); },
        max_params);
  }

 private:
  std::vector<db::Value> Values(const LedgerEntry& e, int current_budget) const {
    std::vector<db::Value> v;
    v.emplace_back(std::int64_t{e.rid});
    // A record counts as in use when it has any transaction, any budget item or a nonzero opening
    // balance.
    const bool in_use = e.trans_count > 0 || e.bud_count > 0 || e.open_balance != 0.0;
    // The running balances are rebuilt from the opening balance plus the period debits and
    // credits; of the results, only the balance and debit arrays are written.
    const auto native = money::RebuildRunning(e.open_balance, e.native);
    const auto foreign = money::RebuildRunning(e.for_open_balance, e.foreign);
    v.emplace_back(std::int64_t{e.trans_count});
    v.emplace_back(std::int64_t{in_use ? 1 : 0});
    v.emplace_back(e.open_balance);
    v.emplace_back(e.for_open_balance);
    v.emplace_back(money::EncodePeriodArray(native.balance));
    v.emplace_back(money::EncodePeriodArray(foreign.balance));
    v.emplace_back(money::EncodePeriodArray(native.debit));
    v.emplace_back(money::EncodePeriodArray(foreign.debit));
    if (budgets_) {
      v.emplace_back(std::int64_t{e.bud_count});
      // WriteLevel clamps current_budget to 1..4, so this index always stays inside the four
      // budget columns.
      v.emplace_back(e.column_budget[current_budget - 1]);
      v.emplace_back(e.for_column_budget[current_budget - 1]);
      // Both per-period calculated budget arrays are written as empty period arrays.
      v.emplace_back(money::EncodePeriodArray(money::PeriodArray{}));
      v.emplace_back(money::EncodePeriodArray(money::PeriodArray{}));
    }
    if (level_one_) {
      v.emplace_back(e.balance);
      // SortValue is the absolute number, so debtor/creditor -20 sorts as 20 next to account 20.
      v.emplace_back(std::int64_t{std::llabs(static_cast<long long>(e.no))});
      v.emplace_back(std::int64_t{e.group_no});
    }
    return v;
  }

  RunState& run_;
  std::string table_;
  bool budgets_;
  bool level_one_;
  std::vector<db::FigureColumn> columns_;
};

void WriteLevel(RunState& run, int c, bool& check_opening) {
  const auto components = ComponentsOfCache(c);
  // Clamped so that an out-of-range stored value still selects one of the four budget columns.
  const int current_budget = std::clamp(run.acc.state.current_budget, 1, kBudgetColumns);
  const auto& entries = run.cache(c).entries();
  run.Step(fmt::format("Writing updated {} ({}) records", DisplayName(components[0]),
                       static_cast<long long>(entries.size())));
  std::vector<std::set<std::int64_t>> written;
  for (size_t s = 0; s < components.size(); ++s) {
    // Entries are split by source, so each component's writer receives only records of its own
    // table.
    std::vector<const LedgerEntry*> of_source;
    for (const auto& e : entries)
      if (e.source == static_cast<std::int16_t>(s)) of_source.push_back(&e);
    written.push_back(LevelWriter(run, components[s], c == 1).Write(of_source, current_budget));
  }
  run.done += static_cast<long long>(entries.size());
  double opening_sum = 0.0;
  for (const auto& e : entries) {
    // An entry whose row id no writer reported back has lost its record. It is listed as an error
    // and left out of the opening-balance sum.
    if (!written[e.source].count(e.rid)) {
      run.errors.AddErrorLine(fmt::format("{} Writeback {} not found!", e.no, run.LevelName(DimLevelOfCache(c))));
      continue;
    }
    // Only balance-sheet accounts with positive numbers enter the sum. Debits are positive and
    // credits negative, so balanced openings add up to zero.
    if (c == 1 && check_opening && e.no > 0 && e.balance) opening_sum += e.open_balance;
  }
  if (c != 1) return;
  if (check_opening) {
    // Rounding to the display decimals keeps a floating remainder such as 1e-12 from counting as a
    // difference.
    const double difference = money::RoundTo(opening_sum, run.acc.display_currency().DisplayDecimals());
    if (difference != 0.0) {
      run.errors.AddErrorLine("The sum of the account's OPENING balances is NOT balanced!");
      run.errors.AddErrorLine("Difference between Debit and Credit is: " +
                              run.acc.display_currency().FormatAmount(difference));
    }
  }
  // Cleared after the level-1 write. The flag is shared by reference, so a later call never
  // repeats the check.
  check_opening = false;
}

// Writes every level and commits the run's transaction; false when the run
// had to be undone (then nothing of it is stored, repairs included).
// Stores `month` as LockedUntil in the running transaction, when the month
// after the stored lock is still that month and holds calculated vouchers.
bool StoreMonthLock(RunState& run, int month) {
  // Reads the first tblSave record, with an empty table counting as LockedUntil 0, and writes only
  // when the stored value is exactly month - 1. Example: locking month 4 needs 3 stored; a lock
  // made meanwhile elsewhere is reported instead of being skipped over.
  auto save = run.acc.codes().Cursor("tblSave", "");
  save->First();
  const int stored = save->IsEmpty() ? 0 : static_cast<int>(save->AsInt("LockedUntil"));
  if (stored != month - 1) {
    run.errors.AddErrorLine("The accounts were locked until the month of " + accounting::PeriodName(stored) +
                            " on another workstation meanwhile; " + accounting::PeriodName(month) +
                            " was not locked.");
    return false;
  }
  // run.last_month, set during the run, must reach the month being locked.
  if (run.last_month < month) {
    run.errors.AddErrorLine("There are no vouchers calculated for " + accounting::PeriodName(month));
    return false;
  }
  // An empty tblSave gets its first record here.
  if (save->IsEmpty()) save->Append();
  else save->Edit();
  save->Set("LockedUntil", std::int64_t{month});
  save->Post();
  return true;
}

bool WriteBack(RunState& run, db::Transaction& tx, const RecalcOptions& options, RecalcOutcome& out) {
  // A local copy, because WriteLevel clears it after level 1.
  bool check_opening = options.check_opening_balances;
  // A failed rollback is swallowed, so that the message of the original write failure is the one
  // that reaches the error list.
  const auto undo = [&run](const char* what) {
    try {
      run.db.Rollback();
    } catch (...) {
      // The write's own failure is the one to report.
    }
    run.errors.AddErrorLine(std::string("The recalculated balances could not be written; nothing was stored.\n") +
                            what);
  };
  try {
    for (int c = 1; c <= kCacheLevels; ++c)
      if (run.InUse(c)) WriteLevel(run, c, check_opening);
    // The lock is attempted only when no error line exists so far. Any earlier problem therefore
    // leaves the month unlocked, while the figures are still committed.
    if (options.lock_month > 0 && run.errors.count() == 0) out.locked = StoreMonthLock(run, options.lock_month);
    tx.Commit();
    return true;
  } catch (const EngineError& e) {
    // A lost connection is rethrown untouched; RecalculateBalances then runs Finish quietly and
    // rethrows it again.
    if (e.code() == engine_code::kConnectionLost) throw;
    undo(e.what());
  } catch (const std::exception& e) {
    undo(e.what());
  }
  return false;
}

// The progress total counts accounts and debtors/creditors three times, each dimension table in
// use twice, and groups, transactions and budget lines once. Example: 100 accounts, 2 groups, 50
// debtors, 1000 lines, no budgets and no dimensions give 300 + 2 + 150 + 1000 = 1452.
long long OverallTotal(RunState& run) {
  long long total = 3 * CountOf(run, "tblAccount") + CountOf(run, "tblDebCrdGrp") + 3 * CountOf(run, "tblDebCrd") +
                    CountOf(run, "tblTrans") + CountOf(run, "tblBudgetD");
  for (int c = 2; c <= kCacheLevels; ++c)
    if (run.InUse(c)) total += 2 * CountOf(run, ComponentsOfCache(c)[0]);
  return total;
}

struct Detached {
  db::Table* table;
  bool filtered;
};

// Only tables that take part and are open are touched. Each one's previous filter flag is kept so
// that Reattach can restore exactly that flag.
std::vector<Detached> Detach(accounting::Accounting& acc) {
  std::vector<Detached> out;
  for (const char* component : kDetached) {
    auto& t = acc.table(component);
    if (!acc.TakesPart(t) || !t.active()) continue;
    out.push_back({&t, t.filtered()});
    t.SetFiltered(false);
  }
  return out;
}

// Every open table shows the new figures; the detached ones get their filter back.
void Reattach(accounting::Accounting& acc, const std::vector<Detached>& detached) {
  // Every active table that takes part is refreshed, not only the detached ones.
  for (const auto& d : detached) d.table->SetFiltered(d.filtered);
  for (auto* t : acc.taking_part())
    if (t->active()) t->Refresh();
}

// Step 10: runs whatever happened before. While an exception is on its way
// (`quiet`) a failure here must not hide it.
void Finish(accounting::Accounting& acc, int remembered_currency, bool quiet) {
  // Outside an exception a step's own failure propagates; while one is under way it is swallowed.
  auto guarded = [quiet](auto&& fn) {
    if (!quiet) return fn();
    try {
      fn();
    } catch (...) {
      // The exception already under way is the one to report.
    }
  };
  acc.progress().Finish();
  guarded([&] {
    // The display currency is reset to 0 only when it was 0 before the run; otherwise the currency
    // that Run set stays.
    if (remembered_currency == 0) acc.display_currency().SetDisplayCurrency(0, false);
  });
  guarded([&] { accounting::SaveAccountingState(acc); });
  guarded([&] { acc.display_currency().RebuildRateList(); });
}

void Run(RunState& run, const RecalcOptions& options, RecalcOutcome& out, int remembered_currency) {
  auto& acc = run.acc;
  run.progress.Start("Calculating month's balances...", OverallTotal(run));
  // For the whole run, amounts are shown in the ledger's foreign currency.
  acc.display_currency().SetDisplayCurrency(run.updated_currency, false);
  const auto detached = Detach(acc);

  if (run.db.InTransaction()) acc.messages().Error("Someone is currently modifying a record!!");
  // One transaction from the first repair to the last balance written: a run
  // stopped anywhere, even by a kill, leaves the books as they were.
  db::Transaction tx(run.db);
  // With a month to lock, the periods are locked before any record is read or validated.
  if (options.lock_month > 0) accounting::LockPeriods(acc);
  ValidateReferences(run);
  {
    // The reader is scoped, so its group map is freed before the passes run.
    CacheReader reader(run);
    for (int c = 1; c <= kCacheLevels; ++c)
      if (run.InUse(c)) reader.Read(c);
  }
  // The order matters: the caches must be filled before the transaction and budget passes add into
  // them, and both passes must finish before WriteBack writes.
  RunTransactionPass(run, options.strategy);
  acc.state.last_month = run.last_month;
  CalculateBudget(run);
  // A rollback also discards the stored lock, so locked is forced to false even when
  // StoreMonthLock had succeeded.
  out.rolled_back = !WriteBack(run, tx, options, out);
  if (out.rolled_back) out.locked = false;
  // this_month follows last_month even when the write was rolled back.
  acc.state.this_month = acc.state.last_month;
  // Runs after the commit or rollback, outside the run's transaction.
  SumCorporateBudgets(run, remembered_currency != 0);
  Reattach(acc, detached);

  out.last_month = acc.state.last_month;
  out.error_lines = run.errors.count();
  // Success depends only on the error line count, so a rolled-back run fails through the line that
  // undo adds.
  out.success = out.error_lines == 0;
  if (out.success) {
    acc.recalc_mark().ClearNeedRecalc();
  } else {
    acc.messages().Error(
        "Recalculate: Errors encountered.\nThe error list will be displayed.\nPlease correct and then recalculate.");
  }
}

}  // namespace

// Keeps the stored currency when it is a valid foreign index (1..count-1); otherwise uses 1 when a
// foreign currency exists, else 0. Example: 3 currencies and a stored 5 give 1; a single currency
// gives 0.
int DefaultLedgerCurrency(const accounting::Accounting& acc) {
  const int count = static_cast<int>(acc.profile().currencies.size());
  const int kept = acc.state.updated_currency;
  if (kept >= 1 && kept < count) return kept;
  return count > 1 ? 1 : 0;
}

Result<RecalcOutcome> RecalculateBalances(accounting::Accounting& acc, ErrorList& errors,
                                          const RecalcOptions& options) {
  if (!acc.opened || !acc.login.LoggedIn())
    return Error{"The accounting must be open with a user logged in before its balances are recalculated."};
  // A user without access may log in but must not write, not even figures.
  if (acc.login.rights_level < accounting::kBrowseOnly)
    return Error{"Your access rights do not allow recalculating the balances."};
  // Errors pass through a counting wrapper, so that the run can tell how many lines it added.
  CountingErrors counted(errors);
  RunState run(acc, counted);
  // Remembered before Run switches the display currency, so that Finish can restore it.
  const int remembered_currency = acc.display_currency().DisplayCurrency();
  RecalcOutcome out;
  try {
    Run(run, options, out, remembered_currency);
  } catch (...) {
    // On any exception Finish runs quietly, so that its own failures do not replace the exception
    // being rethrown.
    Finish(acc, remembered_currency, true);
    throw;
  }
  Finish(acc, remembered_currency, false);
  return out;
}

}  // namespace qv::recalc
