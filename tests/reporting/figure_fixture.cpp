/*
 * Builds the accounting used by the figure report tests and reads reports back from it as text
 * lines. SetUp opens a SQLite-backed accounting, wraps it for recalculation and makes the
 * ReportPreparation that every request goes through, so it must run before any helper. AddLedger
 * replaces the group tree and adds accounts, dimension entries, lines and budget items, then
 * recalculates so the balances exist before a report reads them. AllLines prepares a request,
 * builds the figure report and flattens each page with PageRows. Body and Titles cut that list at
 * fixed positions.
 */
#include "figure_fixture.h"

#include <algorithm>

#include "accounting/amount_format.h"
#include "recalc/recalculation.h"
#include "reporting/engine/exports.h"
#include "reporting/reports/figure_reports.h"

namespace qv::test {

// books_ is built from *fx_ and preparation_ from acc(), so fx_ must exist first; acc_lang is set
// before the preparation is made.
void FigureReportsTest::SetUp() {
  fx_ = std::make_unique<OpenAccounting>(BackendKind::Sqlite);
  books_ = std::make_unique<RecalcBooks>(*fx_);
  acc().state.acc_lang = 0;
  preparation_ = std::make_unique<reports::ReportPreparation>(acc(), errors_);
}

// Appends one group row; a parent of -1 marks a top-level group, as for 1 and 2 below.
void FigureReportsTest::AddGroup(int no, int parent, int sort, bool balance, int level, const std::string& name) {
  auto& t = fx_->table("tblAccGrp");
  t.Append();
  t.Set("No", std::int64_t{no});
  t.Set("ParentNo", std::int64_t{parent});
  t.Set("SortValue", std::int64_t{sort});
  t.Set("Balance", balance);
  t.Set("Level", std::int64_t{level});
  t.Set("NativeName", name);
  t.Post();
}

void FigureReportsTest::AddLedger() {
  auto& groups = fx_->table("tblAccGrp");
  // Deletes the current row until the table is empty, so only the five groups below remain.
  for (groups.First(); !groups.IsEmpty();) groups.Delete();
  AddGroup(1, -1, 1, true, 0, "Assets");
  AddGroup(11, 1, 2, true, 1, "Current assets");
  AddGroup(2, -1, 3, false, 0, "Income");
  AddGroup(21, 2, 4, false, 1, "Sales income");
  AddGroup(211, 21, 5, false, 2, "Other income");
  fx_->AddAccount(1000, "Cash", true, 11);
  fx_->AddAccount(1500, "Bank", true, 11);
  fx_->AddAccount(1900, "Petty cash", true, 11);
  fx_->AddAccount(3000, "Sales", false, 21);
  fx_->AddAccount(3100, "Services", false, 21);
  fx_->AddAccount(3900, "Other", false, 2);
  // Within group 21, sort 1 puts 3100 before 3000, the order the reports print.
  for (const auto& [no, sort] : {std::pair{1000, 1}, {1500, 2}, {1900, 3}, {3000, 2}, {3100, 1}, {3900, 1}})
    books_->SetField("tblAccount", no, "SortValue", db::Value(std::int64_t{sort}));
  books_->SetOpenBalance("tblAccount", 1000, 1500);
  for (int group : {1, 2, 3}) books_->SetGroupCollective(group, 1500);
  fx_->AddDimension(2, 10, "Sales dept");
  fx_->AddDimension(2, 20, "Service dept");
  struct Move {
    long long voucher;
    int period;
    long long debit_acc, credit_acc;
    double sum;
    std::optional<long long> dept;
  };
  // Each move is voucher, period, debit account, credit account, sum, and a department for the
  // credit line only.
  const Move moves[] = {{1, 2, 1000, 3000, 100, 10}, {2, 5, 1000, 3000, 50, 10}, {3, 3, 1500, 1000, 30, {}}};
  for (const auto& m : moves) {
    LineSpec line;
    line.voucher = m.voucher;
    line.period = m.period;
    line.date = accounting::MakeDayMonth(10, m.period);
    line.acc_no = m.debit_acc;
    line.sum = m.sum;
    books_->AddLine(line);
    // The same LineSpec is reused for the credit line. The department is set only after the debit
    // line was added, so only the credit line carries it.
    line.acc_no = m.credit_acc;
    line.debit = false;
    line.dept = m.dept;
    books_->AddLine(line);
  }
  BudgetSpec sales;
  sales.acc_no = 3000;
  sales.dept = 10;
  sales.bud1 = -400;
  books_->AddBudgetItem(sales);
  BudgetSpec services;
  services.acc_no = 3100;
  services.dept = 20;
  services.bud1 = -100;
  books_->AddBudgetItem(services);
  Recalculate();
}

void FigureReportsTest::Recalculate() {
  acc().state.updated_currency = 1;
  CollectedErrors errors;
  auto outcome = recalc::RecalculateBalances(acc(), errors);
  // The first check reports a call that failed outright; the second prints the collected error
  // lines when the recalculation ran but did not succeed.
  ASSERT_TRUE(outcome) << outcome.error();
  ASSERT_TRUE(outcome->success) << ::testing::PrintToString(errors.lines);
}

// Only page, single_account and to_period are set; every other field keeps the ReportRequest
// default.
reports::ReportRequest FigureReportsTest::Request(reports::ReportPage page) const {
  reports::ReportRequest request;
  request.page = page;
  request.single_account = false;
  request.to_period = 12;
  return request;
}

std::vector<std::string> FigureReportsTest::AllLines(const reports::ReportRequest& request, bool mark_shaded) {
  reports::PreparedReport prepared;
  // A default DateTime is why report footers in these tests show the epoch date and 00:00.
  const auto refusal = preparation_->Prepare(request, db::DateTime{}, prepared);
  EXPECT_FALSE(refusal) << (refusal ? refusal->text : "");
  if (refusal) return {};
  auto source = reports::MakeFigureReport(acc(), prepared, preparation_->tables());
  // A null source means the report has nothing to print, for example a group plan of departments,
  // and gives no lines.
  if (!source) return {};
  std::vector<std::string> lines;
  while (auto page = source->NextPage())
    for (const auto& row : report::PageRows(*page)) {
      std::string line;
      // A row counts as shaded when its first text's y lies in some rect's range [y, y + height);
      // a row with no texts is never shaded.
      const bool shaded = std::any_of(page->rects.begin(), page->rects.end(), [&](const report::RectItem& r) {
        return !row.empty() && row[0]->y >= r.y && row[0]->y < r.y + r.height;
      });
      if (mark_shaded && shaded) line = "# ";
      // Texts are joined by " | " even when empty, which gives lines such as "Num. |  | Name".
      for (std::size_t i = 0; i < row.size(); ++i) line += (i ? " | " : "") + row[i]->text;
      lines.push_back(line);
    }
  return lines;
}

std::vector<std::string> FigureReportsTest::Body(const reports::ReportRequest& request) {
  auto lines = AllLines(request);
  // Page header and column titles; the reports here fit one page.
  lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)));
  return lines;
}

std::string FigureReportsTest::Titles(const reports::ReportRequest& request) {
  const auto lines = AllLines(request);
  return lines.size() > 1 ? lines[1] : "";
}

std::string FigureReportsTest::Refusal(const reports::ReportRequest& request) {
  reports::PreparedReport prepared;
  const auto refusal = preparation_->Prepare(request, db::DateTime{}, prepared);
  return refusal ? refusal->text : "";
}

}  // namespace qv::test
