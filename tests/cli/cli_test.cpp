// Runs quorvant-cli as a script would, on a fresh embedded database.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli_runner.h"

namespace {

// Runs the CLI end to end in a fresh test folder for each test. demo and create make accountings,
// and info and check open them with a password taken from the environment or from the option. dump
// and load move table records as JSON lines. The tests check the exit statuses: 0 on success, 1
// for missing tables or missing rights, and 2 for bad input or a failed login. They also check
// that refused loads and imports store nothing.
class CliTest : public ::testing::Test {
 protected:
  qv::test::CliRun Cli(const std::string& args, const std::string& env = "") { return folder_.Cli(args, env); }

  qv::test::CliFolder folder_;
  // This reference points into folder_ and is declared after it, so folder_ is already constructed
  // when the reference binds; swapping the two members would bind to a string not yet built.
  const std::string& dir_ = folder_.dir();
};

TEST_F(CliTest, DemoCreatesTheAccountingAndInfoShowsItToTheAdministrator) {
  auto demo = Cli("demo");
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_NE(demo.out.find("\"prefix\": \"DEM01"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("\"rights\": \"Administration\""), std::string::npos);
  EXPECT_NE(demo.out.find("\"component\": \"tblDim3\""), std::string::npos);
  // The first start sets the table version and says so, and the info run below must not repeat
  // that note.
  EXPECT_NE(demo.out.find("is now set to 1.0 by the program."), std::string::npos);

  auto check = Cli("check");
  EXPECT_EQ(check.status, 0) << check.out;
  // The demo accounting has all 25 tables, so check exits 0.
  EXPECT_NE(check.out.find("0 of 25 tables missing"), std::string::npos) << check.out;

  // A second start remembers the choice and seeds nothing twice.
  auto info = Cli("info", "QUORVANT_PASSWORD=vomek");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.find("is now set to 1.0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"LastUser\": \"ADMIN\""), std::string::npos) << info.out;
}

TEST_F(CliTest, WrongPasswordOrUnknownUserOpensNothing) {
  ASSERT_EQ(Cli("demo").status, 0);
  auto wrong = Cli("info", "QUORVANT_PASSWORD=Vomek");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.out.find("Password not recognized!"), std::string::npos) << wrong.out;
  auto unknown = Cli("--user nobody info", "QUORVANT_PASSWORD=vomek");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("This user ID doesn't exist!"), std::string::npos) << unknown.out;
}

TEST_F(CliTest, MissingTablesAreListedAndCreatedOnlyWhenAsked) {
  ASSERT_EQ(Cli("profiles").status, 0);
  // profiles opens no accounting, so office 02 year 2025 has none of its tables yet, and check
  // exits 1 rather than 2.
  auto check = Cli("--office 02 --year 2025 check");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("25 of 25 tables missing"), std::string::npos) << check.out;
  // create needs a login; with no password given it exits 2 before making any table.
  auto no_login = Cli("--office 02 --year 2025 create");
  EXPECT_EQ(no_login.status, 2);
  EXPECT_NE(no_login.out.find("nobody is logged in"), std::string::npos) << no_login.out;
  auto created = Cli("--office 02 --year 2025 --password vomek create");
  EXPECT_EQ(created.status, 0) << created.out;
  EXPECT_NE(created.out.find("is now set to 1.0 by the program."), std::string::npos) << created.out;
  EXPECT_EQ(Cli("--office 02 --year 2025 check").status, 0);
}

TEST_F(CliTest, ProfilesAreImportedShownAndBadFilesRefused) {
  auto shown = Cli("profile-show DEM");
  ASSERT_EQ(shown.status, 0) << shown.out;
  std::string profile = shown.out;
  auto pos = profile.find("DEM");
  ASSERT_NE(pos, std::string::npos);

  const std::string bad = dir_ + "/bad.qvp";
  // The second line holds a code that is too long; the refusal must name that line, and profiles
  // must not list the code.
  std::ofstream(bad) << "[organisation]\ncode = TOOLONG\n";
  auto refused = Cli("profile-import '" + bad + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("Line 2"), std::string::npos) << refused.out;
  auto listed = Cli("profiles");
  EXPECT_EQ(listed.out.find("TOOLONG"), std::string::npos);

  // A missing import file, an unknown command, the year 1900 and the prefix DEM012 each exit 2.
  EXPECT_EQ(Cli("profile-import '" + dir_ + "/missing.qvp'").status, 2);
  EXPECT_EQ(Cli("frobnicate").status, 2);
  EXPECT_EQ(Cli("--year 1900 info").status, 2);
  EXPECT_EQ(Cli("--prefix DEM012 info").status, 2);
}

TEST_F(CliTest, DumpAndLoadRoundTripAndLoadIsAllOrNothing) {
  ASSERT_EQ(Cli("--prefix DEM0126 --password vomek create").status, 0);
  const std::string pw = "--password vomek --prefix DEM0126 ";
  auto groups = Cli(pw + "dump tblAccGrp");
  ASSERT_EQ(groups.status, 0) << groups.out;
  // Group 1 is a root group, so its ParentNo is -1.
  EXPECT_NE(groups.out.find("{\"No\":1,\"ParentNo\":-1,"), std::string::npos) << groups.out;

  const std::string file = dir_ + "/accounts.jsonl";
  std::ofstream(file) << "{\"No\":1920,\"NativeName\":\"Bank\",\"baMnthLedge\":[1,2,3,4,5,6,7,8,9,10,11,12,13.5]}\n"
                      << "{\"No\":3000,\"NativeName\":\"Sales\",\"Balance\":false}\n";
  auto loaded = Cli(pw + "load A '" + file + "'");
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  // Integers in the monthly array come back as doubles (1 becomes 1.0), and the loaded records
  // carry AddedUser 0.
  auto accounts = Cli(pw + "dump A");
  EXPECT_NE(accounts.out.find("\"baMnthLedge\":[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.5]"),
            std::string::npos)
      << accounts.out;
  EXPECT_NE(accounts.out.find("\"AddedUser\":0"), std::string::npos);

  // One bad line: nothing of the file is written.
  std::ofstream(file) << "{\"No\":4000,\"NativeName\":\"Fine\"}\n{\"No\":4001,\"Unknown\":1}\n";
  auto refused = Cli(pw + "load A '" + file + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("line 2: unknown field Unknown"), std::string::npos) << refused.out;
  EXPECT_EQ(Cli(pw + "dump A").out.find("Fine"), std::string::npos);
  EXPECT_EQ(Cli(pw + "dump NOPE").status, 2);
}

TEST_F(CliTest, OnlyAdministratorsLoadAndDumpUsers) {
  ASSERT_EQ(Cli("--prefix DEM0126 --password vomek create").status, 0);
  const std::string file = dir_ + "/users.jsonl";
  std::ofstream(file) << "{\"No\":1,\"UserID\":\"CLERK\",\"Password\":\"pw\",\"RightsVouchers\":true,"
                         "\"RightsBrowse\":true}\n";
  ASSERT_EQ(Cli("--password vomek --prefix DEM0126 load U '" + file + "'").status, 0);
  auto users = Cli("--password vomek --prefix DEM0126 dump U");
  // The administrator loads the user; the dump must not show the password as it was given.
  EXPECT_EQ(users.out.find("\"Password\":\"pw\""), std::string::npos) << "stored in clear: " << users.out;

  const std::string clerk = "--user clerk --password pw --prefix DEM0126 ";
  // The clerk has browse rights, so dumping accounts succeeds, while dumping users and loading
  // records are for administrators only and exit 1.
  EXPECT_EQ(Cli(clerk + "dump A").status, 0);
  auto dump_users = Cli(clerk + "dump U");
  EXPECT_EQ(dump_users.status, 1) << "refused for want of rights";
  EXPECT_NE(dump_users.out.find("only an administrator"), std::string::npos);
  auto load = Cli(clerk + "load A '" + file + "'");
  EXPECT_EQ(load.status, 1);
  EXPECT_NE(load.out.find("only an administrator may load records"), std::string::npos) << load.out;
}

}  // namespace
