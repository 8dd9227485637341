// `report balances|status|result|budget-items|chart|group-plan|export-groups`
// on the demo accounting with its year of data, read back from the files written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_runner.h"
#include "support/test_db.h"

namespace qv::test {
namespace {

// Uses the same DemoDataSuite fixture, with its Report, Path and ReadWholeFile helpers.
class ReportFiguresCommandTest : public DemoDataSuite {};

// Every case rewrites the same r.csv, and the closing text may appear anywhere in it.
TEST_F(ReportFiguresCommandTest, EachReportWritesItsClosingLine) {
  struct Case {
    std::string args;
    std::string closing;  // a text of the report's last printed lines
  };
  const Case cases[] = {
      {"balances --from 1900 --to 1950", "account(s) printed"},
      {"balances --table dept", "Budget-Accounts"},
      {"status", "Assets - Debts:"},
      {"status --type debcred", "Totals Debitor groups:"},
      {"result --detail 1", "Result in the period:"},
      {"budget-items", "Total this account"},
      {"chart --table debcred", "account lines printed"},
      {"group-plan", "accounts printed"},
      {"export-groups --filter-dept 200 --export-code 3", "Accumulated total:"},
      {"result --all-offices", "Result in the period:"},
  };
  for (const auto& c : cases) {
    const auto run = Report(c.args + " --format csv --output '" + Path("r.csv") + "'");
    // An ASSERT stops the loop at the first case that fails.
    ASSERT_EQ(run.status, 0) << c.args << "\n" << run.out;
    EXPECT_NE(ReadWholeFile(Path("r.csv")).find(c.closing), std::string::npos) << c.args;
  }
  const auto pdf = Report("result --format pdf --output '" + Path("r.pdf") + "'");
  ASSERT_EQ(pdf.status, 0) << pdf.out;
  // The result report's PDF carries a "% used" column.
  EXPECT_NE(RunCommand("pdftotext '" + Path("r.pdf") + "' -").out.find("% used"), std::string::npos);
  // The offices added up are named in the heading, which the pages carry and
  // the spreadsheet formats leave out.
  const auto all = Report("result --all-offices --format pdf --output '" + Path("all.pdf") + "'");
  ASSERT_EQ(all.status, 0) << all.out;
  EXPECT_NE(RunCommand("pdftotext '" + Path("all.pdf") + "' -").out.find("Missing: Branch"), std::string::npos);
}

// Status 1 is a refusal of the request as given; status 2 is an option value outside what the
// option takes, such as --detail 11 or --table ledger.
TEST_F(ReportFiguresCommandTest, RefusalsGiveTheirMessageAndWriteNothing) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"export-groups", 1, "This report makes no sense\nif there is no filter applied!"},
      {"status --all-offices", 1, "All offices are added up in the balance list"},
      {"balances --to-period 1 --from-period 5", 1, "Check report periods!"},
      {"result --currency ISK", 1, "The ledger balances are kept in"},
      {"result --detail 11", 2, "--detail takes all or 1 to 10"},
      {"chart --table ledger", 2, "--table takes accounts"},
      {"group-plan --table dept", 1, "The group plan lists accounts or debtors/creditors only."},
  };
  for (const auto& c : cases) {
    const auto run = Report(c.args + " --format csv --output '" + Path("refused.csv") + "'");
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    struct stat st {};
    // No case may leave the output file behind.
    EXPECT_NE(::stat(Path("refused.csv").c_str(), &st), 0) << c.args;
  }
}

}  // namespace
}  // namespace qv::test
