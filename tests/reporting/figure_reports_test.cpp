// The balance list, the status and result reports, the budget-item list, the
// plans and the export-group report over a small accounting, prepared as the
// report generator prepares them and read back through the pages' display lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/amount_format.h"
#include "accounting/key_codes.h"
#include "accounting/opening.h"
#include "catalogue/catalogue.h"
#include "db/table.h"
#include "figure_fixture.h"
#include "money/period_array.h"
#include "reporting/reports/figure_reports.h"

namespace qv {
namespace {

using test::FigureReportsTest;
using Rows = std::vector<std::string>;

// For Cash over the whole year: opening 1,500, debits 100 + 50 = 150, credit 30 to Bank, closing
// 1,500 + 150 - 30 = 1,620. From March, February's 100 moves into the opening (1,600) and only
// May's 50 remains as a debit.
TEST_F(FigureReportsTest, BalanceListShowsOpeningDebitsCreditsAndClosingWithTotals) {
  AddLedger();
  struct Case {
    const char* name;
    int from_period, to_period;
    bool used_only;
    Rows rows;
  };
  const Case cases[] = {
      {"whole year",
       1,
       12,
       true,
       {"1000 | Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "Accumulated totals | 2 account(s) printed | 1,500.00 | 180.00 | -30.00 | 1,650.00"}},
      {"from March",
       3,
       12,
       true,
       {"1000 | Cash | 1,600.00 | 50.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "Accumulated totals | 2 account(s) printed | 1,600.00 | 80.00 | -30.00 | 1,650.00"}},
      {"unused too",
       1,
       12,
       false,
       {"1000 | Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
        "1900 | Petty cash | 0.00 | 0.00 | 0.00 | 0.00",
        "Accumulated totals | 3 account(s) printed | 1,500.00 | 180.00 | -30.00 | 1,650.00"}},
  };
  for (const auto& c : cases) {
    auto request = Request(reports::ReportPage::kBalances);
    // The range 1000 to 1900 keeps the income accounts out of the list.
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
  // With table_level 2, the list runs over the dimension entries added at level 2 and sets actual
  // figures against the budget.
  departments.table_level = 2;
  EXPECT_EQ(Titles(departments), "Number | Name | Accounts | Budget | Budget-Accounts | ");
}

TEST_F(FigureReportsTest, DepartmentBalanceListSetsActualAgainstBudget) {
  AddLedger();
  auto request = Request(reports::ReportPage::kBalances);
  request.table_level = 2;
  // Department 10 holds credits of 100 + 50 = -150 against a budget of -400, so Budget-Accounts is
  // -400 - (-150) = -250.
  EXPECT_EQ(Body(request),
            (Rows{"10 | Sales dept | -150.00 | -400.00 | -250.00 | ", "20 | Service dept | 0.00 | -100.00 | -100.00 | ",
                  "Accumulated totals | 2 account(s) printed | -150.00 | -500.00 | -350.00 | "}));
}

// -150 of a -500 budget is 30.00 % used; the difference is -500 - (-150) = -350.
const std::string kIncomeTotals = "-150.00 | -500.00 | -350.00 | 30.00";

TEST_F(FigureReportsTest, ResultReportLevelsOfDetailPrintExactlyTheirLines) {
  AddLedger();
  struct Case {
    int detail;
    Rows rows;
  };
  const std::string summary = "Result in the period: | -150.00 | -500.00 | -350.00 | ";
  // 3000 has used -150 / -400 = 37.50 %, and 3900, with budget 0, shows "---". Group 211 has no
  // accounts, yet at level 0 it still prints its caption and a zero subtotal; level 2 puts
  // subgroup totals on the caption line.
  const Case cases[] = {
      {0,
       {"Income", "3900 Other | 0.00 | 0.00 | 0.00 | ---", "Sales income",
        "3100 Services | 0.00 | -100.00 | -100.00 | 0.00",
        "3000 Sales | -150.00 | -400.00 | -250.00 | 37.50", "Other income",
        "Subtotal for Other income | 0.00 | 0.00 | 0.00 | ---", "Subtotal for Sales income | " + kIncomeTotals,
        "Total Income | " + kIncomeTotals, summary}},
      {1, {"Total Income | " + kIncomeTotals, summary}},
      {2,
       {"Income", "3900 Other | 0.00 | 0.00 | 0.00 | ---", "Sales income | " + kIncomeTotals,
        "Total Income | " + kIncomeTotals, summary}},
  };
  for (const auto& c : cases) {
    auto request = Request(reports::ReportPage::kResult);
    request.used_only = false;
    request.detail_level = c.detail;
    EXPECT_EQ(Body(request), c.rows) << "level of detail " << c.detail;
  }
  // "% of all" (a share of the unfiltered budget) is there only under a dimension filter.
  auto plain = Request(reports::ReportPage::kResult);
  EXPECT_EQ(Titles(plain), "Accounting | Budget | Bud.-Acc. | % used");
  auto filtered = Request(reports::ReportPage::kResult);
  // An entry in filter_entries[0] acts as a dimension filter and adds the "% of all" column.
  filtered.filter_entries[0] = {"10"};
  EXPECT_EQ(Titles(filtered), "Accounting | Budget | Bud.-Acc. | % used | % of all");
}

TEST_F(FigureReportsTest, StatusReportListsBalanceGroupsWithOpeningDebitsCreditsAndClosing) {
  AddLedger();
  const std::string totals = "1,500.00 | 180.00 | -30.00 | 1,650.00";
  // Only balance groups appear, so Income is absent, and the figures match the balance list's
  // whole-year rows.
  EXPECT_EQ(Body(Request(reports::ReportPage::kStatus)),
            (Rows{"Assets", "Current assets", "1000 Cash | 1,500.00 | 150.00 | -30.00 | 1,620.00",
                  "1500 Bank | 0.00 | 30.00 | 0.00 | 30.00", "Subtotal for Current assets | " + totals,
                  "Total Assets | " + totals, "Assets - Debts: | " + totals}));
}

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
  // An empty department orders like 0, before department 10.
  EXPECT_EQ(Body(request),
            (Rows{"3000 Sales", "[none] | [none] | -100.00 | [none] | [none] | 20",
                  "10 Sales dept | [none] | -400.00 | [none] | [none] | 80", "Total this account | -500.00",
                  "3100 Services", "20 Service dept | [none] | -100.00 | [none] | [none] | 100",
                  "Total this account | -100.00", "3900 Other", "10 Sales dept | [none] | 50.00 | [none] | [none] | **",
                  "20 Service dept | [none] | -50.00 | [none] | [none] | **", "Total this account | 0.00",
                  "5 budget item(s) printed | -600.00"}));
  // One signed amount per item: no credit column; the heading names the account range.
  EXPECT_EQ(Titles(request).find("Credit"), std::string::npos) << Titles(request);
  const auto all = AllLines(request);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& line) {
    return line.find("Budget items of accounts 3000 to 3900") != std::string::npos;
  }));
}

TEST_F(FigureReportsTest, PlansListRecordsWithTheirGroupsShadingTheFirstRow) {
  AddLedger();
  // 1900 loses its group and prints "[none]"; 3100 points at group 99, which does not exist, and
  // prints "[NOT FOUND]".
  books_->SetField("tblAccount", 1900, "GroupNo", db::Value{});
  books_->SetField("tblAccount", 3100, "GroupNo", db::Value(std::int64_t{99}));
  const std::string footer = "Report created 1970-01-01 at 00:00 by ADMIN  | page 1";
  auto accounts = Request(reports::ReportPage::kAccountingPlan);
  accounts.used_only = false;
  accounts.from_text = accounts.to_text = "1000";  // the number range does not apply
  // Shading marks every other row starting with the first: 1000, 1900 and 3100.
  EXPECT_EQ(AllLines(accounts, true),
            (Rows{"Demo Trading AS, Main office - 2026 | Accounts plan", "Num. | Group | Name",
                  "# 1000 | Current assets | Cash", "1500 | Current assets | Bank", "# 1900 | [none] | Petty cash",
                  "3000 | Sales income | Sales", "# 3100 | [NOT FOUND] | Services", "3900 | Income | Other",
                  "6 | account lines printed", footer}));

  auto departments = Request(reports::ReportPage::kAccountingPlan);
  departments.table_level = 2;
  EXPECT_EQ(AllLines(departments),
            (Rows{"Demo Trading AS, Main office - 2026 | " + acc().codes().LevelCaption(0, 2) + " plan",
                  "Num. |  | Name", "10 | Sales dept", "20 | Service dept", "2 | account lines printed", footer}));

  auto result_only = Request(reports::ReportPage::kAccountingPlan);
  result_only.used_only = false;
  // kResult keeps only the accounts that are not balance accounts.
  result_only.display = reports::DisplaySelection::kResult;
  EXPECT_EQ(Body(result_only), (Rows{"3000 | Sales income | Sales", "3100 | [NOT FOUND] | Services",
                                     "3900 | Income | Other", "3 | account lines printed", footer}));
}

TEST_F(FigureReportsTest, GroupPlanShowsEmptyGroupsAndCountsOnlyPrintedAccounts) {
  AddLedger();
  auto grouped = Request(reports::ReportPage::kAccountingPlan);
  grouped.sorted_by_groups = true;
  // used_only keeps its default, so unused 1900 and 3900 are dropped and 4 accounts are counted.
  // Shading restarts in each group, which is why 3100 is marked again.
  EXPECT_EQ(AllLines(grouped, true),
            (Rows{"Demo Trading AS, Main office - 2026 | Accounts plan", "Num. | Name", "Assets", "Current assets",
                  "# 1000 Cash", "1500 Bank", "Income", "Sales income", "# 3100 Services", "3000 Sales", "Other income",
                  "4 accounts printed", "Report created 1970-01-01 at 00:00 by ADMIN  | page 1"}));
  // "Income" keeps its caption though its one account (3900, unused) is filtered out.
  // A group plan of departments shows nothing.
  grouped.table_level = 2;
  reports::PreparedReport prepared;
  ASSERT_FALSE(preparation_->Prepare(grouped, db::DateTime{}, prepared));
  // Preparation accepts the department group plan, but no report is built for it.
  EXPECT_EQ(reports::MakeFigureReport(acc(), prepared, preparation_->tables()), nullptr);
}

TEST_F(FigureReportsTest, ExportGroupsTotalPerCodeAndDimensionsAndCloseWithTheCounterTotal) {
  AddLedger();
  for (const auto& [no, code] : {std::pair{1000, "CSH"}, {1500, "BNK"}, {3000, "SAL"}})
    books_->SetField("tblAccount", no, "ExportCodeStr", db::Value(std::string(code)));
  // Voucher 4 puts department 10 on all three accounts.
  for (const auto& [no, sum, debit] : {std::tuple{1000, 100.0, true}, {1500, 30.0, false}, {3000, 70.0, false}}) {
    test::LineSpec line;
    line.voucher = 4;
    line.period = 6;
    line.date = accounting::MakeDayMonth(10, 6);
    line.acc_no = no;
    line.sum = sum;
    line.debit = debit;
    line.dept = 10;
    books_->AddLine(line);
  }
  Recalculate();
  auto request = Request(reports::ReportPage::kExportGroups);
  // Without a dimension filter, the request is refused before any report is built.
  EXPECT_EQ(Refusal(request), "This report makes no sense\nif there is no filter applied!");

  // The text is given in lower case, yet it still selects SAL as the code accumulated against.
  reports::StoreExportGroupText(acc(), "sal");
  request.filter_entries[0] = {"10 Sales dept"};
  // SAL (department 10: -220.00) is the code accumulated against and is left out; the first row is white.
  const auto lines = AllLines(request, true);
  // The sales lines' debit side on Cash carries no department, so only voucher 4 counts: CSH 100
  // and BNK -30. The counter total is -(100 - 30) = -70.
  EXPECT_EQ(Rows(lines.begin() + 2, lines.end()),
            (Rows{"BNK | 10 |  |  |  | -30.00", "# CSH | 10 |  |  |  | 100.00", "SAL | Accumulated total: | -70.00",
                  "Report created 1970-01-01 at 00:00 by ADMIN   *The month of December is not yet locked. | page 1"}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using test::FigureReportsTest;
using Rows = std::vector<std::string>;

// A second office's accounts, written straight into its own tables: number,
// name, opening balance and one movement of period 2 (debit when positive).
void WriteOfficeAccounts(accounting::Accounting& acc, const std::string& prefix,
                         const std::vector<std::tuple<long long, std::string, double, double>>& accounts) {
  // Opens a second Accounting on the same database with the same profile, creates the tables
  // missing under the prefix, and writes account rows straight into that prefix's account table.
  accounting::Accounting office(acc.database(), acc.messages(), acc.progress());
  office.SetProfile(acc.profile());
  const auto check = accounting::CheckAccountingTables(office, prefix);
  accounting::CreateMissingTables(office, check.missing);
  const auto* catalogued = catalogue::ByComponent("tblAccount");
  db::Table table(acc.database(), prefix + catalogued->letter, catalogued->def);
  table.Open();
  for (const auto& [no, name, opening, movement] : accounts) {
    money::PeriodArray balance{}, debit{};
    // Index 0 (period 1) holds only the opening balance; from index 1 the movement is added. For
    // example, Kasse 200 with 50 gives 200, then 250 onward, with a debit of 50 from index 1.
    for (int p = 0; p < money::kPeriods; ++p) {
      balance[p] = opening + (p >= 1 ? movement : 0);
      debit[p] = p >= 1 && movement > 0 ? movement : 0;
    }
    table.Append();
    table.Set("No", db::Value(std::int64_t{no}));
    table.Set("NativeName", db::Value(name));
    table.Set("Balance", db::Value(true));
    table.Set("GroupNo", db::Value(std::int64_t{11}));
    table.Set("Options", db::Value(std::int64_t{128}));
    table.Set("OpenBalance", db::Value(opening));
    money::WritePeriodArray(table, "baMnthLedge", balance);
    money::WritePeriodArray(table, "baDebitLedge", debit);
    table.Post();
  }
}

TEST_F(FigureReportsTest, AllOfficesAddUpAccountByAccountAndNameTheMissingOnes) {
  AddLedger();
  auto profile = acc().profile();
  profile.offices = {{"01", "Main office", ""}, {"02", "North", ""}, {"03", "South", ""}};
  acc().SetProfile(profile);
  // North has Cash too, and an account of its own.
  WriteOfficeAccounts(acc(), profile.Prefix("02", 2026), {{1000, "Kasse", 200, 50}, {1800, "Safe", 0, -20}});
  auto request = Request(reports::ReportPage::kBalances);
  request.all_offices = true;
  request.from_text = "1000";
  request.to_text = "1900";
  const auto lines = AllLines(request);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("All offices: Main office, North   Missing: South"), std::string::npos) << lines[0];
  // Cash adds up per account: opening 1,500 + 200 = 1,700, debits 150 + 50 = 200, closing 1,620 +
  // 250 = 1,870. Safe exists only in North and still gets a row, making 3 accounts.
  EXPECT_EQ(Rows(lines.begin() + 2, lines.end()),
            (Rows{"1000 | Cash | 1,700.00 | 200.00 | -30.00 | 1,870.00", "1500 | Bank | 0.00 | 30.00 | 0.00 | 30.00",
                  "1800 | Safe | 0.00 | 0.00 | -20.00 | -20.00",
                  "Accumulated totals | 3 account(s) printed | 1,700.00 | 230.00 | -50.00 | 1,880.00"}));

  // The result report adds up the same way; a dimension filter is refused.
  auto result = Request(reports::ReportPage::kResult);
  result.all_offices = true;
  result.filter_entries[0] = {"10"};
  reports::PreparedReport prepared;
  ASSERT_FALSE(preparation_->Prepare(result, db::DateTime{}, prepared));
  // Preparation itself succeeds; the refusal comes from ConsolidationRefusal on the prepared
  // report.
  EXPECT_EQ(reports::ConsolidationRefusal(prepared), reports::kConsolidationRefused);
}

}  // namespace
}  // namespace qv
