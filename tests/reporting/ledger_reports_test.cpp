// The account statement, the general ledger and the transaction report over
// a small accounting, read back through the pages' display lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "accounting/amount_format.h"
#include "outside_readers.h"
#include "recalc/recalculation.h"
#include "recalc_builders.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/ledger_reports.h"
#include "reporting/reports/report_headings.h"
#include "reporting/reports/statement_report.h"
#include "reporting/reports/transaction_report.h"
#include "reports/report_preparation.h"

namespace qv {
namespace {

using accounting::MakeDayMonth;
using test::LineSpec;

// Rows of a report after its page header and column titles: each row the
// non-empty texts of a printed line at one height (the totals under a
// record's closing balance are a row of their own), joined by " | ".
struct Printed {
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> All() const {
    std::vector<std::string> out;
    for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

// Drains the source until NextPage returns nothing, making one Printed page per page. Each
// PageRows row becomes one string per distinct y of its non-empty texts, in ascending y. Every
// item of a heading row goes to key 0.0, so a whole page heading or title row reads as one string.
// The first heading_rows strings of each page are then dropped. The default of 2 removes the page
// heading and the column titles; the transaction report tests pass 0 to keep the header.
Printed Print(report::PageSource& source, size_t heading_rows = 2) {
  Printed printed;
  while (auto page = source.NextPage()) {
    std::vector<std::string> rows;
    for (const auto& row : report::PageRows(*page)) {
      // The page heading and the column titles read as one row each.
      const bool heading = row.front()->role != report::TextRole::Body;
      std::map<double, std::string> heights;
      for (const report::TextItem* t : row) {
        // Skipping empty texts before indexing the map means a height whose texts are all empty
        // makes no row and adds no stray " | ".
        if (t->text.empty()) continue;
        std::string& line = heights[heading ? 0.0 : t->y];
        line += (line.empty() ? "" : " | ") + t->text;
      }
      for (auto& [y, line] : heights) rows.push_back(std::move(line));
    }
    // The min keeps the erase in range on a page with fewer rows than heading_rows, which then
    // ends up empty.
    rows.erase(rows.begin(), rows.begin() + static_cast<long>(std::min(heading_rows, rows.size())));
    printed.pages.push_back(std::move(rows));
  }
  return printed;
}

// Dates each line on the 3rd of its period, so the filtered ledger expects texts such as
// "03.02.2026"; Sale uses the 10th instead.
LineSpec Line(long long voucher, int period, long long acc_no, double sum, bool debit = true, int curr_code = 0) {
  LineSpec line;
  line.voucher = voucher;
  line.period = period;
  line.date = MakeDayMonth(3, period);
  line.acc_no = acc_no;
  line.sum = sum;
  line.debit = debit;
  line.curr_code = curr_code;
  return line;
}

// Fields are period, year, first and closing. With first set, the label names the day before the
// period: period 1 of 2026 gives the closing period of 2025, and period 3 gives 28 February, or 29
// February in the leap year 2024. Otherwise it names the period's last day, such as 30 April for
// 4. Period 13 is the only case where closing changes the text: "End of closing period" with
// closing set, 31 December without.
TEST(BalanceLabel, NamesTheDayBeforeOrAfterThePeriod) {
  struct Case {
    int period, year;
    bool first, closing;
    const char* label;
  };
  const Case cases[] = {
      {1, 2026, true, false, "Balance pr. End of closing period 2025"},
      {1, 2026, false, false, "Balance pr. 31. January 2026"},
      {3, 2026, true, false, "Balance pr. 28. February 2026"},
      {3, 2024, true, false, "Balance pr. 29. February 2024"},
      {5, 2026, false, true, "Balance pr. 31. May 2026"},
      {4, 2026, false, true, "Balance pr. 30. April 2026"},
      {13, 2026, false, true, "Balance pr. End of closing period"},
      {13, 2026, false, false, "Balance pr. 31. December 2026"},
  };
  // The streamed period and flags say which case failed, since several cases expect similar
  // labels.
  for (const auto& c : cases)
    EXPECT_EQ(reports::BalanceLabel(c.period, c.year, c.first, c.closing), c.label)
        << c.period << " " << c.first << c.closing;
}

// Fixture with SQLite-backed books holding three accounts. Only 1000 Cash gets an opening balance
// (1500), and 1500 is set as collective for groups 1 to 3.
class LedgerReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // books_ is built over *fx_, so it must come second. Members are destroyed in reverse order,
    // so books_ goes before the accounting it uses.
    fx_ = std::make_unique<test::OpenAccounting>(test::BackendKind::Sqlite);
    books_ = std::make_unique<test::RecalcBooks>(*fx_);
    fx_->AddAccount(1000, "Cash", true);
    fx_->AddAccount(1500, "Bank", true);
    fx_->AddAccount(3000, "Sales");
    books_->SetOpenBalance("tblAccount", 1000, 1500);
    for (int group : {1, 2, 3}) books_->SetGroupCollective(group, 1500);
  }

  // Each test calls this after posting its lines and before building a report. An ASSERT failure
  // here returns only from this helper, not from the calling test.
  void Recalculate() {
    acc().state.updated_currency = 1;
    CollectedErrors errors;
    auto outcome = recalc::RecalculateBalances(acc(), errors);
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_TRUE(outcome->success) << ::testing::PrintToString(errors.lines);
  }

  accounting::Accounting& acc() { return fx_->acc(); }

  // level, from_no/to_no and the period range pass straight into StatementOptions. The result has
  // the two heading rows of every page removed.
  Printed Statement(std::int64_t from, std::int64_t to, int from_period, int to_period, bool ledger, int level = 0) {
    reports::StatementOptions options;
    options.level = level;
    options.from_no = from;
    options.to_no = to;
    options.from_period = from_period;
    options.to_period = to_period;
    options.general_ledger = ledger;
    options.headings.title = "Title";
    auto source = reports::MakeStatementReport(acc(), options);
    return Print(*source);
  }

  // A sale of `sum` on 3000 against 1000 in `period`.
  void Sale(long long voucher, int period, double sum, int curr_code = 0) {
    // The first line keeps LineSpec's default account and side; the expected Cash rows show it as
    // a debit on 1000. The second line reuses every other field, so both halves share voucher,
    // date and currency.
    LineSpec line;
    line.voucher = voucher;
    line.period = period;
    line.date = MakeDayMonth(10, period);
    line.sum = sum;
    line.curr_code = curr_code;
    books_->AddLine(line);
    line.acc_no = 3000;
    line.debit = false;
    books_->AddLine(line);
  }

  std::unique_ptr<test::OpenAccounting> fx_;
  std::unique_ptr<test::RecalcBooks> books_;
};

// A day in period 13 prints as "Closing", and a date of 0 prints as an empty text.
TEST(LedgerDates, TheClosingPeriodHasNoCalendarDate) {
  EXPECT_EQ(reports::LedgerDateText(MakeDayMonth(5, 3), 2026), "05.03.2026");
  EXPECT_EQ(reports::LedgerDateText(MakeDayMonth(30, 13), 2026), "Closing");
  EXPECT_EQ(reports::LedgerDateText(0, 2026), "");
}

// No lines plus an opening of 1500 from period 1 gives exactly the item row and one opening
// balance row, without a closing balance or totals.
TEST_F(LedgerReportsTest, AnAccountWithoutLinesButAnOpeningBalancePrintsThatBalanceOnce) {
  Recalculate();
  const auto printed = Statement(1000, 1000, 1, 13, false);
  EXPECT_EQ(printed.All(),
            (std::vector<std::string>{"Current item: | 1000 Cash", "Balance pr. End of closing period 2025 | 1,500.00"}));
  // The amount stands under "Debit".
  reports::StatementOptions options;
  // Default options apart from the account range; only the first page's display list is inspected.
  options.from_no = options.to_no = 1000;
  auto source = reports::MakeStatementReport(acc(), options);
  const auto page = source->NextPage();
  const auto amount = std::find_if(page->texts.begin(), page->texts.end(),
                                   [](const report::TextItem& t) { return t.text == "1,500.00"; });
  ASSERT_NE(amount, page->texts.end());
  // The amount's pinned x position, which the test ties to the Debit column; the next check
  // confirms that column title is on the page.
  EXPECT_EQ(amount->x, 10 + 128);
  EXPECT_TRUE(std::any_of(page->texts.begin(), page->texts.end(),
                          [](const report::TextItem& t) { return t.text == "Debit"; }));
}

// Account 1500 has neither lines nor an opening balance, so once the headings are dropped both the
// statement and the ledger print no rows.
TEST_F(LedgerReportsTest, WithoutLinesOrBalanceOnlyTheHeadingsPrint) {
  Recalculate();
  EXPECT_EQ(Statement(1500, 1500, 1, 13, false).All(), std::vector<std::string>{});
  EXPECT_EQ(Statement(1500, 1500, 1, 13, true).All(), std::vector<std::string>{});
}

// Traced: the opening 1500 plus January's 100 and February's 200 gives the stored 1,800.00 at the
// end of February. March adds 30 and 40 to reach 1,870.00; with no April lines this is labelled at
// the end of April. May's 50 gives 1,920.00. July's sale lies outside periods 3 to 5, so the
// totals are 30+40+50 = 120.
TEST_F(LedgerReportsTest, AStatementOfPeriodsThreeToFiveStartsFromTheStoredBalanceOfFebruary) {
  Sale(1, 1, 100);
  Sale(2, 2, 200);
  Sale(3, 3, 30);
  Sale(4, 3, 40);
  Sale(5, 5, 50);
  Sale(6, 7, 70);
  Recalculate();
  const auto printed = Statement(1000, 1000, 3, 5, false);
  ASSERT_EQ(printed.pages.size(), 1u);
  EXPECT_EQ(printed.All(), (std::vector<std::string>{
                               "Current item: | 1000 Cash",
                               "Balance pr. 28. February 2026 | 1,800.00",
                               "3 | 10.03.2026 | 3 | 30.00",
                               "4 | 10.03.2026 | 3 | 40.00",
                               "Balance pr. 30. April 2026 | (Account: 1000) | 1,870.00",
                               "5 | 10.05.2026 | 5 | 50.00",
                               "Balance pr. 31. May 2026 | (Account: 1000) | 1,920.00",
                               "3 transaction(s) printed | Total | 120.00 | 0.00",
                               "Total number of transactions: 3 | 120.00 | 0.00",
                           }));
}

// Sales is credited 250 in February. The opening row is labelled at the end of January and shows
// 0.00. The six rows are the item, opening, line, closing balance, record total and grand total,
// with credits summed in the second column.
TEST_F(LedgerReportsTest, CreditBalancesStandUnderCreditWithTheirSign) {
  Sale(1, 2, 250);
  Recalculate();
  const auto printed = Statement(3000, 3000, 1, 13, false).All();
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[1], "Balance pr. 31. January 2026 | 0.00");  // the first line is of February
  EXPECT_EQ(printed[2], "1 | 10.02.2026 | 2 | 250.00");
  EXPECT_EQ(printed[3], "Balance pr. 28. February 2026 | (Account: 3000) | -250.00");
  EXPECT_EQ(printed[4], "1 transaction(s) printed | Total | 0.00 | 250.00");
}

// The 999 in currency 3 prints its bracketed currency text instead of an amount. The balance stays
// 1500 + 100 = 1,600.00.
TEST_F(LedgerReportsTest, ALineInAThirdCurrencyShowsOnlyItsCurrencyAndLeavesTheBalance) {
  Sale(1, 2, 100);
  Sale(2, 2, 999, /*curr_code=*/3);
  Recalculate();
  const auto printed = Statement(1000, 1000, 1, 13, false).All();
  ASSERT_EQ(printed.size(), 7u);
  EXPECT_EQ(printed[3], "2 | 10.02.2026 | 2 | [Only ISK]");
  EXPECT_EQ(printed[4], "Balance pr. 28. February 2026 | (Account: 1000) | 1,600.00");
  // The line in a third currency adds to neither total.
  EXPECT_EQ(printed[5], "2 transaction(s) printed | Total | 100.00 | 0.00");
}

// As a statement, each record gets its own page. Cash's page holds 7 rows: item, opening, January
// line, end of January balance, February line, end of February balance and record total.
TEST_F(LedgerReportsTest, AsStatementEachRecordStartsAPageAsGeneralLedgerTheyShareOneAndEndWithTheCount) {
  Sale(1, 1, 100);
  Sale(2, 2, 200);
  Recalculate();
  const auto statement = Statement(1, 9999, 1, 13, false);
  ASSERT_EQ(statement.pages.size(), 2u);
  EXPECT_EQ(statement.pages[0].front(), "Current item: | 1000 Cash");
  EXPECT_EQ(statement.pages[1].front(), "Current item: | 3000 Sales");
  // Statements show the balance at each period change.
  EXPECT_EQ(statement.pages[0].size(), 7u);
  // The last record's page ends with the totals of all records.
  EXPECT_EQ(statement.pages[1].back(), "Total number of transactions: 4 | 300.00 | 300.00");

  // As a general ledger, both records share one page, each with only its opening and final
  // balance, and the grand total comes once at the end.
  const auto ledger = Statement(1, 9999, 1, 13, true);
  ASSERT_EQ(ledger.pages.size(), 1u);
  EXPECT_EQ(ledger.All(), (std::vector<std::string>{
                              "Current item: | 1000 Cash",
                              "Balance pr. End of closing period 2025 | 1,500.00",
                              "1 | 10.01.2026 | 1 | 100.00",
                              "2 | 10.02.2026 | 2 | 200.00",
                              "Balance pr. 28. February 2026 | (Account: 1000) | 1,800.00",
                              "2 transaction(s) printed | Total | 300.00 | 0.00",
                              "Current item: | 3000 Sales",
                              "Balance pr. End of closing period 2025 | 0.00",
                              "1 | 10.01.2026 | 1 | 100.00",
                              "2 | 10.02.2026 | 2 | 200.00",
                              "Balance pr. 28. February 2026 | (Account: 3000) | -300.00",
                              "2 transaction(s) printed | Total | 0.00 | 300.00",
                              "Total number of transactions: 4 | 300.00 | 300.00",
                          }));
}

// The general ledger as a spreadsheet and as CSV, read back by another
// program: one heading row, the dates under "Date" as dates, the amounts and
// balances under the debit and credit titles as numbers, the totals too.
TEST_F(LedgerReportsTest, SpreadsheetAndCsvPutEachValueUnderItsTitleWithItsType) {
  // 200.25 makes the exported amounts show their decimals.
  Sale(1, 1, 100);
  Sale(2, 2, 200.25);
  Recalculate();
  reports::StatementOptions options;
  options.from_no = 1;
  options.to_no = 9999;
  options.general_ledger = true;
  options.headings.title = "Title";
  const std::string dir = test::TempDir();

  // Each export builds its own source from the same options.
  auto csv_source = reports::MakeStatementReport(acc(), options);
  ASSERT_TRUE(report::ExportReport(*csv_source, report::ExportFormat::Csv, dir + "/gl.csv"));
  const auto csv = test::ReadBack(test::kCsvReader, dir + "/gl.csv");
  // Fourteen rows: one heading row plus the 13 rows the printed ledger shows, because the file
  // keeps only one title row.
  ASSERT_EQ(csv.size(), 14u) << ::testing::PrintToString(csv);
  EXPECT_EQ(csv[0].substr(0, csv[0].rfind("|Text|")), "Vouch. no:|Date|Per.");
  EXPECT_EQ(csv[1], "Current item:|||1000 Cash||");
  EXPECT_EQ(csv[2].substr(csv[2].find("||")), "|||Balance pr. End of closing period 2025|1500|");
  EXPECT_EQ(csv[3], "1|2026-01-10|1||100|");
  EXPECT_EQ(csv[4], "2|2026-02-10|2||200.25|");
  EXPECT_EQ(csv[5].substr(csv[5].find("(Account")), "(Account: 1000)|1800.25|");
  EXPECT_EQ(csv[6], "|||2 transaction(s) printed Total|300.25|0");
  EXPECT_EQ(csv[12], "|||2 transaction(s) printed Total|0|300.25");
  EXPECT_EQ(csv[13], "|||Total number of transactions: 4|300.25|300.25");

  auto xlsx_source = reports::MakeStatementReport(acc(), options);
  ASSERT_TRUE(report::ExportReport(*xlsx_source, report::ExportFormat::Xlsx, dir + "/gl.xlsx"));
  const auto sheet = test::ReadBack(test::kXlsxReader, dir + "/gl.xlsx");
  ASSERT_EQ(sheet.size(), 14u) << ::testing::PrintToString(sheet);
  EXPECT_EQ(sheet[0].substr(0, sheet[0].find(" E=")), "A=text:Vouch. no: B=text:Date C=text:Per. D=text:Text");
  // Voucher and period go out as text and the date as a date cell. The Cash debit sits in column
  // E; row 10, a Sales line, puts the same amount in column F.
  EXPECT_EQ(sheet[3], "A=text:1 B=date:2026-01-10 C=text:1 E=number:100");
  EXPECT_EQ(sheet[4], "A=text:2 B=date:2026-02-10 C=text:2 E=number:200.25");
  EXPECT_EQ(sheet[10], "A=text:2 B=date:2026-02-10 C=text:2 F=number:200.25");
  EXPECT_EQ(sheet[13], "D=text:Total number of transactions: 4 E=number:300.25 F=number:300.25");
}

// Debtors and creditors are posted to the negative of their number. Each customer gets a debit of
// 10 on -no against a credit on 3000.
TEST_F(LedgerReportsTest, ADebtorCreditorRangeSelectsTheStoredNegativeNumbers) {
  for (long long no : {10, 15, 20, 25}) {
    fx_->AddDebCred(no, "Customer " + std::to_string(no), 1500);
    books_->AddLine(Line(no, 2, -no, 10));
    books_->AddLine(Line(no, 2, 3000, 10, false));
  }
  Recalculate();
  // The range -10 to -20 at level 1 takes customers 10, 15 and 20 but not 25. They print starred,
  // 20 first. Only their three debit lines count, hence 30.00 against 0.00.
  const auto printed = Statement(-10, -20, 1, 13, true, /*level=*/1).All();
  std::vector<std::string> items;
  // rfind with position 0 tests only for a prefix, keeping just the record heading rows.
  for (const auto& row : printed)
    if (row.rfind("Current item:", 0) == 0) items.push_back(row);
  EXPECT_EQ(items, (std::vector<std::string>{"Current item: | *20 Customer 20", "Current item: | *15 Customer 15",
                                             "Current item: | *10 Customer 10"}));
  EXPECT_EQ(printed.back(), "Total number of transactions: 3 | 30.00 | 0.00");
}

TEST_F(LedgerReportsTest, StripesAlternateAndRestartWhiteAfterEachBalanceBand) {
  // January gets vouchers 1 to 3 and February gets voucher 4, so the stripe count restarts after
  // January's balance band.
  for (int v = 1; v <= 3; ++v) Sale(v, 1, 10 * v);
  Sale(4, 2, 5);
  Recalculate();
  reports::StatementOptions options;
  options.from_no = options.to_no = 1000;
  auto source = reports::MakeStatementReport(acc(), options);
  const auto page = source->NextPage();
  // Only January's second row is striped; February's single row is white again.
  ASSERT_EQ(page->rects.size(), 1u);
  // Looks for a text "2" at the stripe's y, tying the only rectangle to voucher 2's row.
  const auto row = std::find_if(page->texts.begin(), page->texts.end(),
                                [&](const report::TextItem& t) { return t.y == page->rects[0].y && t.text == "2"; });
  EXPECT_NE(row, page->texts.end());
}

TEST_F(LedgerReportsTest, TransactionReportListsLinesWithAccountsDimensionsAndTheCount) {
  fx_->AddDimension(2, 10, "Sales dept");
  // Voucher 7 carries department 10 on its Cash line only, so only that row prints a dimension
  // column. Voucher 9 is a single line in currency 3, and voucher 12 lies outside the 7 to 9
  // range.
  auto with_dept = Line(7, 2, 1000, 80);
  with_dept.dept = 10;
  books_->AddLine(with_dept);
  books_->AddLine(Line(7, 2, 3000, 80, false));
  books_->AddLine(Line(9, 3, 1000, 5, true, 3));
  Sale(12, 4, 1);
  Recalculate();
  reports::TransactionReportOptions options;
  options.from_voucher = 7;
  options.to_voucher = 9;
  options.headings.info = "Transaction report";
  auto source = reports::MakeTransactionReport(acc(), options);
  // Passing 0 keeps the header; since heading items collapse to one height, printed[0] is the
  // whole page header.
  const auto printed = Print(*source, 0).All();
  ASSERT_GE(printed.size(), 5u);
  // The page header is one printed line: title, page number, information, filter and created lines.
  EXPECT_NE(printed[0].find("Transaction report  (Currency = NOK)"), std::string::npos) << printed[0];
  // The last four rows are the three lines in range and the count. The third currency line counts
  // although it shows no amount.
  const auto rows = std::vector<std::string>(printed.end() - 4, printed.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"7 | 1000 | 10 | 80.00", "7 | 3000 | 80.00", "9 | 1000 | [Only ISK]",
                                            "3 transaction(s) printed"}));
}

TEST_F(LedgerReportsTest, AnEmptyTransactionReportPrintsNothing) {
  Recalculate();
  reports::TransactionReportOptions options;
  options.from_voucher = 100;
  options.to_voucher = 200;
  auto source = reports::MakeTransactionReport(acc(), options);
  // With no voucher in 100 to 200 the report yields no page at all, not even headings, unlike an
  // empty statement.
  EXPECT_EQ(Print(*source, 0).pages.size(), 0u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Reports prepared as the report generator prepares them, with and without a
// department filter.
class FilteredLedgerTest : public LedgerReportsTest {
 protected:
  // Adds departments 10 and 20, posts two February sales tagged with them, moves 3000 into group 3
  // and gives it an opening balance of -7. Recalculate runs only after all of this. The
  // preparation is created afterwards, so it starts from the recalculated books.
  void SetUp() override {
    LedgerReportsTest::SetUp();
    fx_->AddDimension(2, 10, "North");
    fx_->AddDimension(2, 20, "South");
    // Sales of 100 in department 10 and 40 in department 20, each against cash.
    for (auto [voucher, dept, sum] : {std::tuple{1, 10, 100.0}, std::tuple{2, 20, 40.0}}) {
      auto cash = Line(voucher, 2, 1000, sum);
      cash.dept = dept;
      books_->AddLine(cash);
      auto sale = Line(voucher, 2, 3000, sum, false);
      sale.dept = dept;
      books_->AddLine(sale);
    }
    // A result account (of a result group) with an opening balance: the
    // filtered figures leave it out.
    books_->SetField("tblAccount", 3000, "GroupNo", std::int64_t{3});
    books_->SetOpenBalance("tblAccount", 3000, -7);
    Recalculate();
    preparation_ = std::make_unique<reports::ReportPreparation>(acc(), errors_);
  }

  // Asks for accounts 1000 to 3000, vouchers 1 to 2 and periods up to 13. The texts in
  // filter_entries[0] pick the departments; the first case calls "[all]" no filter. The prepared
  // request and the preparation's tables then feed MakeLedgerReport, and headings are dropped as
  // in Print.
  Printed Prepared(reports::ReportPage page, std::vector<std::string> departments) {
    reports::ReportRequest request;
    request.page = page;
    request.from_text = "1000";
    request.to_text = "3000";
    request.single_account = false;
    request.used_only = false;
    request.to_period = 13;
    request.from_voucher = 1;
    request.to_voucher = 2;
    request.filter_entries[0] = std::move(departments);
    reports::PreparedReport prepared;
    const auto refusal = preparation_->Prepare(request, db::Now(), prepared);
    // gtest evaluates the streamed text only when the check fails, so refusal is dereferenced only
    // when it is set.
    EXPECT_FALSE(refusal) << refusal->text;
    auto source = reports::MakeLedgerReport(acc(), prepared, preparation_->tables());
    return Print(*source);
  }

  // Declared before preparation_, which receives it at construction, so it is built first and
  // destroyed last.
  CollectedErrors errors_;
  std::unique_ptr<reports::ReportPreparation> preparation_;
};

// Traced: unfiltered, Cash goes from 1500 to 1640 and Sales from -7 to -147. With department 10,
// Cash keeps its stored 1500 and ends at 1600, while Sales opens at 0 and ends at -100. With both
// departments every line prints, yet Sales still opens at 0 and ends at -140 rather than -147.
TEST_F(FilteredLedgerTest, ADepartmentFilterPrintsOnlyItsLinesAndFilteredBalances) {
  struct Case {
    const char* what;
    std::vector<std::string> departments;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"no filter: stored balances, every line",
       {"[all]"},
       {"Current item: | 1000 Cash", "Balance pr. 31. January 2026 | 1,500.00", "1 | 03.02.2026 | 2 | 100.00",
        "2 | 03.02.2026 | 2 | 40.00",
        "Balance pr. 28. February 2026 | (Account: 1000) | 1,640.00",
        "2 transaction(s) printed | Total | 140.00 | 0.00",
        "Current item: | 3000 Sales", "Balance pr. 31. January 2026 | -7.00", "1 | 03.02.2026 | 2 | 100.00",
        "2 | 03.02.2026 | 2 | 40.00",
        "Balance pr. 28. February 2026 | (Account: 3000) | -147.00",
        "2 transaction(s) printed | Total | 0.00 | 140.00",
        "Total number of transactions: 4 | 140.00 | 140.00"}},
      // The balance-sheet account keeps its stored opening balance; the
      // result account's opening balance is not part of the filtered figures.
      {"department 10",
       {"10 North"},
       {"Current item: | 1000 Cash", "Balance pr. 31. January 2026 | 1,500.00", "1 | 03.02.2026 | 2 | 100.00",
        "Balance pr. 28. February 2026 | (Account: 1000) | 1,600.00",
        "1 transaction(s) printed | Total | 100.00 | 0.00",
        "Current item: | 3000 Sales", "Balance pr. 31. January 2026 | 0.00", "1 | 03.02.2026 | 2 | 100.00",
        "Balance pr. 28. February 2026 | (Account: 3000) | -100.00",
        "1 transaction(s) printed | Total | 0.00 | 100.00",
        "Total number of transactions: 2 | 100.00 | 100.00"}},
      {"both departments: every line, no result opening balance",
       {"10 North", "20 South"},
       {"Current item: | 1000 Cash", "Balance pr. 31. January 2026 | 1,500.00", "1 | 03.02.2026 | 2 | 100.00",
        "2 | 03.02.2026 | 2 | 40.00",
        "Balance pr. 28. February 2026 | (Account: 1000) | 1,640.00",
        "2 transaction(s) printed | Total | 140.00 | 0.00",
        "Current item: | 3000 Sales", "Balance pr. 31. January 2026 | 0.00", "1 | 03.02.2026 | 2 | 100.00",
        "2 | 03.02.2026 | 2 | 40.00",
        "Balance pr. 28. February 2026 | (Account: 3000) | -140.00",
        "2 transaction(s) printed | Total | 0.00 | 140.00",
        "Total number of transactions: 4 | 140.00 | 140.00"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Prepared(reports::ReportPage::kGeneralLedger, c.departments).All(), c.rows) << c.what;
}

TEST_F(FilteredLedgerTest, TheTransactionReportListsOnlyTheFilteredLines) {
  // Only voucher 2 is in department 20; both its lines print the department column, and the count
  // is 2.
  EXPECT_EQ(Prepared(reports::ReportPage::kTransactions, {"20 South"}).All(),
            (std::vector<std::string>{"2 | 1000 | 20 | 40.00", "2 | 3000 | 20 | 40.00", "2 transaction(s) printed"}));
}

}  // namespace
}  // namespace qv
