// The filtered recalculation into the report's memory tables, on both engines.
#include <gtest/gtest.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "recalc/filtered_recalc.h"
#include "recalc/recalculation.h"
#include "recalc_builders.h"

namespace qv {
namespace {

using accounting::MakeDayMonth;
using recalc::DimensionFilter;
using test::BudgetSpec;
using test::LineSpec;

// Each test starts from fully recalculated books holding the small chart plus goods account 4000,
// departments 10 and 20, and a rate of 0.5 from 1 March. Sales are 300 for department 10 in period
// 1, 70 for department 20 in period 3 and 5 for department 10 in period 3. Voucher 4 moves 9 from
// cash to goods in period 4.
class FilteredRecalcTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<test::OpenAccounting>(GetParam(), 6);
    books_ = std::make_unique<test::RecalcBooks>(*fx_);
    books_->AddSmallChart();
    fx_->AddAccount(4000, "Goods", false, 3);
    fx_->AddDimension(2, 10, "North");
    fx_->AddDimension(2, 20, "South");
    fx_->AddRate(1, MakeDayMonth(1, 3), 0.5);
    fx_->acc().state.updated_currency = 1;

    books_->SetOpenBalance("tblAccount", 1000, 100);
    books_->SetOpenBalance("tblAccount", 2000, -100);
    books_->SetOpenBalance("tblAccount", 3000, 40);  // a result account's opening balance is left out
    Sale(1, 1, 10, 300);
    Sale(2, 3, 20, 70);
    Sale(3, 3, 10, 5);
    books_->AddLine({.voucher = 4, .period = 4, .date = MakeDayMonth(1, 4), .acc_no = 4000, .sum = 9});
    // Voucher 4 has no department, so any non-empty department filter leaves it uncounted.
    books_->AddLine({.voucher = 4, .period = 4, .date = MakeDayMonth(1, 4), .acc_no = 1000, .sum = 9, .debit = false});
    // A line in a third currency is neither copied nor counted.
    books_->AddLine(
        {.voucher = 5, .period = 2, .date = MakeDayMonth(1, 2), .acc_no = 3000, .sum = 999, .curr_code = 3});
    books_->AddBudgetItem({.acc_no = 3000, .dept = 10, .bud1 = 1000, .bud2 = 7});
    books_->AddBudgetItem({.acc_no = 3000, .dept = 20, .bud1 = 500});
    books_->AddBudgetItem({.acc_no = 4000, .bud1 = 0});  // all zero: the pass cleans it away

    CollectedErrors full_errors;
    // The mark comes first so RecalculateBalances runs a full pass; the stored arrays are then
    // current for every filtered run to compare against.
    fx_->acc().recalc_mark().MarkNeedRecalc();
    auto full = recalc::RecalculateBalances(fx_->acc(), full_errors);
    ASSERT_TRUE(full.ok() && full->success) << ::testing::PrintToString(full_errors.lines);
  }

  // A sale on credit to the cash account in the department given.
  void Sale(long long voucher, int period, long long dept, double amount) {
    const int date = MakeDayMonth(2, period);
    books_->AddLine({.voucher = voucher, .period = period, .date = date, .acc_no = 1000, .sum = amount, .dept = dept});
    books_->AddLine({.voucher = voucher,
                     .period = period,
                     .date = date,
                     .acc_no = 3000,
                     .sum = amount,
                     .debit = false,
                     .dept = dept});
  }

  // Errors are cleared first so each run's errors stand on their own.
  bool Run(const DimensionFilter& filter) {
    errors_.lines.clear();
    return recalc::RecalculateFilteredTransactions(fx_->acc(), filter, tables_, errors_);
  }

  // Looks an account up in the report's memory table, not in tblAccount.
  const db::Record& Copy(long long no) {
    const db::Record* r = tables_.accounts.Find(no);
    EXPECT_NE(r, nullptr) << no;
    return *r;
  }

  std::unique_ptr<test::OpenAccounting> fx_;
  std::unique_ptr<test::RecalcBooks> books_;
  recalc::ReportTables tables_;
  CollectedErrors errors_;
};

TEST_P(FilteredRecalcTest, EmptyFilterGivesTheStoredFiguresWithoutOpeningBalances) {
  ASSERT_TRUE(Run({}));
  EXPECT_TRUE(errors_.lines.empty()) << ::testing::PrintToString(errors_.lines);
  ASSERT_EQ(tables_.accounts.records().size(), books_->ReadAll("tblAccount").size());
  for (long long no : {3000LL, 4000LL}) {
    const auto stored = books_->Read("tblAccount", no);
    const auto copy = Copy(no);
    for (const char* field : {"baMnthLedge", "baForeignLedge"}) {
      const double open = stored.AsFloat(field == std::string("baMnthLedge") ? "OpenBalance" : "ForOpenBalance");
      const auto expected = money::ReadPeriodArray(stored, field);
      const auto got = money::ReadPeriodArray(copy, field);
      // For result accounts the copy holds only movements: each period's stored running balance
      // minus the stored opening, e.g. minus 40 for sales 3000.
      for (int k = 0; k < money::kPeriods; ++k) EXPECT_DOUBLE_EQ(got[k], expected[k] - open) << no << field << k;
    }
    // A result account's copy has no opening balance and no debit array.
    EXPECT_TRUE(copy.IsNull("OpenBalance"));
    EXPECT_TRUE(copy.IsNull("baDebitLedge"));
    // Bit 128 of Options marks the copied account as in use.
    EXPECT_TRUE(copy.AsInt("Options") & 128);
  }
  // Balance-sheet accounts keep every stored figure.
  const auto cash = books_->Read("tblAccount", 1000);
  EXPECT_EQ(money::ReadPeriodArray(Copy(1000), "baMnthLedge"), money::ReadPeriodArray(cash, "baMnthLedge"));
  EXPECT_EQ(Copy(1000).AsFloat("OpenBalance"), 100);
  // Every line but the third-currency one, ordered by account, period, voucher.
  const auto& lines = tables_.transactions.lines();
  // Three sales and voucher 4 make 4 × 2 = 8 lines; voucher 5's line in currency 3 is left out.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(tables_.transactions.index(), recalc::TransReportTable::Index::kAccNoPer);
  EXPECT_EQ(*lines.front().AccNo(), 1000);
  EXPECT_EQ(*lines.back().AccNo(), 4000);
  // Both budget items of the sales account in column 1 (the current one).
  EXPECT_EQ(Copy(3000).AsFloat("CalcedBudget"), 1500);
}

TEST_P(FilteredRecalcTest, ADepartmentFilterCountsOnlyItsLinesAndBudgets) {
  // The first list holds the departments, {10} here; the three empty lists accept any dimension
  // value.
  ASSERT_TRUE(Run({.lists = {{{10}, {}, {}, {}}}}));
  EXPECT_TRUE(errors_.lines.empty()) << ::testing::PrintToString(errors_.lines);
  // Periods 1 and 3 of department 10; the department-20 line of period 3 is copied but not counted.
  money::PeriodArray expected{};
  // Indices 0 and 1 (periods 1 and 2) hold -300, and from index 2 (period 3) on -305. Sales are
  // credits, so the balances are negative.
  for (int k = 0; k < money::kPeriods; ++k) expected[k] = k < 2 ? -300 : -305;
  EXPECT_EQ(money::ReadPeriodArray(Copy(3000), "baMnthLedge"), expected);
  // Foreign: 1 January's rate 1.0 before March, 0.5 from March.
  EXPECT_DOUBLE_EQ(money::ReadPeriodArray(Copy(3000), "baForeignLedge")[12], -302.5);
  // The filter changes only what is counted: all 8 lines are still copied.
  EXPECT_EQ(tables_.transactions.size(), 8u);
  // Goods has no line of department 10: empty arrays, no in-use bit.
  EXPECT_EQ(money::ReadPeriodArray(Copy(4000), "baMnthLedge"), money::PeriodArray{});
  EXPECT_FALSE(Copy(4000).AsInt("Options") & 128);
  // Only the department-10 item of 1000 counts, not the 1500 the empty filter gave.
  EXPECT_EQ(Copy(3000).AsFloat("CalcedBudget"), 1000);
  EXPECT_EQ(Copy(3000).AsFloat("CalcedForBudget"), 1000);
}

TEST_P(FilteredRecalcTest, TheLedgerTablesAreLeftAsTheyWere) {
  const auto accounts = books_->ReadAll("tblAccount");
  const auto lines = books_->ReadAll("tblTrans");
  const auto depts = books_->ReadAll("tblDept");
  const auto budget = books_->ReadAll("tblBudgetD");
  // The filtered run writes only to the memory tables in tables_, which the comparisons below
  // check.
  ASSERT_TRUE(Run({.lists = {{{20}, {}, {}, {}}}}));
  EXPECT_EQ(books_->ReadAll("tblAccount"), accounts);
  EXPECT_EQ(books_->ReadAll("tblTrans"), lines);
  EXPECT_EQ(books_->ReadAll("tblDept"), depts);
  EXPECT_EQ(books_->ReadAll("tblBudgetD"), budget);
  // The display currency stays 0 after the run.
  EXPECT_EQ(fx_->acc().display_currency().DisplayCurrency(), 0);
}

TEST_P(FilteredRecalcTest, BudgetItemsOfAMissingAccountAreReportedAndKept) {
  books_->AddBudgetItem({.acc_no = 5555, .dept = 10, .bud1 = 3});
  ASSERT_TRUE(Run({.lists = {{{10}, {}, {}, {}}}}));
  ASSERT_EQ(errors_.lines.size(), 1u);
  // The error names the account level's caption and the missing number 5555.
  EXPECT_EQ(errors_.lines[0], fx_->acc().codes().LevelCaption(0, 1, false) + " number 5555 not found!!!");
  // Three items remain: 3000/10, 3000/20 and 5555. The all-zero 4000 item was removed by the full
  // pass in SetUp, and the unknown account's item is not.
  EXPECT_EQ(books_->ReadAll("tblBudgetD").size(), 3u);
}

// Each of the four lists filters one dimension. An empty list accepts anything, including a
// missing value; a non-empty list needs a value that is in the list.
TEST(DimensionFilterTest, ListsAcceptTheirNumbersAndAnEmptyListAcceptsAll) {
  const DimensionFilter filter{.lists = {{{10, 30}, {}, {7}, {}}}};
  struct Case {
    recalc::DimValues dims;
    bool accepted;
  } cases[] = {
      {{10, std::nullopt, 7, std::nullopt}, true},
      {{30, 99, 7, 5}, true},
      {{20, std::nullopt, 7, std::nullopt}, false},
      {{std::nullopt, std::nullopt, 7, std::nullopt}, false},  // an empty department is not in {10, 30}
      {{10, std::nullopt, std::nullopt, std::nullopt}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(filter.Accepts(c.dims), c.accepted);
  // A filter is active once any list is non-empty; a default one has none.
  EXPECT_TRUE(filter.Active());
  EXPECT_FALSE(DimensionFilter{}.Active());
}

QV_ON_EVERY_BACKEND(FilteredRecalcTest);

}  // namespace
}  // namespace qv
