// import-masters, clean-export-groups and options as a script runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli_runner.h"

namespace {

class SetupCommandsTest : public ::testing::Test {
 protected:
  // Every test starts from the demo accounting for the year 2026.
  void SetUp() override { ASSERT_EQ(Admin("--year 2026 demo").status, 0); }

  qv::test::CliRun Admin(const std::string& args) { return folder_.Cli(args, "QUORVANT_PASSWORD=vomek"); }
  // Writes in binary mode so the bytes land exactly as given. The path comes back in single
  // quotes, ready to paste into a command line.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = folder_.dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return "'" + path + "'";
  }

  qv::test::CliFolder folder_;
};

TEST_F(SetupCommandsTest, ImportMastersChecksTheWholeFileAndErasesOnlyWhenAnsweredYes) {
  const auto bad = Write("plan.txt", "No\tName\tForeign\tExport\n9100\tImported\tImportert\t7\n9110\tBad\t\tseven\n");
  auto run = Admin("import-masters accounts " + bad);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("plan.txt:3: column 4: \"seven\" is not a whole number"), std::string::npos) << run.out;
  EXPECT_EQ(Admin("dump A").out.find("9100"), std::string::npos);

  // With --skip-bad, the good row is imported and the bad one counted. The Export column's 7
  // appears as ExportCodeInt in the dump.
  run = Admin("import-masters accounts " + bad + " --skip-bad");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tblAccount: 1 imported, 0 skipped as existing, 0 without a key, 1 bad"), std::string::npos)
      << run.out;
  EXPECT_NE(Admin("dump A").out.find("\"ExportCodeInt\":7"), std::string::npos);

  const auto csv = Write("products.CSV", "Code;Name\nab1;Widget\n");
  // --erase without --yes still imports with status 0 but leaves the existing rows in place.
  run = Admin("import-masters dim2 " + csv + " --erase");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("The table was not emptied"), std::string::npos) << run.out;
  // With --yes the table is emptied first. The dump then holds exactly one line, so the demo's own
  // dim2 rows are gone, and "ab1" is stored as "AB1".
  run = Admin("import-masters dim2 " + csv + " --erase --yes");
  EXPECT_NE(run.out.find("1 imported, 0 skipped as existing, 0 without a key, 0 bad; the table was emptied first"),
            std::string::npos)
      << run.out;
  const auto products = Admin("dump 2").out;
  EXPECT_NE(products.find("\"Code\":\"AB1\""), std::string::npos) << products;
  EXPECT_EQ(std::count(products.begin(), products.end(), '\n'), 1) << products;

  // An unknown table name and a missing file are input errors, with status 2 rather than 1.
  EXPECT_EQ(Admin("import-masters planets " + csv).status, 2);
  EXPECT_EQ(Admin("import-masters accounts /nonexistent/plan.txt").status, 2);
}

TEST_F(SetupCommandsTest, OptionsShowsAndSetsThePreferencesAndRefusesBadValues) {
  // The key "reqdept" is accepted whatever its case and shown as ReqDept. CheckTransBudget is
  // listed by its description.
  auto run = Admin("options --set VoucherDelay=5 --set reqdept=yes --set CheckTransBudget=1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("VoucherDelay      5"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ReqDept           yes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Warn if transaction has no budget"), std::string::npos) << run.out;

  // Each bad setting travels with the valid BottomMargin=20. Because BottomMargin still reads 10
  // afterwards, a command with one bad setting stores none of its settings.
  for (const char* bad : {"VoucherDelay=256", "ReqDept=maybe", "ReportPaper=1", "Colour=1", "NoEquals"}) {
    run = Admin(std::string("options --set ") + bad + " --set BottomMargin=20");
    EXPECT_EQ(run.status, 2) << bad << "\n" << run.out;
  }
  run = Admin("options");
  EXPECT_NE(run.out.find("VoucherDelay      5"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("BottomMargin      10"), std::string::npos) << "a refused change stored nothing\n" << run.out;
}

TEST_F(SetupCommandsTest, CleanExportGroupsCountsWhatItDeletes) {
  const auto groups = Write("groups.txt", "Code\tName\nA\tFirst\nB\tSecond\n");
  ASSERT_EQ(Admin("import-masters export-groups " + groups).status, 0);
  // Imported codes pack into different numbers; give two the same one.
  const auto same = Write("same.jsonl",
                          "{\"No\":5,\"Code\":\"C\",\"NativeName\":\"Third\"}\n"
                          "{\"No\":5,\"Code\":\"D\",\"NativeName\":\"Fourth\"}\n");
  // The load adds two groups with the same No 5 to the two imported ones. Of these four, cleaning
  // deletes one and three remain.
  ASSERT_EQ(Admin("load E " + same).status, 0);
  const auto run = Admin("clean-export-groups");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("1 deleted, 3 remaining"), std::string::npos) << run.out;
}

TEST_F(SetupCommandsTest, MigrateCopiesEveryAccountingAndRefusesATargetThatHoldsOne) {
  // Account 4010 is added so that the copy carries a change beyond the demo's own data.
  ASSERT_EQ(Admin("--year 2026 account-add --no=4010 --name=Goods --foreign-name=Varer --group=4").status, 0);
  const std::string other = folder_.dir() + "/other";
  // The target is a fresh data folder. The output lists each table copied, and no table may report
  // DIFFERENT.
  auto run = Admin("migrate --to-data '" + other + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("DEM0126A: "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("DIFFERENT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Copied 1 accounting(s) to " + other + "/VIDoredozi.db: DEM0126"), std::string::npos)
      << run.out;
  // Runs the command line against the target folder, with the same settings file and password, so
  // its dumps can be compared with the source's.
  const auto there = [&](const std::string& args) {
    return qv::test::RunCommand("QUORVANT_PASSWORD=vomek '" + std::string(QV_CLI_PATH) + "' --settings '" +
                                    folder_.dir() + "/settings.conf' --data '" + other + "' " + args,
                                false);
  };
  // Not the users: every login stamps its user.
  for (const char* table : {"A", "L", "G", "O"})
    EXPECT_EQ(there(std::string("--year 2026 dump ") + table).out, Admin(std::string("--year 2026 dump ") + table).out)
        << table;

  // A second copy into the same target is refused with status 1, because a table already exists
  // there.
  run = Admin("migrate --to-data '" + other + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("The target already holds the table DEM01261; nothing was copied."), std::string::npos)
      << run.out;
  // Both an unusable server target and no target at all give status 2.
  EXPECT_EQ(Admin("migrate --to-server nobody").status, 2);
  EXPECT_EQ(Admin("migrate").status, 2);
}

}  // namespace
