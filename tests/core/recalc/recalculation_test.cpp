// The recalculation on both engines and by both ways of summing the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <functional>

#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "db/database.h"
#include "recalc/budget_pass.h"
#include "recalc/recalculation.h"
#include "recalc_builders.h"

namespace qv {
namespace {

using accounting::MakeDayMonth;
using recalc::LineStrategy;
using test::BudgetSpec;
using test::LineSpec;

// One parameter combination: the database backend the books are opened on and the way the
// recalculation sums the lines. Every TEST_P below runs once for each combination.
struct Setting {
  test::BackendKind kind;
  LineStrategy strategy;
};

// Builds the suffix gtest puts after each test name: the backend's name plus "_Stream" or
// "_ServerSums". This keeps the results of the same test on different combinations apart.
std::string SettingName(const ::testing::TestParamInfo<Setting>& info) {
  return test::BackendName(info.param.kind) +
         (info.param.strategy == LineStrategy::kStream ? "_Stream" : "_ServerSums");
}

// The cross product: every backend from test::Backends() paired with each of the two line
// strategies, in that order.
std::vector<Setting> Settings() {
  std::vector<Setting> out;
  for (auto kind : test::Backends())
    for (auto strategy : {LineStrategy::kStream, LineStrategy::kServerSums}) out.push_back({kind, strategy});
  return out;
}

// Turns per-period movements into the cumulative arrays the ledger fields hold. For example,
// Running({150, 0, -30}) gives 150, 150, 120 and then 120 for every later period up to kPeriods.
// The list may hold at most kPeriods values.
money::PeriodArray Running(std::initializer_list<double> per_period) {
  money::PeriodArray out{};
  double total = 0;
  int k = 0;
  // Adds each movement to the running total before storing it, so entry k is the sum of the first
  // k+1 values.
  for (double v : per_period) out[k++] = (total += v);
  // Periods after the last given value keep the final total, as a balance does when nothing more
  // is posted.
  for (; k < money::kPeriods; ++k) out[k] = total;
  return out;
}

// Calls a hook on every error line it collects (to change the data mid-run).
class HookedErrors : public CollectedErrors {
 public:
  // Records the text before calling the hook, so by the time the hook runs the line is already in
  // the list. With no hook set, it only collects.
  void AddErrorLine(const std::string& text) override {
    CollectedErrors::AddErrorLine(text);
    if (hook) hook(text);
  }
  // Optional. The write-back test sets it to change the database while the recalculation is still
  // running.
  std::function<void(const std::string&)> hook;
};

class RecalcTest : public ::testing::TestWithParam<Setting> {
 protected:
  // Each test gets freshly opened books on its own backend with the small chart added. Language 0
  // is chosen because the expected message texts below are written in that language.
  void SetUp() override {
    fx_ = std::make_unique<test::OpenAccounting>(GetParam().kind);
    books_ = std::make_unique<test::RecalcBooks>(*fx_);
    fx_->acc().state.acc_lang = 0;
    books_->AddSmallChart();
  }

  // Sets the recalculation mark first so the run really recalculates, and clears earlier error
  // lines so each call's messages can be compared alone. result.ok() only says the call could run.
  // Whether the data passed its checks is outcome.success. A call that cannot run fails the test
  // and returns an empty outcome.
  recalc::RecalcOutcome Run(bool check_opening = false) {
    errors_.lines.clear();
    fx_->acc().recalc_mark().MarkNeedRecalc();
    auto result = recalc::RecalculateBalances(fx_->acc(), errors_, {check_opening, GetParam().strategy});
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : recalc::RecalcOutcome{};
  }

  // Reads the stored account row by its number, so the checks see what was written back rather
  // than anything held in memory.
  db::Record Account(long long no) { return books_->Read("tblAccount", no); }

  std::unique_ptr<test::OpenAccounting> fx_;
  std::unique_ptr<test::RecalcBooks> books_;
  HookedErrors errors_;
};

TEST_P(RecalcTest, PeriodArraysOfTheExampleAndTheInUseBit) {
  books_->SetOpenBalance("tblAccount", 1000, 100);
  books_->SetOpenBalance("tblAccount", 2000, -100);
  books_->AddLine({.voucher = 1, .period = 1, .date = MakeDayMonth(10, 1), .acc_no = 1000, .sum = 50});
  books_->AddLine({.voucher = 2, .period = 3, .date = MakeDayMonth(5, 3), .acc_no = 1000, .sum = 30, .debit = false});

  // Cash opens at 100, takes a debit of 50 in period 1 and a credit of 30 in period 3. The highest
  // period with a line, 3, becomes both last_month and this_month.
  const auto outcome = Run();
  EXPECT_TRUE(outcome.success) << ::testing::PrintToString(errors_.lines);
  EXPECT_FALSE(fx_->acc().recalc_mark().NeedsRecalc());
  EXPECT_EQ(fx_->acc().state.last_month, 3);
  EXPECT_EQ(fx_->acc().state.this_month, 3);

  const auto cash = Account(1000);
  // The monthly ledger starts from the opening balance: 100 + 50 = 150 in period 1, unchanged in
  // period 2, and 150 - 30 = 120 from period 3 on.
  EXPECT_EQ(money::ReadPeriodArray(cash, "baMnthLedge"), Running({150, 0, -30}));
  // The debit array holds debits only, so the credit of 30 never shows up in it.
  EXPECT_EQ(money::ReadPeriodArray(cash, "baDebitLedge"), Running({50}));
  EXPECT_EQ(money::OpeningBalance(cash, 3, false), 150);
  EXPECT_EQ(money::ClosingBalance(cash, 3, false), 120);
  // Debit turnover from period 2 to 13 is 0 because the only debit falls in period 1. Credit
  // turnover over the whole year is the 30.
  EXPECT_EQ(money::DebitTurnover(cash, 2, 13, false), 0);
  EXPECT_EQ(money::CreditTurnover(cash, 1, 13, false), 30);
  EXPECT_EQ(cash.AsInt("TransCount"), 2);
  // Bit 128 of Options marks an account that is in use. Account 3000 has neither opening balance
  // nor lines, so the bit set by hand below is expected to be cleared by the run.
  EXPECT_TRUE(cash.AsInt("Options") & 128);
  // With no budget items, the calculated budget array stays all zero.
  EXPECT_EQ(money::ReadPeriodArray(cash, "baCalcedBudget"), money::PeriodArray{});

  // Only an opening balance keeps the bit; nothing at all clears it.
  const auto equity = Account(2000);
  EXPECT_EQ(money::ReadPeriodArray(equity, "baMnthLedge"), Running({-100}));
  EXPECT_TRUE(equity.AsInt("Options") & 128);
  books_->SetField("tblAccount", 3000, "Options", std::int64_t{128});
  Run();
  EXPECT_FALSE(Account(3000).AsInt("Options") & 128);
  EXPECT_EQ(money::ReadPeriodArray(Account(3000), "baForeignLedge"), money::PeriodArray{});
}

// The pass through the lines keeps SQLite's page cache small while it reads
// and gives the connection its own size back afterwards.
TEST_P(RecalcTest, TheConnectionsPageCacheHasItsSizeBackAfterThePass) {
  auto& backend = fx_->db().backend();
  if (backend.IsNetwork()) GTEST_SKIP() << "the server keeps its own cache";
  auto cache_size = [&] {
    auto st = backend.Prepare("PRAGMA cache_size");
    EXPECT_TRUE(st->Step());
    return std::get<std::int64_t>(st->Column(0, db::FieldType::I32));
  };
  backend.Exec("PRAGMA cache_size=-12345");
  books_->AddLine({.voucher = 1, .period = 1, .date = MakeDayMonth(10, 1), .acc_no = 1000, .sum = 50});
  EXPECT_TRUE(Run().success);
  EXPECT_EQ(cache_size(), -12345);
}

TEST_P(RecalcTest, ForeignLedgerFollowsTheRatesAndTheCurrencyOfEachLine) {
  // The curr_code values of the lines follow the test's own comments: 2 is an EUR-only figure, 3 a
  // third currency, and 1 a native figure with no foreign counterpart.
  fx_->AddRate(1, MakeDayMonth(1, 3), 0.125);  // EUR; 1 January is 1.0 from the opening
  fx_->acc().state.updated_currency = 1;
  books_->SetOpenBalance("tblAccount", 1000, 80);
  const LineSpec sale{.acc_no = 3000, .sum = 800, .debit = false};
  auto line = sale;
  line.period = 2, line.date = MakeDayMonth(15, 2), line.voucher = 1;
  books_->AddLine(line);
  line.period = 3, line.date = MakeDayMonth(1, 3), line.voucher = 2;
  books_->AddLine(line);
  // Only EUR: foreign arrays alone, still counted.
  books_->AddLine({.voucher = 3, .period = 3, .date = MakeDayMonth(2, 3), .acc_no = 3000, .sum = 50, .curr_code = 2});
  // Only ISK, a third currency: no figure, no message, but a year stamp; and the highest period.
  books_->AddLine({.voucher = 4, .period = 4, .date = MakeDayMonth(2, 4), .acc_no = 3000, .sum = 999, .curr_code = 3});
  // Native without a foreign counterpart.
  books_->AddLine({.voucher = 5, .period = 3, .date = MakeDayMonth(3, 3), .acc_no = 3000, .sum = 10, .curr_code = 1});

  const auto outcome = Run();
  EXPECT_TRUE(outcome.success) << ::testing::PrintToString(errors_.lines);
  const auto sales = Account(3000);
  // Native: period 2 has the credit of 800. Period 3 has another 800 credit and the native-only
  // debit of 10, so the movement is -790. The EUR-only and third-currency lines add nothing
  // native.
  EXPECT_EQ(money::ReadPeriodArray(sales, "baMnthLedge"), Running({0, -800, -790}));
  // Foreign: the period 2 sale converts at 1.0 to -800. The period 3 sale converts at 0.125 to
  // -100, and the EUR-only debit adds 50, giving -50 for the period.
  EXPECT_EQ(money::ReadPeriodArray(sales, "baForeignLedge"), Running({0, -800, -100 + 50}));
  EXPECT_EQ(money::ReadPeriodArray(sales, "baForDebitLedge"), Running({0, 0, 50}));
  EXPECT_EQ(money::ReadPeriodArray(sales, "baDebitLedge"), Running({0, 0, 10}));
  // Four lines count: both sales, the EUR-only line and the native-only line. The third-currency
  // line is not counted, yet its period 4 still sets last_month.
  EXPECT_EQ(sales.AsInt("TransCount"), 4);
  // The opening balance of 80 converts at the opening rate of 1.0.
  EXPECT_EQ(Account(1000).AsFloat("ForOpenBalance"), 80);
  EXPECT_EQ(fx_->acc().state.last_month, 4);
  // Every line, including the third-currency one, gets the same value, 26, in the bits of CurrCode
  // above the low byte.
  for (const auto& t : books_->ReadAll("tblTrans")) EXPECT_EQ(t.AsInt("CurrCode") >> 8, 26) << t.AsInt("VoucherNo");
  // The display currency was native before and is native again.
  EXPECT_EQ(fx_->acc().display_currency().DisplayCurrency(), 0);
}

TEST_P(RecalcTest, CollectiveAccountsTakeTheirMembersOpeningBalancesAndMovements) {
  books_->SetOpenBalance("tblAccount", 1500, 500);
  fx_->AddDebCred(10, "Anna", 1500, 1);
  fx_->AddDebCred(11, "Bert", 1500, 1);
  fx_->AddDebCred(12, "Carl", 0, 1);  // gets the group's collective account
  books_->SetOpenBalance("tblDebCrd", -10, 100);
  books_->SetOpenBalance("tblDebCrd", -11, 200);
  books_->AddLine({.voucher = 1, .period = 2, .date = MakeDayMonth(1, 2), .acc_no = -10, .sum = 70});
  books_->AddLine({.voucher = 1, .period = 2, .date = MakeDayMonth(1, 2), .acc_no = 3000, .sum = 70, .debit = false});

  EXPECT_TRUE(Run().success) << ::testing::PrintToString(errors_.lines);
  const auto collective = Account(1500);
  // The collective account's own opening of 500 is replaced by the sum of its members' openings,
  // 100 + 200 = 300, not added to it.
  EXPECT_EQ(collective.AsFloat("OpenBalance"), 300);
  EXPECT_EQ(collective.AsInt("TransCount"), 1);
  // Bit 64 and the in-use bit 128 are both set on the collective account.
  EXPECT_EQ(collective.AsInt("Options") & (64 | 128), 64 | 128);
  // Anna's debit of 70 in period 2 lands on the collective account as well: 300, then 370.
  EXPECT_EQ(money::ReadPeriodArray(collective, "baMnthLedge"), Running({300, 70}));
  const auto anna = books_->Read("tblDebCrd", -10);
  EXPECT_EQ(anna.AsInt("TransCount"), 1);
  EXPECT_EQ(money::ReadPeriodArray(anna, "baMnthLedge"), Running({100, 70}));
  // Carl was created with balance account 0, so the run gives him the collective account of his
  // group, 1500, and a SortValue of 12, equal to his number.
  EXPECT_EQ(books_->Read("tblDebCrd", -12).AsInt("BalanceAccount"), 1500);
  EXPECT_EQ(books_->Read("tblDebCrd", -12).AsInt("SortValue"), 12);
  // The line to the member carries the balance-sheet bit of its entry, the sales line none.
  for (const auto& t : books_->ReadAll("tblTrans"))
    EXPECT_EQ((t.AsInt("Options") & 32) != 0, t.AsInt("AccNo") == -10) << t.AsInt("AccNo");
  // A second run keeps the collective account's balance; it is not added twice.
  EXPECT_TRUE(Run().success);
  EXPECT_EQ(Account(1500).AsFloat("OpenBalance"), 300);
}

TEST_P(RecalcTest, EveryBadLineGetsItsMessageInPeriodAndVoucherOrder) {
  fx_->AddDebCred(20, "Nogroup", 1500, 55);
  fx_->AddDimension(4, accounting::PackCode("AB"), "Widgets", "AB");
  const long long product = accounting::PackCode("ZZ");
  books_->AddLine({.voucher = 6, .period = 14, .acc_no = 1000, .sum = 1});
  books_->AddLine({.voucher = 5, .period = 0, .acc_no = 1000, .sum = 1});
  books_->AddLine({.voucher = 4, .period = 0, .acc_no = 0, .sum = 1, .curr_code = 3});  // third currency: silent
  books_->AddLine({.voucher = 8, .period = 2, .acc_no = 0, .sum = 1});
  books_->AddLine({.voucher = 7, .period = 2, .date = 0, .acc_no = 1000, .sum = 1});
  books_->AddLine({.voucher = 9, .period = 3, .acc_no = 4444, .sum = 1});
  books_->AddLine({.voucher = 10, .period = 3, .acc_no = 1000, .sum = 5, .dept = 0});
  books_->AddLine({.voucher = 11, .period = 3, .acc_no = -77, .sum = 1});
  books_->AddLine({.voucher = 12, .period = 3, .acc_no = 3000, .sum = 1, .dim2 = product});
  books_->AddLine({.voucher = 13, .period = 3, .acc_no = -20, .sum = 2});

  // The first message comes from the check of the debtors' groups, before any line is read. The
  // line messages then follow in period and then voucher order, whatever order the lines were
  // added in. The third-currency voucher 4 fails silently, and voucher 6 in period 14 comes last.
  const auto outcome = Run();
  EXPECT_FALSE(outcome.success);
  // A failed run leaves the mark set, so the books still ask for a recalculation.
  EXPECT_TRUE(fx_->acc().recalc_mark().NeedsRecalc());
  const std::vector<std::string> expected = {
      "*20 Nogroup's group does not exist",
      "Error in period!!!  (Voucher no: 5)",
      "Error in date!!!  (Voucher no: 7)",
      "Account number is ZERO in a transaction\nin voucher no: 8!",
      "Account number 4444 not found!!!  (Voucher no: 9)",
      "Department number 0 not found!!!  (Voucher no: 10)",
      "Debtors/creditors number *77 not found!!!  (Voucher no: 11)",
      "Product number ZZ not found!!!  (Voucher no: 12)",
      "Ledger account # *20\nhas not been assigned to an account group!",
      "Error in period!!!  (Voucher no: 6)",
  };
  EXPECT_EQ(errors_.lines, expected);
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kError),
            std::vector<std::string>{"Recalculate: Errors encountered.\nThe error list will be displayed.\n"
                                     "Please correct and then recalculate."});
  // Lines that fail a check count nowhere; a line whose department is unknown still counts on its account.
  EXPECT_EQ(Account(1000).AsInt("TransCount"), 1);
  // Of the lines on account 1000, only voucher 10 counts: its unknown department gives a message
  // but it still sums the 5. Voucher 13 counts on debtor *20, whose group does not exist, but not
  // on account 1500.
  EXPECT_EQ(money::ClosingBalance(Account(1000), 13, false), 5);
  EXPECT_EQ(books_->Read("tblDebCrd", -20).AsInt("TransCount"), 1);
  EXPECT_EQ(Account(1500).AsInt("TransCount"), 0);
}

// A closing entry may be dated in period 13 (days 1 to 30): it counts, at the
// rate in force at the end of the year. Every other date must be a day of its
// month, leap day included; what is not is refused and summed nowhere.
TEST_P(RecalcTest, DatesMustBeDaysOfTheirMonth) {
  // Year 2024 makes 29 February a valid day. The EUR rate of 0.5 from 1 December is the one in
  // force at the end of the year, so the closing entry of 40 in period 13 gives 20 in the foreign
  // array's period 13 slot, index 12.
  fx_->acc().state.year = 2024;
  fx_->AddRate(1, MakeDayMonth(1, 12), 0.5);
  fx_->acc().state.updated_currency = 1;
  books_->AddLine({.voucher = 1, .period = 13, .date = MakeDayMonth(30, 13), .acc_no = 3000, .sum = 40});
  auto outcome = Run();
  EXPECT_TRUE(outcome.success) << ::testing::PrintToString(errors_.lines);
  EXPECT_EQ(money::ClosingBalance(Account(3000), 13, false), 40);
  EXPECT_EQ(money::ReadPeriodArray(Account(3000), "baForeignLedge")[12], 20);

  struct Case {
    int voucher, period, date;
    bool accepted;
  };
  // The cases are listed in period order, so the refused messages built from them match the order
  // in which the run reports them.
  const Case cases[] = {
      {2, 2, MakeDayMonth(29, 2), true},    // leap day of 2024
      {3, 12, MakeDayMonth(31, 12), true},  //
      {4, 2, MakeDayMonth(30, 2), false},   // messages come in period order
      {5, 3, MakeDayMonth(0, 3), false},    //
      {6, 4, MakeDayMonth(31, 4), false},   //
      {7, 12, 3200, false},                 // day 128 of December
      {8, 13, MakeDayMonth(31, 13), false},
  };
  std::vector<std::string> refused;
  // Starts from the closing entry's 40. Each accepted case adds its 1, giving 42 in the end.
  double summed = 40;
  for (const auto& c : cases) {
    books_->AddLine({.voucher = c.voucher, .period = c.period, .date = c.date, .acc_no = 3000, .sum = 1});
    if (c.accepted) summed += 1;
    else refused.push_back("Error in date!!!  (Voucher no: " + std::to_string(c.voucher) + ")");
  }
  outcome = Run();
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(errors_.lines, refused);
  EXPECT_EQ(money::ClosingBalance(Account(3000), 13, false), summed);
  // Three lines count: the closing entry and the two accepted dates.
  EXPECT_EQ(Account(3000).AsInt("TransCount"), 3);
}

// Figures no input accepts any more, stored by another program: reported,
// left out of every sum, and the run fails instead of writing inf or NaN.
TEST_P(RecalcTest, NonFiniteAndOversizedFiguresAreReportedAndNotSummed) {
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite opening balance on 2000, an infinite line, a line of 1e300 and an ordinary line of
  // 5. Only the 5 is expected to be summed.
  books_->SetOpenBalance("tblAccount", 2000, inf);
  books_->AddLine({.voucher = 1, .period = 2, .acc_no = 1000, .sum = inf});
  books_->AddLine({.voucher = 2, .period = 2, .acc_no = 1000, .sum = 1e300, .debit = false});
  books_->AddLine({.voucher = 3, .period = 2, .acc_no = 1000, .sum = 5});

  const auto outcome = Run();
  EXPECT_FALSE(outcome.success);
  EXPECT_TRUE(fx_->acc().recalc_mark().NeedsRecalc());
  // The opening balance message comes before the line messages, and the lines are reported in
  // voucher order.
  const std::vector<std::string> expected = {
      "Error in opening balance inf of Accounts 2000!",
      "Error in amount inf!!!  (Voucher no: 1)",
      "Error in amount 1e+300!!!  (Voucher no: 2)",
  };
  EXPECT_EQ(errors_.lines, expected);
  EXPECT_EQ(money::ClosingBalance(Account(1000), 13, false), 5);
  EXPECT_EQ(Account(1000).AsInt("TransCount"), 1);
  // No stored array of either account may hold inf or NaN, even where the run refused figures.
  for (const char* field : {"baMnthLedge", "baForeignLedge", "baDebitLedge"})
    for (long long no : {1000, 2000})
      for (double v : books_->Array("tblAccount", no, field)) EXPECT_TRUE(std::isfinite(v)) << field << " of " << no;
}

TEST_P(RecalcTest, BudgetItemsAreCleanedAndCountedOnce) {
  // Budget 3 is the current one, so only the bud3 column counts toward CalcedBudget.
  fx_->acc().state.current_budget = 3;
  books_->AddBudgetItem({.acc_no = 3000, .bud3 = 100});
  books_->AddBudgetItem({.acc_no = 3000, .bud3 = 999});              // duplicate of the first
  books_->AddBudgetItem({.acc_no = 3000, .dept = 100, .bud3 = 50});  // department 100 exists
  books_->AddBudgetItem({.acc_no = 3000, .dept = 20, .bud3 = 10});   // department 20 does not
  books_->AddBudgetItem({.acc_no = 0, .bud1 = 5});
  books_->AddBudgetItem({.acc_no = 1000});  // all four zero
  books_->AddBudgetItem({.acc_no = 1000, .dept = 200, .bud4 = 7});
  auto& masters = fx_->table("tblBudgetM");
  masters.Append();
  masters.Set("No", std::int64_t{1});
  masters.Set("NativeName", std::string(recalc::kPlaceholderMasterName));
  masters.Post();

  // The run fails because of the zero-account item and the item whose department 20 is missing.
  // The duplicate is deleted only with an information message, and its 999 is never summed.
  EXPECT_FALSE(Run().success);
  // Items are visited from the last to the first in account and dimension order.
  EXPECT_EQ(errors_.lines, (std::vector<std::string>{"Accounts 20 used in budget NOT found.  It will be erased!!!",
                                                     "Account number is ZERO in an item\nin the budget table!"}));
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kInformation),
            std::vector<std::string>{"Excess budget item deleted!\n\nPlease mention to Quorvant if you get this\n"
                                     "error message on subsequent recalcs."});
  // On the first run, account 3000 counts 100, 50 and 10, total 160. The item with the missing
  // department is still summed once before it is erased.
  EXPECT_EQ(Account(3000).AsInt("BudCount"), 3);
  EXPECT_EQ(Account(3000).AsFloat("CalcedBudget"), 160);
  EXPECT_EQ(Account(3000).AsFloat("CalcedForBudget"), 160);  // first EUR rate 1.0
  EXPECT_EQ(books_->Read("tblDept", 100).AsFloat("CalcedBudget"), 50);
  // Account 1000's only nonzero figure is in bud4, which budget 3 does not read. It stays in use
  // anyway.
  EXPECT_EQ(Account(1000).AsFloat("CalcedBudget"), 0);
  EXPECT_TRUE(Account(1000).AsInt("Options") & 128);
  // The master row carrying the placeholder name is removed.
  EXPECT_TRUE(books_->ReadAll("tblBudgetM").empty());

  const auto items = books_->ReadAll("tblBudgetD");
  // Four items are gone after the first run: the duplicate, the missing department, the zero
  // account and the all-zero item.
  ASSERT_EQ(items.size(), 3u);
  // The run after the clean-up no longer counts the deleted items.
  EXPECT_TRUE(Run().success) << ::testing::PrintToString(errors_.lines);
  // Without the department 20 item, the second run counts two items on 3000, 100 + 50 = 150, and
  // one item on 1000.
  EXPECT_EQ(Account(3000).AsInt("BudCount"), 2);
  EXPECT_EQ(Account(3000).AsFloat("CalcedBudget"), 150);
  EXPECT_EQ(Account(1000).AsInt("BudCount"), 1);
}

TEST_P(RecalcTest, AnItemWithoutDepartmentIsNoDuplicateOfDepartmentZero) {
  fx_->AddDimension(2, 0, "Head office");
  // Empty and 0 order alike, so the two items without department do not stand together.
  books_->AddBudgetItem({.acc_no = 3000, .bud1 = 10});
  books_->AddBudgetItem({.acc_no = 3000, .dept = 0, .bud1 = 20});
  books_->AddBudgetItem({.acc_no = 3000, .bud1 = 400});  // duplicate of the first

  // Only the third item is a duplicate and is deleted. The item without a department and the one
  // for department 0 are both kept and both summed: 10 + 20 = 30, with department 0 getting its
  // own 20.
  EXPECT_TRUE(Run().success) << ::testing::PrintToString(errors_.lines);
  EXPECT_EQ(fx_->messages().Texts(RecordedMessages::Entry::kInformation).size(), 1u);
  ASSERT_EQ(books_->ReadAll("tblBudgetD").size(), 2u);
  EXPECT_EQ(Account(3000).AsInt("BudCount"), 2);
  EXPECT_EQ(Account(3000).AsFloat("CalcedBudget"), 30);
  EXPECT_EQ(books_->Read("tblDept", 0).AsFloat("CalcedBudget"), 20);
}

TEST_P(RecalcTest, ReferencesAreRepairedWithAMessagePerProblem) {
  // Group 12 appears twice, and group 40 names a parent, 99, that does not exist.
  auto& groups = fx_->table("tblAccGrp");
  for (const auto& [no, parent, name] : std::vector<std::tuple<int, int, std::string>>{
           {12, -1, "Twelve"}, {12, -1, "Twelve again"}, {40, 99, "Orphan"}}) {
    groups.Append();
    groups.Set("No", std::int64_t{no});
    groups.Set("ParentNo", std::int64_t{parent});
    groups.Set("NativeName", name);
    groups.Post();
  }
  // Account 5000 belongs to the surviving group 12. Account 6000 names group 77, which does not
  // exist.
  fx_->AddAccount(5000, "Twelve's", false, 12);
  fx_->AddAccount(6000, "Lost", false, 77);
  auto& debcred_groups = fx_->table("tblDebCrdGrp");
  debcred_groups.Append();
  debcred_groups.Set("No", std::int64_t{9});
  debcred_groups.Set("ParentNo", std::int64_t{-1});
  debcred_groups.Set("NativeName", std::string("Nocollective"));
  debcred_groups.Post();
  // An extra options row for 2020. After the run, exactly one options row must remain, with Year
  // 2026.
  auto& options = fx_->table("tblOption");
  options.Append();
  options.Set("Year", std::int64_t{2020});
  options.Post();

  EXPECT_FALSE(Run().success);
  // The duplicate group 12 is removed without a message. The other three problems each get one
  // message.
  EXPECT_EQ(errors_.lines,
            (std::vector<std::string>{"Account group: Orphan does not have a valid parent group - deleting group",
                                      "6000 Lost's account group does not exist!",
                                      "Debitor / creditor group: Nocollective does not have a valid balance account"}));
  const auto remaining = books_->ReadAll("tblAccGrp");
  EXPECT_EQ(std::count_if(remaining.begin(), remaining.end(), [](const db::Record& g) { return g.AsInt("No") == 12; }),
            1);
  EXPECT_EQ(std::count_if(remaining.begin(), remaining.end(), [](const db::Record& g) { return g.AsInt("No") == 40; }),
            0);
  // Group 12 gets the in-use bit 128 because account 5000 names it. Group 8 stays 0 because no
  // account names it.
  EXPECT_EQ(books_->Read("tblAccGrp", 12).AsInt("Options"), 128);
  EXPECT_EQ(books_->Read("tblAccGrp", 8).AsInt("Options"), 0);  // no account names group 8
  EXPECT_EQ(Account(5000).AsInt("GroupNo"), 12);
  // The account whose group did not exist is moved to group 0.
  EXPECT_EQ(Account(6000).AsInt("GroupNo"), 0);
  EXPECT_EQ(Account(3000).AsInt("Options") & 64, 0);
  EXPECT_EQ(books_->ReadAll("tblOption").size(), 1u);
  EXPECT_EQ(books_->ReadAll("tblOption")[0].AsInt("Year"), 2026);
}

TEST_P(RecalcTest, OpeningBalanceCheckLooksAtBalanceSheetAccountsOnly) {
  struct Case {
    double cash, suppliers, sales;
    bool balanced;
  };
  for (const auto& c : std::vector<Case>{
           {100, -100, 55, true}, {100, -99.99, 0, false}, {100, -99.996, 0, true}}) {  // 0.004 rounds to zero
    books_->SetOpenBalance("tblAccount", 1000, c.cash);
    books_->SetOpenBalance("tblAccount", 2000, c.suppliers);
    books_->SetOpenBalance("tblAccount", 3000, c.sales);
    // Run(true) turns on the opening balance check. The same figures must always pass with
    // Run(false).
    EXPECT_EQ(Run(true).success, c.balanced) << c.suppliers;
    if (!c.balanced) {
      EXPECT_EQ(errors_.lines, (std::vector<std::string>{"The sum of the account's OPENING balances is NOT balanced!",
                                                         "Difference between Debit and Credit is: 0.01"}));
    }
    // Without the box checked nothing is compared.
    EXPECT_TRUE(Run(false).success) << c.suppliers;
  }
}

TEST_P(RecalcTest, ARecordGoneBeforeWriteBackIsReportedAndNoOtherRecordTakesItsFigures) {
  books_->AddLine({.voucher = 1, .period = 1, .acc_no = 3000, .sum = 40, .debit = false});
  books_->AddLine({.voucher = 1, .period = 1, .acc_no = 1000, .sum = 40});
  // A budget item with account 0 produces a message after the accounts have been read. This lets
  // the hook delete account 3000 between reading and writing back.
  books_->AddBudgetItem({.acc_no = 0, .bud1 = 1});  // its message comes after the accounts were read
  // Acts only on the zero-account message, matched on the start of its text. It deletes account
  // 3000 directly through the backend, behind the run's back.
  errors_.hook = [&](const std::string& text) {
    if (text.rfind("Account number is ZERO in an item", 0) != 0) return;
    auto sql = "DELETE FROM " + db::Database::Quote(fx_->table("tblAccount").name()) + " WHERE " +
               db::Database::Quote("No") + " = 3000";
    fx_->db().backend().Exec(sql);
  };
  EXPECT_FALSE(Run().success);
  // The missing record is reported as the last message. Account 1000 still gets its own figures,
  // and no row 3000 is written again.
  EXPECT_EQ(errors_.lines.back(), "3000 Writeback Debtors/creditors not found!");
  EXPECT_EQ(Account(1000).AsInt("TransCount"), 1);
  EXPECT_EQ(money::ClosingBalance(Account(1000), 1, false), 40);
  for (const auto& a : books_->ReadAll("tblAccount")) EXPECT_NE(a.AsInt("No"), 3000);
}

TEST_P(RecalcTest, AFailedWriteBackIsUndoneWholeAndTheRunFails) {
  fx_->AddDebCred(10, "Anna", 1500, 1);
  books_->AddLine({.voucher = 1, .period = 1, .acc_no = -10, .sum = 40});
  books_->AddLine({.voucher = 1, .period = 1, .acc_no = 3000, .sum = 40, .debit = false});
  const std::string debcred = db::Database::Quote(fx_->table("tblDebCrd").name());
  const std::string column = db::Database::Quote("baMnthLedge");
  // A stale collective account the run repairs before it sums: the repair goes with the rest.
  fx_->db().backend().Exec("UPDATE " + debcred + " SET " + db::Database::Quote("BalanceAccount") + " = 4321");
  // SQLite aborts the update with RAISE(ABORT), while PostgreSQL needs a plpgsql trigger function
  // that raises. Either way, any update of baMnthLedge on the debtors table fails.
  if (GetParam().kind == test::BackendKind::Sqlite) {
    fx_->db().backend().Exec("CREATE TRIGGER refuse BEFORE UPDATE OF " + column + " ON " + debcred +
                             " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
  } else {
    fx_->db().backend().Exec(
        "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by test'; END $$ "
        "LANGUAGE plpgsql");
    fx_->db().backend().Exec("CREATE TRIGGER refuse BEFORE UPDATE OF " + column + " ON " + debcred +
                             " FOR EACH ROW EXECUTE FUNCTION refuse()");
  }
  const auto outcome = Run();
  EXPECT_FALSE(outcome.success);
  // The run reports a rollback and a single message saying nothing was stored.
  EXPECT_TRUE(outcome.rolled_back);
  ASSERT_EQ(errors_.lines.size(), 1u);
  EXPECT_NE(errors_.lines[0].find("nothing was stored"), std::string::npos) << errors_.lines[0];
  // The accounts were written before the debtors failed: undone with them.
  EXPECT_TRUE(Account(3000).IsNull("baMnthLedge"));
  EXPECT_EQ(Account(3000).AsInt("TransCount"), 0);
  // The repaired balance account is back at 4321, the mark is still set, and no transaction is
  // left open.
  EXPECT_EQ(books_->Read("tblDebCrd", -10).AsInt("BalanceAccount"), 4321);
  EXPECT_TRUE(fx_->acc().recalc_mark().NeedsRecalc());
  EXPECT_FALSE(fx_->db().InTransaction());
}

TEST_P(RecalcTest, RefusedWithoutALogin) {
  // Without a login the call itself fails, so there is no outcome to inspect.
  fx_->acc().login.LogOff();
  auto result = recalc::RecalculateBalances(fx_->acc(), errors_);
  EXPECT_FALSE(result.ok());
}

// Every test above runs on each Setting, named through SettingName.
INSTANTIATE_TEST_SUITE_P(Engines, RecalcTest, ::testing::ValuesIn(Settings()), SettingName);

}  // namespace
}  // namespace qv
