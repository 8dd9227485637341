// The balance list, the status and result reports, the budget-item list, the
// plans and the export-group report over a small accounting, prepared as the
// report generator prepares them and read back through the pages' display lists.
#include <gtest/gtest.h>

#include "accounting/data_services.h"
#include "figure_fixture.h"
#include "reporting/reports/balance_report.h"

namespace qv {
namespace {

using test::FigureReportsTest;
using Rows = std::vector<std::string>;

TEST_F(FigureReportsTest, BalanceListShowsOpeningDebitsCreditsAndClosingWithTotals) {
  AddLedger();
  struct Case {
    const char* name;
    int from_period, to_period;
    bool used_only;
    Rows rows;
  };
  const Case cases[] = {
      {"whole year", 1, 12, true,
       {"1000 | Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "Accumulated totals | 2 account(s) printed | 1,500.00 | 180.00 | -30.00 | 1,650.00"}},
      {"from March", 3, 12, true,
       {"1000 | Cash | 1,600.00 | 50.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "Accumulated totals | 2 account(s) printed | 1,600.00 | 80.00 | -30.00 | 1,650.00"}},
      {"unused too", 1, 12, false,
       {"1000 | Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "1900 | Petty cash | 0.00 | 0.00 | 0.00 | 0.00",
        "Accumulated totals | 3 account(s) printed | 1,500.00 | 180.00 | -30.00 | 1,650.00"}},
  };
  for (const auto& c : cases) {
    auto request = Request(reports::ReportPage::kBalances);
    request.from_text = "1000";
    request.to_text = "1900";
    request.from_period = c.from_period;
    request.to_period = c.to_period;
    request.used_only = c.used_only;
    EXPECT_EQ(Body(request), c.rows) << c.name;
  }
}

TEST_F(FigureReportsTest, BalanceListTitlesFollowTheMode) {
  AddLedger();
  auto accounts = Request(reports::ReportPage::kBalances);
  EXPECT_EQ(Titles(accounts), "Number | Name | Opening balance | Debit | Credit | Closing balance");
  auto departments = Request(reports::ReportPage::kBalances);
  departments.table_level = 2;
  EXPECT_EQ(Titles(departments), "Number | Name | Accounts | Budget | Budget-Accounts | ");
}

TEST_F(FigureReportsTest, DepartmentBalanceListSetsActualAgainstBudget) {
  AddLedger();
  auto request = Request(reports::ReportPage::kBalances);
  request.table_level = 2;
  EXPECT_EQ(Body(request), (Rows{"10 | Sales dept | -150.00 | -400.00 | -250.00 | ",
                                 "20 | Service dept | 0.00 | -100.00 | -100.00 | ",
                                 "Accumulated totals | 2 account(s) printed | -150.00 | -500.00 | -350.00 | "}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using test::FigureReportsTest;
using Rows = std::vector<std::string>;

const std::string kIncomeTotals = "-150.00 | -500.00 | -350.00 | 30.00 | ---";

TEST_F(FigureReportsTest, ResultReportLevelsOfDetailPrintExactlyTheirLines) {
  AddLedger();
  struct Case {
    int detail;
    Rows rows;
  };
  const std::string summary = "Result in the period: | -150.00 | -500.00 | -350.00 |  | ";
  const Case cases[] = {
      {0,
       {"Income", "3900 Other | 0.00 | 0.00 | 0.00 | --- | ---", "Sales income",
        "3100 Services | 0.00 | -100.00 | -100.00 | 0.00 | ---", "3000 Sales | -150.00 | -400.00 | -250.00 | 37.50 | ---",
        "Other income", "Subtotal for Other income | 0.00 | 0.00 | 0.00 | --- | ---",
        "Subtotal for Sales income | " + kIncomeTotals, "Total Income | " + kIncomeTotals, summary}},
      {1, {"Total Income | " + kIncomeTotals, summary}},
      {2,
       {"Income", "3900 Other | 0.00 | 0.00 | 0.00 | --- | ---", "Sales income | " + kIncomeTotals,
        "Total Income | " + kIncomeTotals, summary}},
  };
  for (const auto& c : cases) {
    auto request = Request(reports::ReportPage::kResult);
    request.used_only = false;
    request.detail_level = c.detail;
    EXPECT_EQ(Body(request), c.rows) << "level of detail " << c.detail;
  }
}

TEST_F(FigureReportsTest, StatusReportListsBalanceGroupsWithOpeningDebitsCreditsAndClosing) {
  AddLedger();
  const std::string totals = "1,500.00 | 180.00 | -30.00 | 1,650.00";
  EXPECT_EQ(Body(Request(reports::ReportPage::kStatus)),
            (Rows{"Assets", "Current assets", "1000 Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00",
                  "1500 Bank | 0.00 | 30.00 | 0.00 | 30.00", "Subtotal for Current assets | " + totals,
                  "Total Assets | " + totals, "Assets - Debts: | " + totals}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using test::FigureReportsTest;
using Rows = std::vector<std::string>;

TEST_F(FigureReportsTest, BudgetItemsAreListedPerAccountWithTheirShareAndTotals) {
  AddLedger();
  // A second item on 3000 without a department, and two on 3900 that leave its budget at 0.
  test::BudgetSpec more;
  more.acc_no = 3000;
  more.bud1 = -100;
  books_->AddBudgetItem(more);
  more.acc_no = 3900;
  for (const auto& [dept, amount] : {std::pair{10, 50.0}, {20, -50.0}}) {
    more.dept = dept;
    more.bud1 = amount;
    books_->AddBudgetItem(more);
  }
  Recalculate();
  auto request = Request(reports::ReportPage::kBudget);
  request.from_text = "3000";
  request.to_text = "3900";
  EXPECT_EQ(Body(request), (Rows{"3000 Sales",
                                 "10 Sales dept | [none] | -400.00 |  |  | 80",
                                 "[none] | [none] | -100.00 |  |  | 20",
                                 "Total this account | -500.00",
                                 "3100 Services",
                                 "20 Service dept | [none] | -100.00 |  |  | 100",
                                 "Total this account | -100.00",
                                 "3900 Other",
                                 "10 Sales dept | [none] | 50.00 |  |  | **",
                                 "20 Service dept | [none] | -50.00 |  |  | **",
                                 "Total this account | 0.00",
                                 "5 transaction(s) printed | -600.00"}));
}

}  // namespace
}  // namespace qv
