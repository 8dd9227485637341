/*
 * Checks the text that the ledger views build from transaction lines and account records, once for
 * each database backend kind. The fixture opens an accounting with one account and one
 * debtor/creditor. Unless a level count is passed, it also seeds two dimension entries. Line and
 * Ledger build in-memory records that are handed to AuditLinesFor and MonthlyBalanceLines. The
 * accounting's display currency decides which rate and which balance array the views read, and the
 * recalculation mark decides whether the opening amount appears. LabelMonthlyLines and
 * SplitLedgerLine are tested directly, with no database.
 */
#include "views/ledger_views.h"

#include <gtest/gtest.h>

#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "money/period_array.h"
#include "support/accounting_fixture.h"

namespace qv::accounting {
namespace {

using test::BackendKind;

// Every test line is dated 1 March; this date fixes which rate the currency test expects.
constexpr std::uint16_t kMar1 = MakeDayMonth(1, 3);

class LedgerViewsTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  explicit LedgerViewsTest(int dim_levels = 0) : fx(GetParam(), dim_levels) {
    fx.acc().state.acc_lang = 0;
    fx.AddAccount(1900, "Cash");
    fx.AddDebCred(1234, "Acme Ltd");
    // Returning here leaves the dimension entries unseeded; the two-level test still expects every
    // dimension text to be empty.
    if (dim_levels != 0) return;  // the dimension tables take no part
    fx.AddDimension(3, 55, "Harbour project");
    // Level 4 is keyed by the packed code "AB", so a line carries PackCode("AB") for it rather
    // than a number.
    fx.AddDimension(4, PackCode("AB"), "Alpha product", "AB");
  }

  // A transaction line in memory; a dimension of -1 stays empty.
  db::Record Line(long long account, double sum, bool debit, std::array<long long, 4> dims = {-1, -1, -1, -1}) {
    // Voucher 17, currency 0 and the March date are shared by every line; only the account, sum,
    // side and dimensions vary.
    db::Record r(&fx.table("tblTrans").def());
    r.Set("VoucherNo", std::int64_t{17});
    r.Set("AccNo", std::int64_t{account});
    r.Set("Sum", sum);
    r.Set("Options", std::int64_t{debit ? 128 : 0});
    r.Set("CurrCode", std::int64_t{0});
    r.Set("Date", std::int64_t{kMar1});
    // Entry i of dims fills fields[i], so dims is ordered department, Dim1, Dim2, Dim3.
    const char* fields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
    for (int i = 0; i < 4; ++i)
      if (dims[static_cast<size_t>(i)] >= 0) r.Set(fields[i], std::int64_t{dims[static_cast<size_t>(i)]});
    return r;
  }

  // An account record in memory with both balance arrays.
  db::Record Ledger(double open, const money::PeriodArray& native, const money::PeriodArray& foreign) {
    db::Record r(&fx.table("tblAccount").def());
    r.Set("No", std::int64_t{1900});
    r.Set("OpenBalance", open);
    // The foreign opening balance is a tenth of the native one, so Ledger(500, ...) shows 50.00
    // once the display currency is switched.
    r.Set("ForOpenBalance", open / 10);
    money::WritePeriodArray(r, "baMnthLedge", native);
    money::WritePeriodArray(r, "baForeignLedge", foreign);
    return r;
  }

  // The open accounting that every test reads; its tables are reached by name.
  test::OpenAccounting fx;
};

TEST_P(LedgerViewsTest, AuditLinesSpellOutTheLine) {
  // Account 1900 is a ledger account and -1234 names debtor/creditor 1234, shown with a leading
  // "*". Account 4711 exists nowhere and reads "[NOT FOUND]". In every case the sum 1234.5 formats
  // as "1,234.50 NOK".
  struct Case {
    long long account;
    bool debit;
    std::string direction;
    std::string account_text;
  } cases[] = {
      {1900, true, "... have been debited from account:", "1900 Cash"},
      {1900, false, "... have been credited to account:", "1900 Cash"},
      {-1234, true, "... have been debited from account:", "*1234 Acme Ltd"},
      {4711, false, "... have been credited to account:", "[NOT FOUND]"},
  };
  for (const auto& c : cases) {
    const auto lines = AuditLinesFor(fx.acc(), Line(c.account, 1234.5, c.debit));
    EXPECT_EQ(lines.voucher, "Voucher number 17");
    EXPECT_EQ(lines.sum, "The sum of 1,234.50 NOK");
    EXPECT_EQ(lines.direction, c.direction) << c.account;
    EXPECT_EQ(lines.debit, c.debit) << c.account;
    EXPECT_EQ(lines.account, c.account_text) << c.account;
  }
}

TEST_P(LedgerViewsTest, AuditDimensionsUseTheLevelKeys) {
  // Department 100 is seeded; Dim2 is keyed by codes; Dim3 number 9 does not exist.
  const auto lines = AuditLinesFor(fx.acc(), Line(1900, 1, true, {100, -1, PackCode("AB"), 9}));
  EXPECT_EQ(lines.dims[0], "100 Administration");
  EXPECT_EQ(lines.dims[1], "");
  EXPECT_EQ(lines.dims[2], "AB Alpha product");
  EXPECT_EQ(lines.dims[3], "[NOT FOUND]");
  // dims[1] is only filled when the line has a Dim1 number; 55 is the entry seeded in the
  // constructor.
  EXPECT_EQ(AuditLinesFor(fx.acc(), Line(1900, 1, true, {-1, 55, -1, -1})).dims[1], "55 Harbour project");
}

TEST_P(LedgerViewsTest, AuditCurrencyLineGivesTheDisplayRateOnTheDate) {
  // Rates for currency 1 start on 1 January (11.25), 15 February (11.5) and 2 March (12). For a
  // line dated 1 March, the latest rate on or before that date is 11.5; the 2 March rate lies
  // after it.
  fx.AddRate(1, MakeDayMonth(1, 1), 11.25);
  fx.AddRate(1, MakeDayMonth(15, 2), 11.5);
  fx.AddRate(1, MakeDayMonth(2, 3), 12);
  fx.acc().display_currency().SetDisplayCurrency(1, false);
  EXPECT_EQ(AuditLinesFor(fx.acc(), Line(1900, 1, true)).currency,
            "Current transaction's exchange rate:\nNOK against EUR: 11.5");
}

class LedgerViewsTwoLevelsTest : public LedgerViewsTest {
 protected:
  // Passing 2 makes the base constructor skip seeding the dimension entries.
  LedgerViewsTwoLevelsTest() : LedgerViewsTest(2) {}
};

TEST_P(LedgerViewsTwoLevelsTest, LevelsNotInUseStayEmpty) {
  // All four dimensions carry a number or code, yet with only two levels in use every dimension
  // text must stay empty.
  const auto lines = AuditLinesFor(fx.acc(), Line(1900, 1, false, {100, 55, PackCode("AB"), 9}));
  EXPECT_EQ(lines.account, "1900 Cash");
  for (const auto& dim : lines.dims) EXPECT_EQ(dim, "");
}

TEST(LedgerViewsLabels, MonthlyLabelsFollowTheYear) {
  // Entry 0 is the opening balance, labelled with the two-digit year. Each later entry k is the
  // last day of month k, so 2004, a leap year, gives 29 February and 2003 gives 28. Label and
  // amount are joined by ";" and followed by a space.
  EXPECT_EQ(LabelMonthlyLines(2004, {"0.00", "1.00", "-2.00", "3.00", "4.00"}),
            (std::vector<std::string>{"Opening balance '04;0.00 ", "31. January;1.00 ", "29. February;-2.00 ",
                                      "31. March;3.00 ", "30. April;4.00 "}));
  EXPECT_EQ(LabelMonthlyLines(2003, {"", "1", "2"})[2], "28. February;2 ");
  // Fourteen amounts cover the opening, twelve months and a closing period at index 13.
  const std::vector<std::string> year(14, "7");
  const auto lines = LabelMonthlyLines(2004, year);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[12], "31. December;7 ");
  EXPECT_EQ(lines[13], "Closing period;7 ");
  EXPECT_TRUE(LabelMonthlyLines(2004, {}).empty());
}

TEST(LedgerViewsLabels, LinesSplitAtTheFirstSemicolonAndColourBySign) {
  struct Case {
    std::string line, left, right;
    bool red;
  } cases[] = {
      {"31. January;-1,200.00 ", "31. January", "-1,200.00 ", true},
      {"31. March;0.00 ", "31. March", "0.00 ", false},
      {"Opening balance '04;12.50 ", "Opening balance '04", "12.50 ", false},
      {"Opening balance '04; ", "Opening balance '04", " ", false},
      {"a;b;-c", "a", "b;-c", true},
      {"no amount", "no amount", "", false},
  };
  for (const auto& c : cases) {
    const auto parts = SplitLedgerLine(c.line);
    EXPECT_EQ(parts.left, c.left) << c.line;
    EXPECT_EQ(parts.right, c.right) << c.line;
    EXPECT_EQ(parts.red, c.red) << c.line;
  }
}

TEST_P(LedgerViewsTest, MonthlyLinesReadTheDisplayCurrencysArray) {
  auto& acc = fx.acc();
  acc.state.year = 2004;
  acc.state.last_month = 4;
  money::PeriodArray native{}, foreign{};
  // Output line k (k from 1) reads array entry k-1. Native entry k holds 1000*(k+1) and foreign
  // entry k holds -5*(k+1), so January shows 1,000.00 natively or -5.00 in the foreign currency.
  for (int k = 0; k < money::kPeriods; ++k) {
    native[static_cast<size_t>(k)] = 1000.0 * (k + 1);
    foreign[static_cast<size_t>(k)] = -5.0 * (k + 1);
  }
  const db::Record record = Ledger(500, native, foreign);
  // Clearing the mark lets the opening amount appear; the next test sets the mark and gets an
  // empty amount.
  acc.recalc_mark().ClearNeedRecalc();

  // A last_month of 4 limits the list to the opening line plus January to April.
  EXPECT_EQ(MonthlyBalanceLines(acc, record),
            (std::vector<std::string>{"Opening balance '04;500.00 ", "31. January;1,000.00 ", "29. February;2,000.00 ",
                                      "31. March;3,000.00 ", "30. April;4,000.00 "}));
  // With currency 1 as the display currency, the view reads the foreign array and ForOpenBalance:
  // 500 / 10 gives 50.00.
  acc.display_currency().SetDisplayCurrency(1, false);
  EXPECT_EQ(MonthlyBalanceLines(acc, record),
            (std::vector<std::string>{"Opening balance '04;50.00 ", "31. January;-5.00 ", "29. February;-10.00 ",
                                      "31. March;-15.00 ", "30. April;-20.00 "}));

  // With last_month 13 the list reaches the closing period, which reads entry 12: -5 * 13 =
  // -65.00.
  acc.state.last_month = 13;
  EXPECT_EQ(MonthlyBalanceLines(acc, record).back(), "Closing period;-65.00 ");
}

TEST_P(LedgerViewsTest, MonthlyLinesWithoutArrayOrFiguresToTrust) {
  auto& acc = fx.acc();
  acc.state.last_month = 2;
  db::Record record = Ledger(500, {100, 200}, {});
  // The foreign array is removed entirely, not set to zeros.
  record.Set("baForeignLedge", db::Value{});
  // The year label is '26 because this test leaves the fixture's year in place, and 2026 is not a
  // leap year, so February ends on the 28th.
  acc.recalc_mark().MarkNeedRecalc();
  // The opening amount waits for the recalculation; the stored balances still show.
  EXPECT_EQ(MonthlyBalanceLines(acc, record),
            (std::vector<std::string>{"Opening balance '26; ", "31. January;100.00 ", "28. February;200.00 "}));
  acc.display_currency().SetDisplayCurrency(1, false);
  // With the display currency's array null, the view returns no lines at all.
  EXPECT_TRUE(MonthlyBalanceLines(acc, record).empty());
  // An empty table name and a table other than the accounts table both give an empty list.
  EXPECT_TRUE(MonthlyBalanceLines(acc, "").empty());
  EXPECT_TRUE(MonthlyBalanceLines(acc, "tblTrans").empty());
}

TEST_P(LedgerViewsTest, MonthlyLinesOfTheCurrentRecord) {
  auto& acc = fx.acc();
  acc.state.last_month = 1;
  acc.recalc_mark().ClearNeedRecalc();
  auto& accounts = fx.table("tblAccount");
  accounts.SetIndex("idxNo");
  // The stored record of account 1900 gets -42 for January. Given a table name,
  // MonthlyBalanceLines reads that table's current record, and the opening balance left unset
  // shows as 0.00.
  ASSERT_TRUE(accounts.FindKey({std::int64_t{1900}}));
  accounts.Edit();
  money::WritePeriodArray(accounts, "baMnthLedge", money::PeriodArray{-42});
  accounts.Post();
  EXPECT_EQ(MonthlyBalanceLines(acc, "tblAccount"),
            (std::vector<std::string>{"Opening balance '26;0.00 ", "31. January;-42.00 "}));
}

QV_ON_EVERY_BACKEND(LedgerViewsTest);
QV_ON_EVERY_BACKEND(LedgerViewsTwoLevelsTest);

}  // namespace
}  // namespace qv::accounting
