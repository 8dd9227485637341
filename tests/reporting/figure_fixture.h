#pragma once
// A small accounting for the figure reports: a group tree, accounts with
// lines in several periods and departments, budget items, and the way to run
// a request through the report generator's preparation and read its pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recalc_builders.h"
#include "reports/report_preparation.h"

namespace qv::test {

class FigureReportsTest : public ::testing::Test {
 protected:
  void SetUp() override;

  accounting::Accounting& acc() { return fx_->acc(); }

  // Groups: 1 "Assets" (balance) with child 11 "Current assets"; 2 "Income"
  // (result) with child 21 "Sales income" and grandchild 211 "Other income".
  // Accounts 1000 Cash (group 11, opening 1,500), 1500 Bank (11), 1900 Petty
  // cash (11, no lines), 3100 Services and 3000 Sales (21, in that order),
  // 3900 Other (2); group 211 has no accounts.
  // Sales on 1000/3000 of 100 in February and 50 in May (department 10 on
  // the sales line), 30 from 1000 to 1500 in March; budgets of column 1:
  // 3000 dept 10 -400, 3100 dept 20 -100, 3900 none. Recalculated.
  void AddLedger();
  void AddGroup(int no, int parent, int sort, bool balance, int level, const std::string& name);
  void Recalculate();

  // The generator's defaults for a page: accounts, all periods to 12, used only.
  reports::ReportRequest Request(reports::ReportPage page) const;
  // Prepares the request and returns every printed line below the page
  // header and the column titles, each line's texts (empty ones included)
  // joined by " | "; a refusal fails the test.
  std::vector<std::string> Body(const reports::ReportRequest& request);
  // The column-title line of the first page.
  std::string Titles(const reports::ReportRequest& request);
  // The printed lines of all pages, headings included; with `mark_shaded`
  // a line on a shaded background starts with "# ".
  std::vector<std::string> AllLines(const reports::ReportRequest& request, bool mark_shaded = false);
  // The refusal's text of a request that is refused; "" when it is not.
  std::string Refusal(const reports::ReportRequest& request);

  std::unique_ptr<OpenAccounting> fx_;
  std::unique_ptr<RecalcBooks> books_;
  CollectedErrors errors_;
  std::unique_ptr<reports::ReportPreparation> preparation_;
};

}  // namespace qv::test
