// Closing a year of the demo accounting from the command line: locking a
// month, the three year-end steps, their repetition and next year's
// recalculation, on a fresh embedded database.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace {

using Output = qv::test::CliRun;

class YearEndCommandTest : public ::testing::Test {
 protected:
  // Standard output only, or with standard error when `with_errors`.
  Output Cli(const std::string& args, bool with_errors = false) {
    // Passes the accounting password through the environment on every run.
    return folder_.Cli(args, "QUORVANT_PASSWORD=vomek", with_errors);
  }

  // Writes into the test folder and returns the bare path, unquoted.
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << content;
    return path;
  }

  // Parses each non-empty output line as one JSON record. A non-zero status is reported as a
  // failure, but the lines are still parsed.
  std::vector<nlohmann::json> Lines(const std::string& args) {
    const auto run = Cli(args);
    EXPECT_EQ(run.status, 0) << args;
    std::vector<nlohmann::json> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // Returns LockedUntil from the first tblSave record, or -1 when the dump holds none.
  int LockedUntil(const std::string& year) {
    for (const auto& record : Lines("--year " + year + " dump tblSave")) return record["LockedUntil"].get<int>();
    return -1;
  }

  // Next year's reusable tables as dumped, without the times every opening
  // or rewrite stamps anew.
  std::string NextYearDump() {
    std::string dump;
    for (const char* table :
         {"tblAccount", "tblDebCrd", "tblAccGrp", "tblDebCrdGrp", "tblDept", "tblDim1", "tblDim2", "tblDim3", "tblUser",
          "tblBudgetD", "tblBudgetM", "tblFavText", "tblOption", "tblCurrency", "tblTransTxt"}) {
      const auto run = Cli(std::string("--year 2027 dump ") + table);
      EXPECT_EQ(run.status, 0) << table;
      dump += run.out;
    }
    // Removes the stamp pairs, whether null or a string, and leaves the commas. This is harmless,
    // because the only comparison is between two dumps stripped the same way.
    return std::regex_replace(dump, std::regex("\"(LastModified|LastLoggedIn)\":(null|\"[^\"]*\")"), "");
  }

  qv::test::CliFolder folder_;
  // Declared after folder_, so folder_ is constructed before this reference binds to its
  // directory.
  const std::string& dir_ = folder_.dir();
};

TEST_F(YearEndCommandTest, AnAdministratorClosesTheDemoYear) {
  ASSERT_EQ(Cli("demo --with-data").status, 0);
  const int locked = LockedUntil("2026");
  // The demo with data already has locked months, so a later lock is checked as one more than
  // this.
  ASSERT_GT(locked, 0);

  // Without a Yes nothing is locked; next year does not exist yet.
  auto declined = Cli("--year 2026 lock-month", true);
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.out.find("quorvant-cli: Nothing was locked."), std::string::npos) << declined.out;
  EXPECT_EQ(LockedUntil("2026"), locked);
  // Transferring balances before next year's tables exist fails with status 1.
  auto too_early = Cli("--year 2026 year-end balances", true);
  EXPECT_EQ(too_early.status, 1);
  EXPECT_NE(too_early.out.find("Some year 2027 tables don't seem to be created."), std::string::npos);

  // The year's result goes to equity in the closing period, so that the
  // balance sheet carried forward balances by itself.
  double result = 0.0;
  {
    std::map<long long, bool> balance_sheet;
    // Maps each account number to its Balance flag. Accounts absent from the map read as false, so
    // their period-13 closing counts toward the result.
    for (const auto& a : Lines("--year 2026 dump tblAccount")) balance_sheet[a["No"]] = a["Balance"].get<bool>();
    ASSERT_EQ(Cli("--year 2026 recalc").status, 0);
    for (const auto& b : Lines("--year 2026 balances accounts --period 13"))
      if (!balance_sheet[b["no"]]) result += b["closing"].get<double>();
  }
  // Rounded to cents. For example, a result of -2500.456 gives round(250045.6) = 250046, then
  // 2500.46, written as "2500.460000". That amount is debited to 3000 and credited to 2050.
  const std::string amount = std::to_string(std::round(-result * 100) / 100);
  const auto closing = File("closing.csv",
                            "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                            "R;3112;13;;Result of the year;3000;;;;;" +
                                amount +
                                ";\n"
                                "R;3112;13;;Result of the year;2050;;;;;;" +
                                amount + "\n");
  const auto posted = Cli("--year 2026 post " + closing, true);
  ASSERT_EQ(posted.status, 0) << posted.out;

  // One lock run moves LockedUntil forward by exactly one.
  auto lock = Cli("--year 2026 lock-month --yes");
  ASSERT_EQ(lock.status, 0) << lock.out;
  EXPECT_EQ(LockedUntil("2026"), locked + 1);
  // A transaction line of a locked month cannot be loaded either.
  const auto january = File("january.jsonl",
                            "{\"No\":1,\"VoucherNo\":900,\"AccNo\":1920,\"Period\":1,\"Date\":258,"
                            "\"Sum\":5,\"Options\":128}\n");
  auto refused = Cli("--year 2026 load tblTrans " + january, true);
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("Period 1 is locked"), std::string::npos) << refused.out;
  EXPECT_EQ(Cli("--year 2026 reindex").status, 0);

  ASSERT_EQ(Cli("--year 2026 year-end create --yes").status, 0);
  // Texts are copied only if they meet the --texts-min threshold of 6.
  auto copied = Cli("--year 2026 year-end copy --yes --texts-min 6");
  ASSERT_EQ(copied.status, 0);
  EXPECT_NE(copied.out.find("tblAccount: "), std::string::npos) << copied.out;
  ASSERT_EQ(Cli("--year 2026 year-end balances --accounts --debcred --rates --budget 1").status, 0);
  // Running the copy and the transfer a second time must leave next year's tables exactly as the
  // first run left them.
  const std::string once = NextYearDump();
  ASSERT_EQ(Cli("--year 2026 year-end copy --yes").status, 0);
  ASSERT_EQ(Cli("--year 2026 year-end balances --accounts --debcred --rates --budget 1").status, 0);
  EXPECT_EQ(NextYearDump(), once);

  // Next year recalculates with balanced opening balances.
  auto next = Cli("--year 2027 recalc --check-opening", true);
  EXPECT_EQ(next.status, 0) << next.out;
  double opening_sum = 0.0, bank_opening = 0.0;
  for (const auto& b : Lines("--year 2027 balances accounts --period 1")) {
    opening_sum += b["opening"].get<double>();
    if (b["no"] == 1920) bank_opening = b["opening"].get<double>();
  }
  EXPECT_NEAR(opening_sum, 0.0, 0.005);
  double bank_closing = 0.0;
  for (const auto& b : Lines("--year 2026 balances accounts --period 13"))
    if (b["no"] == 1920) bank_closing = b["closing"].get<double>();
  EXPECT_DOUBLE_EQ(bank_opening, bank_closing);
}

// The transfer here runs with no closing voucher and no explicit recalculation.
TEST_F(YearEndCommandTest, TheBalanceTransferClosesTheResultIntoEquityFromFreshFigures) {
  ASSERT_EQ(Cli("demo --with-data").status, 0);
  ASSERT_EQ(Cli("--year 2026 year-end create --yes").status, 0);
  ASSERT_EQ(Cli("--year 2026 year-end copy --yes --no-texts").status, 0);
  const auto sale = File("sale.csv",
                         "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                         "S;1512;12;;Late sale;1920;;;;;1000.00;\n"
                         "S;1512;12;;Late sale;3000;;;;;;1000.00\n");
  // The sale is posted after next year was copied, and before any transfer.
  ASSERT_EQ(Cli("--year 2026 post " + sale, true).status, 0);
  auto bank_closing = [&] {
    for (const auto& b : Lines("--year 2026 balances accounts --period 13"))
      if (b["no"] == 1920) return b["closing"].get<double>();
    return 0.0;
  };
  const double stale = bank_closing();  // from before the sale

  // No closing voucher: the demo's "Other equity" receives the year's result.
  auto carried = Cli("--year 2026 year-end balances", true);
  ASSERT_EQ(carried.status, 0) << carried.out;
  EXPECT_NE(carried.out.find("This year's balances were recalculated first"), std::string::npos) << carried.out;
  EXPECT_NE(carried.out.find("Opening balance check: the opening balances of 2027 balance."), std::string::npos);
  EXPECT_DOUBLE_EQ(bank_closing(), stale + 1000.0);
  // Opening balances of the balance-sheet accounts in 2027, skipping those whose OpenBalance is
  // null.
  auto openings = [&] {
    std::map<long long, double> opening;
    for (const auto& a : Lines("--year 2027 dump tblAccount"))
      if (a["Balance"].get<bool>() && !a["OpenBalance"].is_null()) opening[a["No"]] = a["OpenBalance"].get<double>();
    return opening;
  };
  auto opening = openings();
  EXPECT_DOUBLE_EQ(opening[1920], stale + 1000.0);
  double sum = 0.0;
  for (const auto& [no, value] : opening) sum += value;
  // The balance-sheet openings sum to zero because the result was carried into equity.
  EXPECT_NEAR(sum, 0.0, 0.005);
  EXPECT_EQ(Cli("--year 2027 recalc --check-opening").status, 0);

  // A later voucher says that next year needs the transfer again, until it runs.
  const auto later_sale = File("later.csv",
                               "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                               "T;1612;12;;Later sale;1920;;;;;1000.00;\n"
                               "T;1612;12;;Later sale;3000;;;;;;1000.00\n");
  // A posting after the transfer warns that next year is out of date. A second transfer then opens
  // the bank at stale + 2000.
  auto later = Cli("--year 2026 post " + later_sale, true);
  ASSERT_EQ(later.status, 0) << later.out;
  EXPECT_NE(later.out.find("Next year's opening balances are out of date: run \"Transfer Balances to Next Year\" "
                           "again."),
            std::string::npos)
      << later.out;
  ASSERT_EQ(Cli("--year 2026 year-end balances").status, 0);
  EXPECT_DOUBLE_EQ(openings()[1920], stale + 2000.0);
}

TEST_F(YearEndCommandTest, TheBalanceTransferNeedsAnAccountForTheResult) {
  // Without --with-data the demo has no result account.
  ASSERT_EQ(Cli("demo").status, 0);
  ASSERT_EQ(Cli("--year 2026 year-end create --yes").status, 0);
  auto refused = Cli("--year 2026 year-end balances", true);
  // With no result account set, the transfer is refused with status 1.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("No account receives the year's result: give it with --result-account N"),
            std::string::npos)
      << refused.out;
  // Rates alone need none.
  EXPECT_EQ(Cli("--year 2026 year-end balances --rates").status, 0);
  // An account number that does not exist cannot be set as the result account.
  auto bad = Cli("--year 2026 options --set ResultAccount=4711", true);
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("does not exist"), std::string::npos) << bad.out;
}

TEST_F(YearEndCommandTest, RefusesBadArguments) {
  struct Case {
    std::string args, message;
    int status;
  };
  // Each bad argument gives status 2 with its message. An unknown step and an extra word both get
  // the usage text.
  for (const auto& c :
       std::vector<Case>{{"year-end copy --tables A,T", "--tables: T is not a table the year end copies", 2},
                         {"year-end copy --texts-min x", "--texts-min needs a number from 0 to 65535", 2},
                         {"year-end balances --budget 5", "--budget needs a budget version from 1 to 4", 2},
                         {"year-end balances --result-account x", "--result-account needs an account number", 2},
                         {"year-end close", "usage: quorvant-cli [options] year-end", 2},
                         {"lock-month now", "usage: quorvant-cli [options] lock-month", 2}}) {
    const auto run = Cli(c.args, true);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << ": " << run.out;
  }
}

}  // namespace
