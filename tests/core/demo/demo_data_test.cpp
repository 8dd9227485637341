// The demo data written into a new demo accounting, on both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/gate.h"
#include "catalogue/catalogue.h"
#include "db/value_text.h"
#include "demo/demo_data.h"
#include "demo/demo_plan.h"
#include "money/period_array.h"
#include "profiles/profile_store.h"
#include "recalc/recalculation.h"
#include "support/accounting_fixture.h"

namespace qv {
namespace {

long long Count(accounting::Accounting& acc, const std::string& component) {
  auto& t = acc.table(component);
  db::Table cursor(acc.database(), t.name(), t.def());
  cursor.Open();
  return cursor.RecordCount();
}

// Every stored field of every table but the users (salted password hashes),
// without the times of day the records were stamped with.
std::string Dump(accounting::Accounting& acc) {
  std::string out;
  for (auto* t : acc.taking_part()) {
    if (catalogue::ByTableName(t->name())->component == std::string("tblUser")) continue;
    db::Table cursor(acc.database(), t->name(), t->def());
    cursor.Open();
    out += t->name() + "\n";
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
      for (const auto& f : t->def().fields)
        if (f.type != db::FieldType::DateTime) out += f.name + "=" + db::ValueToText(cursor.Get(f.name)) + ";";
      out += "\n";
    }
  }
  return out;
}

// The line where two dumps part, from each.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const auto line_of = [at](const std::string& s) {
    const size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    return s.substr(start == std::string::npos ? 0 : start + 1, 300);
  };
  return line_of(a) + "\n" + line_of(b);
}

// The closing balance the plan gives each account and debtor/creditor (by
// stored number): openings plus the native vouchers' lines, members summed
// into their group's collective account as well.
std::map<long long, double> ExpectedBalances(const demo::PlanData& plan) {
  std::map<int, int> collective_of_group;
  for (const auto& g : plan.debcred_groups) collective_of_group[g.no] = g.balance_account;
  std::map<long long, int> collective;
  std::map<long long, double> balance;
  for (const auto& a : plan.accounts) balance[a.no] += a.opening / 100.0;
  for (const auto& d : plan.debcreds) {
    collective[-d.no] = collective_of_group[d.group_no];
    balance[-d.no] += d.opening / 100.0;
    balance[collective[-d.no]] += d.opening / 100.0;
  }
  for (const auto& v : plan.vouchers) {
    if (v.currency_code != 0) continue;
    for (const auto& l : v.lines) {
      const double amount = (l.debit ? l.amount : -l.amount) / 100.0;
      const long long no = l.account[0] == '*' ? -std::stoll(l.account.substr(1)) : std::stoll(l.account);
      balance[no] += amount;
      if (no < 0) balance[collective[no]] += amount;
    }
  }
  return balance;
}

// The dump of a demo accounting written on SQLite, made once.
const std::string& ReferenceDump() {
  static const std::string dump = [] {
    test::OpenAccounting fixture(test::BackendKind::Sqlite);
    auto written = demo::WriteDemoData(fixture.acc());
    return written ? Dump(fixture.acc()) : "not written: " + written.error();
  }();
  return dump;
}

class DemoDataTest : public ::testing::TestWithParam<test::BackendKind> {};

TEST_P(DemoDataTest, FillsTheNewAccountingWithBalancedRecalculatedData) {
  test::OpenAccounting fixture(GetParam());
  auto& acc = fixture.acc();
  auto written = demo::WriteDemoData(acc);
  ASSERT_TRUE(written) << written.error();
  std::cout << "demo data on " << test::BackendName(GetParam()) << ": " << written->seconds << " s\n";
  const auto plan = demo::MakeDemoPlan(2026);

  // Every demo accounting holds the same data, whichever engine keeps it.
  const std::string dump = Dump(acc);
  EXPECT_GT(dump.size(), 100000u);
  EXPECT_TRUE(dump == ReferenceDump()) << "differs first at\n" << FirstDifference(dump, ReferenceDump());

  // Counts as planned, and in the sizes promised.
  EXPECT_EQ(Count(acc, "tblAccount"), static_cast<long long>(plan.accounts.size()));
  EXPECT_GE(plan.accounts.size(), 55u);
  EXPECT_LE(plan.accounts.size(), 65u);
  EXPECT_EQ(Count(acc, "tblDebCrd"), 20);
  EXPECT_EQ(Count(acc, "tblVoucher"), static_cast<long long>(plan.vouchers.size()));
  EXPECT_EQ(written->vouchers, static_cast<int>(plan.vouchers.size()));
  EXPECT_GE(plan.vouchers.size(), 1900u);
  EXPECT_LE(plan.vouchers.size(), 2100u);
  EXPECT_EQ(Count(acc, "tblTrans"), written->lines);
  for (const char* dims : {"tblDept", "tblDim1", "tblDim2", "tblDim3"}) EXPECT_GT(Count(acc, dims), 3) << dims;
  EXPECT_EQ(Count(acc, "tblFavText"), static_cast<long long>(plan.favourites.size()));
  EXPECT_EQ(Count(acc, "tblBudgetM"), 2);
  EXPECT_EQ(Count(acc, "tblBudgetD"), written->budget_items);
  // The opening rate of 1.0 of each foreign currency was replaced, 11 months added.
  EXPECT_EQ(Count(acc, "tblCurrency"), 3 + 2 * 11);
  EXPECT_NE(acc.display_currency().RateOf(1, accounting::MakeDayMonth(1, 1)), 1.0);

  // The alphanumeric level keeps its codes packed into the number.
  auto& products = acc.table("tblDim2");
  products.SetIndex("idxNo");
  ASSERT_TRUE(products.FindKey({std::int64_t{accounting::PackCode("DESK")}}));
  EXPECT_EQ(products.AsString("Code"), "DESK");

  // Every voucher balances in its own currency; three currencies are used.
  std::map<long long, double> per_voucher;
  std::set<long long> currency_codes;
  auto& trans = acc.table("tblTrans");
  db::Table lines(acc.database(), trans.name(), trans.def());
  lines.Open();
  for (lines.First(); !lines.Eof(); lines.Next()) {
    const double sum = lines.AsFloat("Sum");
    EXPECT_GT(sum, 0.0);
    per_voucher[lines.AsInt("VoucherNo")] += (lines.AsInt("Options") & 128) ? sum : -sum;
    currency_codes.insert(lines.AsInt("CurrCode") & 0xFF);
  }
  EXPECT_EQ(per_voucher.size(), plan.vouchers.size());
  for (const auto& [no, balance] : per_voucher) EXPECT_NEAR(balance, 0.0, 0.004) << "voucher " << no;
  EXPECT_EQ(currency_codes, (std::set<long long>{0, 2, 3}));

  // Recalculated and locked: balances as the plan gives them, nothing stale.
  auto& save = acc.table("tblSave");
  save.First();
  EXPECT_FALSE(save.AsBool("NeedRecalc"));
  EXPECT_EQ(save.AsInt("LockedUntil"), 3);
  EXPECT_EQ(written->locked_until, 3);
  const auto expected = ExpectedBalances(plan);
  for (const char* component : {"tblAccount", "tblDebCrd"}) {
    auto& t = acc.table(component);
    db::Table cursor(acc.database(), t.name(), t.def());
    cursor.Open();
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
      const long long no = cursor.AsInt("No");
      const auto it = expected.find(no);
      const double want = it == expected.end() ? 0.0 : it->second;
      EXPECT_NEAR(money::ReadPeriodArray(cursor, "baMnthLedge")[12], want, 0.005) << component << " " << no;
    }
  }
  // The foreign bank accounts are worth their value in kroner: each
  // movement at the rate of its month, summed here from the plan's foreign
  // amounts and rates; their foreign ledgers (EUR is the currency the
  // recalculation keeps) hold the euros less the EUR-only bank charges.
  double eur_in_nok = 0.0;
  double eur = 0.0;
  double eur_charges = 0.0;
  for (const auto& v : plan.vouchers)
    for (const auto& l : v.lines) {
      if (l.account != "1950") continue;
      const double sign = l.debit ? 1.0 : -1.0;
      if (v.currency_code == 2) {
        eur_charges += sign * static_cast<double>(l.amount) / 100.0;
        continue;
      }
      ASSERT_EQ(v.foreign_currency, 1) << v.text;
      double rate = 0.0;
      for (const auto& r : plan.rates)
        if (r.currency == 1 && r.month == v.month) rate = r.rate;
      ASSERT_GT(rate, 0.0);
      eur += sign * static_cast<double>(l.foreign_amount) / 100.0;
      eur_in_nok += sign * std::round(static_cast<double>(l.foreign_amount) / rate) / 100.0;
    }
  EXPECT_LT(eur_charges, 0.0);
  auto& accounts = acc.table("tblAccount");
  db::Table bank(acc.database(), accounts.name(), accounts.def());
  bank.SetIndex("idxNo");
  bank.Open();
  ASSERT_TRUE(bank.FindKey({std::int64_t{1950}}));
  EXPECT_GT(eur_in_nok, 100000.0);
  EXPECT_NEAR(money::ReadPeriodArray(bank, "baMnthLedge")[12], eur_in_nok, 0.005);
  EXPECT_NEAR(money::ReadPeriodArray(bank, "baForeignLedge")[12], eur + eur_charges, 0.5);

  CollectedErrors errors;
  auto again = recalc::RecalculateBalances(acc, errors);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->success);
  EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

  // Nothing is written twice.
  auto second = demo::WriteDemoData(acc);
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find("already holds data"), std::string::npos);
}

QV_ON_EVERY_BACKEND(DemoDataTest);

TEST(DemoPlanTest, EveryYearsPlanBalancesAndKeepsToTheCalendar) {
  for (int year : {2024, 2026, 2027}) {
    const auto plan = demo::MakeDemoPlan(year);
    long long opening = 0;
    for (const auto& a : plan.accounts) opening += a.opening;
    for (const auto& d : plan.debcreds) opening += d.opening;
    EXPECT_EQ(opening, 0) << year;
    for (const auto& v : plan.vouchers) {
      EXPECT_EQ(demo::Imbalance(v), 0) << year << " " << v.text;
      EXPECT_LE(v.day, demo::DaysInMonth(year, v.month)) << year << " " << v.text;
      for (const auto& l : v.lines) EXPECT_GT(l.amount, 0) << year << " " << v.text;
    }
  }
  EXPECT_EQ(demo::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(demo::DaysInMonth(2026, 2), 28);
}

// The gate tells its caller once that it created the tables, even when the
// first login after creating them failed; only the demo organisation is filled.
TEST(DemoGateTest, OnlyANewlyCreatedDemoAccountingIsFilled) {
  ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
  const auto admin = [](accounting::LoginCode) { return std::optional<accounting::Credentials>({"ADMIN", "vomek"}); };
  for (const std::string code : {"DEM", "XYZ"}) {
    auto db = test::NewDatabase(test::BackendKind::Sqlite);
    RecordedMessages messages;
    NoProgress progress;
    accounting::Accounting acc(*db, messages, progress);
    auto profile = accounting::DemoProfile();
    profile.code = code;
    acc.SetProfile(profile);
    const auto cancelled = accounting::RunGate(
        acc, "01", 2026, [](accounting::LoginCode) { return std::optional<accounting::Credentials>(); });
    EXPECT_EQ(cancelled.outcome, accounting::GateOutcome::kNotLoggedIn);
    const auto opened = accounting::RunGate(acc, "01", 2026, admin);
    ASSERT_EQ(opened.outcome, accounting::GateOutcome::kOpened);
    EXPECT_TRUE(opened.tables_created);
    EXPECT_EQ(demo::ShouldWriteDemoData(acc, opened), code == "DEM");
    accounting::LogOff(acc);
    const auto reopened = accounting::RunGate(acc, "01", 2026, admin);
    EXPECT_FALSE(reopened.tables_created);
    EXPECT_FALSE(demo::ShouldWriteDemoData(acc, reopened));
  }
}

}  // namespace
}  // namespace qv
