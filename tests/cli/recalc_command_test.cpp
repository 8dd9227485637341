// `recalc` and `balances` as a script uses them, on a fresh embedded database.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "db/database.h"
#include "support/test_db.h"

namespace {

// Exit status and captured text of one CLI run.
struct Output {
  int status;
  std::string out;
};

// Each test gets a fresh temporary folder holding the settings file and the data folder, plus a
// demo accounting created by the CLI before the test body runs.
class RecalcCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qv::test::TempDir();
    ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
    ::setenv("QUORVANT_PASSWORD", "vomek", 1);
    // An ASSERT in SetUp ends the test when the demo accounting cannot be created.
    ASSERT_EQ(Cli("demo").status, 0);
  }
  // Only the password is removed; QV_PASSWORD_HASH_COST stays set for later tests in the process.
  void TearDown() override { ::unsetenv("QUORVANT_PASSWORD"); }

  // Standard output only, or with standard error when `with_errors`.
  Output Cli(const std::string& args, bool with_errors = false) {
    // Paths are single-quoted for the shell, and input comes from /dev/null, so a command that
    // asks for input reads end of file instead of waiting.
    const std::string command = "'" + std::string(QV_CLI_PATH) + "' --settings '" + dir_ + "/settings.conf' --data '" +
                                dir_ + "/data' " + args + (with_errors ? " 2>&1" : " 2>/dev/null") + " </dev/null";
    Output run{0, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    // pclose returns the raw wait status, and WEXITSTATUS takes the exit code out of it.
    run.status = WEXITSTATUS(::pclose(pipe));
    return run;
  }

  // Writes the lines to "<table>.jsonl" in the temporary folder and loads them through the CLI,
  // failing the test if the load fails.
  void Load(const std::string& table, const std::string& lines) {
    const std::string file = dir_ + "/" + table + ".jsonl";
    std::ofstream(file) << lines;
    ASSERT_EQ(Cli("load " + table + " '" + file + "'").status, 0);
  }

  std::string dir_;
};

TEST_F(RecalcCommandTest, PrintsTheErrorListFailsWithStatusOneAndStillWritesTheBalances) {
  Load("tblAccount",
       "{\"No\":1000,\"NativeName\":\"Cash\",\"GroupNo\":1,\"OpenBalance\":100}\n"
       "{\"No\":3000,\"NativeName\":\"Sales\",\"GroupNo\":3}\n");
  // Voucher 1 moves 50 between 1000 and 3000; voucher 2 has a single line of 9, and the statement
  // below moves it to period 14.
  Load("tblTrans",
       "{\"No\":1,\"VoucherNo\":1,\"AccNo\":1000,\"Period\":2,\"Date\":513,\"Sum\":50,\"Options\":128}\n"
       "{\"No\":2,\"VoucherNo\":1,\"AccNo\":3000,\"Period\":2,\"Date\":513,\"Sum\":50,\"Options\":0}\n"
       "{\"No\":3,\"VoucherNo\":2,\"AccNo\":1000,\"Period\":2,\"Date\":513,\"Sum\":9,\"Options\":128}\n");
  // `load` refuses a period outside 1..13 as posting does; a line damaged
  // behind the program's back is what the recalculation must still report.
  {
    // The seven-character prefix is read from `info`, and the table prefix+"T" is edited directly
    // in the SQLite file. The block closes that handle before the CLI runs again.
    std::smatch prefix;
    const std::string info = Cli("info").out;
    ASSERT_TRUE(std::regex_search(info, prefix, std::regex("\"prefix\": \"([A-Z0-9]{7})\"")));
    auto db = qv::db::Database::OpenSqlite(dir_ + "/data/VIDoredozi.db");
    db->backend().Exec("UPDATE \"" + prefix[1].str() + "T\" SET \"Period\" = 14 WHERE \"VoucherNo\" = 2");
  }

  // Status 1 reports the listed errors, while the balances below are still written.
  const auto run = Cli("recalc --check-opening");
  EXPECT_EQ(run.status, 1);
  // The seeded debtor/creditor groups have no collective account yet.
  EXPECT_NE(run.out.find("does not have a valid balance account\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Error in period!!!  (Voucher no: 2)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("The sum of the account's OPENING balances is NOT balanced!\n"), std::string::npos);

  // Account 1000 in period 2: opening 100 from OpenBalance plus debit 50 gives closing 150, with
  // one transaction, because voucher 2 now sits in period 14.
  const auto balances = Cli("balances accounts --period 2");
  ASSERT_EQ(balances.status, 0);
  EXPECT_NE(balances.out.find("\"no\":1000,\"key\":\"1000\""), std::string::npos) << balances.out;
  EXPECT_NE(balances.out.find("\"period\":2,\"opening\":100.0,\"debit\":50.0,\"credit\":0.0,\"closing\":150.0,"
                              "\"transactions\":1,\"in_use\":true"),
            std::string::npos)
      << balances.out;
  // Account 3000 has no opening balance, so credit 50 gives closing -50.
  EXPECT_NE(balances.out.find("\"credit\":50.0,\"closing\":-50.0"), std::string::npos) << balances.out;
}

// Standard error is merged in so each message is found wherever it is written; every case must
// exit with 2.
TEST_F(RecalcCommandTest, RefusesBadArguments) {
  struct Case {
    std::string args, message;
  };
  for (const auto& c :
       std::vector<Case>{{"recalc --currency 7", "is not a foreign currency of the list (1 EUR, 2 ISK)"},
                         {"recalc --currency x", "--currency x is not a foreign currency"},
                         {"recalc --bogus", "usage: quorvant-cli [options] recalc"},
                         {"balances --period 14", "--period needs a period from 1 to 13"},
                         {"balances nowhere", "usage: quorvant-cli [options] balances"}}) {
    const auto run = Cli(c.args, true);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << ": " << run.out;
  }
}

}  // namespace
