/*
 * Fills an empty demo accounting with a complete year of data. It goes through the same editors,
 * group trees, rate, budget and voucher routines a person would use, so every check they run
 * applies. Writer runs its steps in a fixed order, because later steps rely on earlier ones:
 * groups come before their members, master data before vouchers, and recalculation and month
 * locking come last. The first refused step ends the run with its message and leaves the earlier
 * data in place. WriteDemoData checks the login, the rights and the emptiness of the accounting
 * first; ShouldWriteDemoData adds the conditions of a freshly created demo accounting.
 */
#include "demo/demo_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "accounting/year_end_marks.h"
#include "demo/demo_plan.h"
#include "masterdata/account_editor.h"
#include "masterdata/debcred_editor.h"
#include "masterdata/dim_editor.h"
#include "masterdata/group_tree.h"
#include "money/period_array.h"
#include "money/rounding.h"
#include "recalc/month_lock.h"
#include "recalc/recalculation.h"
#include "users/users.h"
#include "vouchers/batch_posting.h"
#include "vouchers/currency.h"
#include "vouchers/entry_aids.h"
#include "vouchers/voucher_model.h"

namespace qv::demo {
namespace {

using masterdata::EditAction;

constexpr const char* kDemoCode = "DEM";

// The first validation problem is preferred; with none the store error is returned, which may be
// empty.
std::string FirstProblem(const masterdata::ActionOutcome& outcome) {
  if (!outcome.problems.empty()) return outcome.problems.front().message;
  return outcome.store_error;
}

// Records are added the way a person adds them: the editor opened in insert
// mode on the data module's cursor, its form filled, "Save+Close".
db::Table& ForInsert(accounting::Accounting& acc, const std::string& component) {
  auto& table = acc.table(component);
  // Callers ignore the return value and use only this step: the component's shared cursor is set
  // to "idxNo" before the editor opens on it.
  table.SetIndex("idxNo");
  return table;
}

Result<void> SaveNew(masterdata::MasterEditor& editor, const std::string& what) {
  const auto outcome = editor.Press(EditAction::kSaveClose);
  if (!outcome.ok()) return Error{what + " was refused: " + FirstProblem(outcome)};
  return Ok();
}

// Day 5 of month 3 gives "0503", the text form the date fields expect.
std::string DayMonthText(int day, int month) { return fmt::format("{:02}{:02}", day, month); }

class Writer {
 public:
  Writer(accounting::Accounting& acc, const PlanData& plan) : acc_(acc), plan_(plan) {}

  Result<DemoSummary> Run() {
    const auto started = std::chrono::steady_clock::now();
    // The order matters: Accounts resolves groups from subgroup_no_, filled by AccountGroups, and
    // DebCreds relies on the groups set up by DebCredGroups.
    for (auto step : {&Writer::AccountGroups, &Writer::Accounts, &Writer::DebCredGroups, &Writer::DebCreds,
                      &Writer::Dims, &Writer::Rates, &Writer::Favourites, &Writer::Shortcuts, &Writer::Budgets,
                      &Writer::Vouchers, &Writer::RecalculateAndLock}) {
      // Any failing step closes the progress display before the error is returned.
      if (auto done = (this->*step)(); !done) {
        acc_.progress().Finish();
        return Error{done.error()};
      }
    }
    // The elapsed time is recorded only for a complete run.
    summary_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary_;
  }

 private:
  Result<void> AccountGroups() {
    masterdata::GroupTree tree(acc_, boxes_, masterdata::GroupKind::kAccounts);
    for (const auto& group : plan_.subgroups) {
      masterdata::GroupFields fields;
      fields.native_name = group.native_name;
      fields.foreign_name = group.foreign_name;
      auto added = tree.AddGroup(group.parent_no, false, fields);
      if (!added) return Error{"The account group " + group.native_name + " was refused: " + added.error()};
      // The returned numbers are kept in plan order; Accounts refers to them by position.
      subgroup_no_.push_back(*added);
    }
    summary_.account_subgroups = static_cast<int>(subgroup_no_.size());
    auto numbered = tree.Renumber();
    if (!numbered) return Error{numbered.error()};
    return Ok();
  }

  Result<void> Accounts() {
    for (const auto& a : plan_.accounts) {
      const std::string what = fmt::format("Account {}", a.no);
      ForInsert(acc_, "tblAccount");
      masterdata::AccountEditor editor(acc_, boxes_);
      editor.Open(accounting::TableMode::tmInsert);
      // A negative group number points into the plan's subgroups: -1 is subgroup_no_[0] and -3 is
      // subgroup_no_[2]. at() throws for a position past the end, and a non-negative number is
      // used as it is.
      const std::int64_t group = a.group_no < 0 ? subgroup_no_.at(-a.group_no - 1) : a.group_no;
      if (auto chosen = editor.ChooseGroup(group); !chosen) return Error{what + " was refused: " + chosen.error()};
      editor.form.number = std::to_string(a.no);
      editor.form.native_name = a.native_name;
      editor.form.foreign_name = a.foreign_name;
      // Openings are in minor units, so 123456 with 2 decimals becomes 1234.56.
      editor.form.open_balance = Native(a.opening);
      if (const auto g = plan_.groupings.find(a.no); g != plan_.groupings.end()) {
        editor.form.grouping_category = g->second.category;
        editor.form.grouping_code = g->second.code;
      }
      if (auto saved = SaveNew(editor, what); !saved) return saved;
      ++summary_.accounts;
    }
    return Ok();
  }

  // The seeded groups get their kind and collective account before any member joins them.
  Result<void> DebCredGroups() {
    masterdata::GroupTree tree(acc_, boxes_, masterdata::GroupKind::kDebCred);
    for (const auto& g : plan_.debcred_groups) {
      const auto* node = tree.Find(g.no);
      if (!node) return Error{fmt::format("The debtor/creditor group {} is missing", g.no)};
      // The names come from the tree so they stay unchanged; only the group type and the balance
      // account come from the plan.
      masterdata::GroupFields fields{node->native_name, node->foreign_name, g.group_type, g.balance_account};
      if (auto edited = tree.EditGroup(g.no, fields); !edited)
        return Error{fmt::format("The debtor/creditor group {} was refused: {}", g.no, edited.error())};
    }
    return Ok();
  }

  Result<void> DebCreds() {
    for (const auto& d : plan_.debcreds) {
      const std::string what = fmt::format("Debtor/creditor *{}", d.no);
      ForInsert(acc_, "tblDebCrd");
      masterdata::DebCredEditor editor(acc_, boxes_);
      editor.Open(accounting::TableMode::tmInsert);
      if (auto chosen = editor.ChooseGroup(d.group_no); !chosen) return Error{what + " was refused: " + chosen.error()};
      auto& f = editor.form;
      f.number = std::to_string(d.no);
      f.name = d.name;
      f.address1 = d.address;
      f.zip = d.zip;
      f.city = d.city;
      f.phone = d.phone;
      f.contact = d.contact;
      f.open_balance = Native(d.opening);
      if (auto saved = SaveNew(editor, what); !saved) return saved;
      ++summary_.debcreds;
    }
    return Ok();
  }

  Result<void> Dims() {
    for (const auto& d : plan_.dims) {
      // Records of a level that is not in use are skipped and not counted.
      if (!masterdata::DimLevelInUse(acc_, d.level)) continue;
      const std::string what = fmt::format("The record {} of level {}", d.key, d.level);
      ForInsert(acc_, masterdata::DimTableOf(d.level));
      masterdata::DimEditor editor(acc_, boxes_, d.level);
      editor.Open(accounting::TableMode::tmInsert);
      editor.form.key = d.key;
      editor.form.native_name = d.native_name;
      editor.form.foreign_name = d.foreign_name;
      if (auto saved = SaveNew(editor, what); !saved) return saved;
      ++summary_.dim_records;
    }
    return Ok();
  }

  // The opening rates the seeding set to 1.0 are corrected, later months added.
  Result<void> Rates() {
    const int currencies = static_cast<int>(acc_.profile().currencies.size());
    auto& rates = acc_.table("tblCurrency");
    // A separate cursor is used for the search, so the accounting's shared cursor on the rates
    // stays where it is.
    db::Table cursor(acc_.database(), rates.name(), rates.def());
    cursor.SetIndex("idxCurr_Date");
    cursor.Open();
    for (const auto& r : plan_.rates) {
      if (r.currency >= currencies) continue;
      vouchers::RateForm form;
      form.date = accounting::MakeDayMonth(r.day, r.month);
      form.currency = r.currency;
      form.rate = r.rate;
      form.exchanged_sum = r.exchanged_sum;
      std::optional<long long> existing;
      // The re-read lets the search see rates that StoreRate wrote in earlier passes of this loop.
      cursor.Refresh();
      // The key follows the leading fields of idxCurr_Date, currency then date. A match makes
      // StoreRate change that record, and no match makes it add one.
      if (cursor.FindKey({std::int64_t{r.currency}, std::int64_t{form.date}})) existing = cursor.AsInt("No");
      auto stored = vouchers::StoreRate(acc_, form, existing);
      if (!stored)
        return Error{fmt::format("The rate of currency {} from {} was refused: {}", r.currency,
                                 DayMonthText(r.day, r.month), stored.error())};
      ++summary_.rates;
    }
    return Ok();
  }

  Result<void> Favourites() {
    for (const auto& text : plan_.favourites) {
      vouchers::Favourite favourite;
      favourite.text = text;
      auto stored = vouchers::StoreFavourite(acc_, favourite, std::nullopt);
      if (!stored) return Error{"The favourite text " + text + " was refused: " + stored.error()};
      ++summary_.favourites;
    }
    return Ok();
  }

  Result<void> Shortcuts() {
    auto shortcuts = vouchers::ReadEntryShortcuts(acc_);
    // Both autobalance buttons are taken from the plan; the other shortcut settings are kept as
    // read.
    for (int i = 0; i < 2; ++i) {
      shortcuts.auto_bal[i] = plan_.auto_bal[i];
      shortcuts.auto_name[i] = plan_.auto_name[i];
    }
    auto stored = vouchers::StoreEntryShortcuts(acc_, shortcuts);
    if (!stored) return Error{"The autobalance buttons were refused: " + stored.error()};
    return Ok();
  }

  // A budget is stored as its editor saves one: the master with its
  // combination, then in one transaction the items numbered from 0, only
  // those with an amount in some version or month; the master's result is
  // the total of the current version.
  Result<void> Budgets() {
    auto& masters = acc_.table("tblBudgetM");
    auto& items = acc_.table("tblBudgetD");
    const int user = acc_.login.user_no;
    for (const auto& b : plan_.budgets) {
      db::Transaction tx(acc_.database());
      double result = 0.0;
      int no = 0;
      for (const auto& item : b.items) {
        const int decimals = acc_.profile().CurrencyDecimals(0);
        // An item is skipped when all four yearly and all twelve monthly amounts round to zero at
        // currency 0's decimals; with 2 decimals, 0.004 counts as no amount.
        const auto has_amount = [decimals](double x) { return money::RoundTo(x, decimals) != 0.0; };
        if (std::none_of(std::begin(item.yearly), std::end(item.yearly), has_amount) &&
            std::none_of(item.months.begin(), item.months.end(), has_amount))
          continue;
        items.Append();
        // Numbers follow the kept items only, so skipped items leave no gaps.
        items.Set("No", std::int64_t{no++});
        items.Set("AccNo", std::int64_t{item.account});
        items.Set("DeptNo", std::int64_t{b.dept});
        // yearly[0] through yearly[3] go to Bud1 through Bud4.
        for (int v = 0; v < 4; ++v) items.Set(fmt::format("Bud{}", v + 1), item.yearly[v]);
        money::PeriodArray months{};
        for (int m = 0; m < 12; ++m) months[m] = item.months[m];
        money::WritePeriodArray(items, "baMnthSum", months);
        acc_.services().StampRecord(items, user, true);
        items.Post();
        // The current version is clamped to 1..4, so 0 reads Bud1 and 7 reads Bud4. Only kept
        // items add to the master's result.
        result += item.yearly[std::clamp(acc_.state.current_budget, 1, 4) - 1];
        ++summary_.budget_items;
      }
      masters.Append();
      masters.Set("No", std::int64_t{acc_.services().FFLastVacantNo(masters, "idxNo", 0, "No")});
      masters.Set("NativeName", b.native_name);
      masters.Set("ForeignName", b.foreign_name);
      masters.Set("Responsible", b.responsible);
      masters.Set("DeptNo", std::int64_t{b.dept});
      masters.Set("Result", result);
      acc_.services().StampRecord(masters, user, true);
      masters.Post();
      tx.Commit();
      ++summary_.budgets;
    }
    // The budgets change stored figures, so the accounting is marked as needing a recalculation.
    acc_.recalc_mark().MarkNeedRecalc();
    return Ok();
  }

  // Every voucher goes through the voucher model as if typed: date, period,
  // currency, then each line with its text, account, dimensions and amount
  // kept (so every line check runs), then "Save+Close"; they are saved in
  // batches, as `post` saves a file's.
  Result<void> Vouchers() {
    // The display currency read here is set back once all vouchers are saved.
    const int display_currency = acc_.display_currency().DisplayCurrency();
    const long long total = static_cast<long long>(plan_.vouchers.size());
    acc_.progress().Start("Writing the demo vouchers", total);
    long long saved = 0;
    // The callback runs once per saved batch and moves the progress display on by the batch's
    // size.
    vouchers::BatchPoster poster(acc_, [&](const std::vector<vouchers::BatchedVoucher>& batch) {
      saved += static_cast<long long>(batch.size());
      acc_.progress().Step(saved, fmt::format("Voucher {} of {}", saved, total));
    });
    for (size_t i = 0; i < plan_.vouchers.size(); ++i) {
      const auto& v = plan_.vouchers[i];
      // Each voucher is passed on under its 1-based position in the plan.
      auto posted = poster.Post(std::to_string(i + 1), [&](vouchers::VoucherModel& model) { return Post(model, v); });
      if (!posted) {
        // The vouchers before it stay written.
        poster.Finish();
        acc_.progress().Finish();
        return Error{fmt::format("Demo voucher {} ({} {}) was refused: {}", i + 1, DayMonthText(v.day, v.month),
                                 v.text, posted.error())};
      }
    }
    poster.Finish();
    acc_.progress().Finish();
    acc_.display_currency().SetDisplayCurrency(display_currency, false);
    return Ok();
  }

  Result<vouchers::PostResult> Post(vouchers::VoucherModel& model, const PlanVoucher& v) {
    if (auto prepared = model.Prepare(accounting::TableMode::tmInsert, 0, false); !prepared)
      return Error{prepared.error()};
    // Preparing a new voucher opens its first line; the plan's lines are added one by one.
    model.CancelLine();
    if (auto date = model.SetDateText(DayMonthText(v.day, v.month)); !date) return Error{date.error()};
    model.SetPeriod(v.period);
    model.SetCurrencyCode(v.currency_code);
    // Line amounts are in minor units of the voucher's currency: 12345 with 2 decimals is entered
    // as 123.45.
    const double unit = std::pow(10.0, Decimals(v.currency_code));
    for (const auto& line : v.lines) {
      if (auto added = model.AddLine(); !added) return Error{added.error()};
      model.SetField(vouchers::Field::kText, v.text);
      model.SetField(vouchers::Field::kAccount, line.account);
      for (int i = 0; i < 4; ++i)
        if (!line.dims[i].empty()) model.SetField(vouchers::DimField(i), line.dims[i]);
      model.SetAmount(static_cast<double>(line.amount) / unit);
      model.SetDebit(line.debit);
      // Keeping the line runs the line checks; a refusal ends this voucher and the whole run.
      if (auto kept = model.KeepLine(); !kept) return Error{kept.error()};
      ++summary_.lines;
    }
    auto saved = model.Save(vouchers::SaveAction::kSaveClose);
    if (!saved) return Error{saved.error()};
    ++summary_.vouchers;
    return saved->posted;
  }

  Result<void> RecalculateAndLock() {
    // This is set before the recalculation, which runs on the accounting's state.
    acc_.state.updated_currency = plan_.updated_currency;
    CollectedErrors errors;
    auto outcome = recalc::RecalculateBalances(acc_, errors);
    if (!outcome) return Error{outcome.error()};
    // A run that ends without an error but reports failure returns the collected lines as its
    // message.
    if (!outcome->success) return Error{"The recalculation of the demo data failed: " + JoinLines(errors)};
    for (int m = 0; m < plan_.locked_months; ++m) {
      // Months are locked one after another; locked_until keeps the last month returned.
      auto locked = recalc::LockNextMonth(acc_, errors);
      // The collected lines follow the message directly, each starting on a new line.
      if (!locked) return Error{locked.error() + JoinLines(errors)};
      summary_.locked_until = *locked;
    }
    return Ok();
  }

  static std::string JoinLines(const CollectedErrors& errors) {
    std::string text;
    for (const auto& line : errors.lines) text += "\n" + line;
    return text;
  }

  int Decimals(int currency_code) const {
    // at() throws when the code maps to a currency the profile lacks.
    return acc_.profile().currencies.at(vouchers::DisplayCurrencyForCode(currency_code)).Decimals();
  }
  // Openings are always converted at currency 0's decimals, whatever their account.
  double Native(long long minor_units) const { return static_cast<double>(minor_units) / std::pow(10.0, Decimals(0)); }

  accounting::Accounting& acc_;
  const PlanData& plan_;
  // Refusals come back as results; nobody is at a screen to see boxes.
  RecordedMessages boxes_;
  // Numbers returned by AddGroup, in the order of plan_.subgroups.
  std::vector<std::int64_t> subgroup_no_;
  DemoSummary summary_;
};

long long RecordCount(accounting::Accounting& acc, const std::string& component) {
  auto& table = acc.table(component);
  // A fresh cursor without range or filter counts every stored record and leaves the shared cursor
  // alone.
  db::Table cursor(acc.database(), table.name(), table.def());
  cursor.Open();
  return cursor.RecordCount();
}

}  // namespace

bool IsDemoOrganisation(const accounting::OrganisationProfile& profile) { return profile.code == kDemoCode; }

// Only accounts, debtors/creditors and vouchers are checked; other tables may hold records.
bool IsEmptyAccounting(accounting::Accounting& acc) {
  for (const char* component : {"tblAccount", "tblDebCrd", "tblVoucher"})
    if (RecordCount(acc, component) > 0) return false;
  return true;
}

bool ShouldWriteDemoData(accounting::Accounting& acc, const accounting::GateResult& gate) {
  // All four conditions must hold: the accounting opened, its tables were just created, it is the
  // demo organisation and it holds no data.
  return gate.outcome == accounting::GateOutcome::kOpened && gate.tables_created && IsDemoOrganisation(acc.profile()) &&
         IsEmptyAccounting(acc);
}

Result<DemoSummary> WriteDemoData(accounting::Accounting& acc) {
  // The checks run from the cheapest to the one that reads tables, and each refusal explains
  // itself.
  if (!acc.opened || !acc.login.LoggedIn()) return Error{"The demo data needs an open accounting and a login."};
  if (acc.login.rights_level < accounting::kAdministration)
    return Error{"Only an administrator can write the demo data."};
  if (!IsEmptyAccounting(acc))
    return Error{"The accounting " + acc.prefix() + " already holds data; the demo data goes only into an empty one."};
  // The plan is built for the accounting's own year, so dates and periods fall inside it.
  const PlanData plan = MakeDemoPlan(acc.state.year);
  accounting::SetResultAccount(acc, 2050);  // "Other equity" receives the year's result at the year end
  return Writer(acc, plan).Run();
}

}  // namespace qv::demo
