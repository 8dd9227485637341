// Bad input at every door of the CLI — `post`, `load`, stored damage read by
// `dump` and `recalc` — is refused with the line and field named, and
// nothing of it is stored.
#include <gtest/gtest.h>

#include "db/database.h"
#include "post_cli_support.h"

namespace {

const std::string kHeading = "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n";

// Each test starts from a new embedded accounting (empty server) with prefix DEM0126. Setup
// creates it and loads accounts 1920, 1500 and 3000 and debtor -12, which the posted lines use.
class InputChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // If create or one of the loads fails, the test stops here and prints that run's output.
    auto setup = cli.Setup();
    ASSERT_EQ(setup.status, 0) << setup.out;
  }
  qv::test::PostCli cli{"", "DEM0126"};
};

TEST_F(InputChecks, PostRefusesTextsThatCannotBeStoredAndNamesTheLine) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string("Sa\0le", 5), "Line 3: field text: control character U+0000 at character 3"},
      {"Sa\tle", "Line 3: field text: control character U+0009 at character 3"},
      {"Sa\xFFle", "Line 3: field text: invalid UTF-8 at byte 3"},
      {std::string(46, 'x'), "Line 3: field text: text longer than 45 characters"},
  };
  for (const auto& c : cases) {
    const std::string file =
        cli.Write("bad.csv", kHeading + "A;1503;3;;Sale;1920;;;;;10;\nA;1503;3;;" + c.text + ";3000;100;;;;;10\n");
    auto run = cli.Run("post '" + file + "'");
    // Status 2 means the whole file is refused. The amounts test expects 1 when single vouchers
    // are refused and the others are posted.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.expected << "\n" << run.out;
  }
  // Count dumps V and collects the No values; empty means none of the four runs stored a voucher.
  EXPECT_TRUE(cli.Count("V", "No").empty());
  EXPECT_TRUE(cli.Count("X", "No").empty());  // no text reached the register either
}

TEST_F(InputChecks, PostRefusesAmountsBeyondFifteenDigits) {
  // A has 17 integer digits. B is one line of 300 nines. C is 13 nines with 2 decimals, the widest
  // amount below 10000000000000, which makes 15 digits in all.
  const std::string file = cli.Write("amounts.csv", kHeading +
                                                        "A;1503;3;;Big;1920;;;;;12345678901234567.89;\n"
                                                        "A;1503;3;;Big;3000;100;;;;;12345678901234567.89\n"
                                                        "B;1503;3;;Huge;1920;;;;;" +
                                                        std::string(300, '9') +
                                                        ";\n"
                                                        "C;1503;3;;Widest;1920;;;;;9999999999999.99;\n"
                                                        "C;1503;3;;Widest;3000;100;;;;;9999999999999.99\n");
  auto run = cli.Run("post '" + file + "'");
  // Status 1 here because A and B are refused while C is still posted.
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(
      run.out.find("voucher A (line 2) refused: Error in Sum: the amount must be below 10000000000000 (15 digits)"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("voucher B (line 4) refused: Error in Sum: the amount must be below"), std::string::npos)
      << run.out;
  // C becomes voucher 1 because the refused A and B stored nothing.
  EXPECT_NE(run.out.find("C: voucher 1"), std::string::npos) << run.out;
  // The stored Sum keeps all 15 digits of C's amount.
  EXPECT_NE(cli.Run("dump T").out.find("\"Sum\":9999999999999.99"), std::string::npos);
}

TEST_F(InputChecks, PostingAFileAgainNeedsForce) {
  const std::string file = cli.Write("once.csv", kHeading +
                                                     "A;1503;3;;Sale;1920;;;;;10;\nA;1503;3;;Sale;3000;100;;;;;10\n"
                                                     "B;1503;3;;Sale;1920;;;;;20;\nB;1503;3;;Sale;3000;100;;;;;20\n");
  ASSERT_EQ(cli.Run("post '" + file + "'").status, 0);
  auto again = cli.Run("post '" + file + "'");
  // The second post of the same file refuses both vouchers; the check names B's line and the
  // voucher it became the first time.
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("voucher B (line 4) refused: already posted from this file as voucher 2"), std::string::npos)
      << again.out;
  // Still only the two vouchers of the first post.
  EXPECT_EQ(cli.Count("V", "No").size(), 2u);

  // Another file (another fingerprint) with the same keys is another set of vouchers.
  const std::string other =
      cli.Write("other.csv", kHeading + "A;1603;3;;Sale;1920;;;;;10;\nA;1603;3;;Sale;3000;100;;;;;10\n");
  // Voucher key A again, but from a different file, so it is posted as voucher 3.
  EXPECT_EQ(cli.Run("post '" + other + "'").status, 0);

  auto forced = cli.Run("post '" + file + "' --force");
  EXPECT_EQ(forced.status, 0) << forced.out;
  // --force posts the file anew: A becomes voucher 4 and B becomes voucher 5.
  EXPECT_NE(forced.out.find("B: voucher 5"), std::string::npos) << forced.out;
  // --force together with --resume ends with status 2.
  EXPECT_EQ(cli.Run("post '" + file + "' --force --resume").status, 2);
}

TEST_F(InputChecks, LoadRefusesLinesThePostingRulesRefuse) {
  // A line that every check accepts. The first case changes only Date to 541, which the message
  // names as day 29 of month 2.
  const std::string good = R"({"VoucherNo":1,"No":1,"AccNo":1920,"Date":540,"Period":2,"Sum":5})";
  const struct {
    const char* table;
    std::string lines;
    std::string expected;
  } cases[] = {
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":1920,"Date":541,"Period":2,"Sum":5})",
       "line 1: field Date: 541 (day 29 of month 2) is not a date of 2026"},
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":0,"Date":540,"Period":2,"Sum":5})",
       "line 1: field AccNo: the account number is 0"},
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":1920,"Date":540,"Period":0,"Sum":5})",
       "line 1: field Period: 0 is not a period 1..13"},
      {"T", good + "\n" + R"({"No":2,"AccNo":1920,"Date":540,"Period":2,"Sum":5})", "line 2: field VoucherNo: missing"},
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":1920,"Date":540,"Period":2,"Sum":1e308})",
       "line 1: field Sum: the amount must be below 10000000000000 (15 digits)"},
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":1920,"Date":540,"Period":2,"Sum":12345678901234567.89})",
       "line 1: field Sum: the amount must be below"},
      {"T", R"({"VoucherNo":1,"No":1,"AccNo":3000,"DeptNo":1000,"Date":540,"Period":2,"Sum":5})",
       "line 1: field DeptNo: Department number 1000 has more than 3 digits"},
      {"D", R"({"No":1000,"NativeName":"Too wide"})",
       "line 1: field No: Department number 1000 has more than 3 digits"},
      {"A", R"({"No":4000,"NativeName":"Rich","OpenBalance":-1e308})",
       "line 1: field OpenBalance: the amount must be below"},
      {"A", R"({"NativeName":"Nameless"})", "line 1: field No: missing (the record's key)"},
      {"X", R"({"No":7,"Text":"Sa\u0000le"})", "line 1: field Text: control character U+0000 at character 3"},
  };
  for (const auto& c : cases) {
    // The trailing newline ends the last JSON line. Each case overwrites load.jsonl.
    auto run = cli.Run(std::string("load ") + c.table + " '" + cli.Write("load.jsonl", c.lines + "\n") + "'");
    EXPECT_EQ(run.status, 2) << c.lines;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.expected << "\n" << run.out;
  }
  // Even the valid first line of the missing-VoucherNo case was not stored, so a refused file
  // loads nothing.
  EXPECT_TRUE(cli.Count("T", "VoucherNo").empty());
  EXPECT_EQ(cli.Count("D", "No").count(1000), 0u);

  // The editor's own check refuses the same number.
  auto added = cli.Run("dim-add dept --key=1000 --name=Wide --foreign-name=Brei");
  // The dimension editor also refuses department 1000, so both doors keep the same limit.
  EXPECT_NE(added.status, 0);
  EXPECT_EQ(cli.Count("D", "No").count(1000), 0u);

  // The good line loads on its own, so each refusal above comes from the named field.
  auto loaded = cli.Run("load T '" + cli.Write("good.jsonl", good + "\n") + "'");
  EXPECT_EQ(loaded.status, 0) << loaded.out;
}

// Damage stored before these checks existed (or written by another program)
// is shown by `dump` and refused by the recalculation, never fatal.
TEST_F(InputChecks, StoredDamageIsEscapedByDumpAndFailsTheRecalculation) {
  const std::string file =
      cli.Write("one.csv", kHeading + "A;1503;3;;Sale;1920;;;;;10;\nA;1503;3;;Sale;3000;100;;;;;10\n");
  ASSERT_EQ(cli.Run("post '" + file + "'").status, 0);
  {
    // Writes straight to the database file, past the CLI's checks. The block closes this
    // connection before the CLI runs again.
    auto db = qv::db::Database::OpenSqlite(cli.dir() + "/data/VIDoredozi.db");
    // Puts bytes into Text that `post` would refuse: a 0xFF byte, which is invalid UTF-8, and a
    // NUL.
    db->backend().Exec("UPDATE \"DEM0126X\" SET \"Text\" = 'Sa' || X'FF00' || 'le'");
    // 9e999 is beyond the double range, so the stored Sum becomes infinite; recalc shows it as
    // inf.
    db->backend().Exec("UPDATE \"DEM0126T\" SET \"Sum\" = 9e999 WHERE \"No\" = 1");
  }
  auto dump = cli.Run("dump X");
  EXPECT_EQ(dump.status, 0) << dump.out;
  // The dump shows the bad byte as \xFF and still exits 0. The raw string doubles the backslash
  // because JSON escapes it.
  EXPECT_NE(dump.out.find(R"("Text":"Sa\\xFF)"), std::string::npos) << dump.out;

  auto recalc = cli.Run("recalc");
  EXPECT_EQ(recalc.status, 1) << recalc.out;
  EXPECT_NE(recalc.out.find("Error in amount inf!!!  (Voucher no: 1)"), std::string::npos) << recalc.out;
  // Because recalc failed, the accounting stays marked as needing recalculation.
  EXPECT_NE(cli.Run("dump S").out.find("\"NeedRecalc\":true"), std::string::npos);
  // No account in A shows inf after the failed recalc.
  EXPECT_EQ(cli.Run("dump A").out.find("inf"), std::string::npos);
}

}  // namespace
