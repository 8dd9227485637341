// Runs quorvant-cli as a script would, on a fresh embedded database.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/test_db.h"

namespace {

struct CliRun {
  int status;
  std::string out;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qv::test::TempDir();
    ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
    ::unsetenv("QUORVANT_PASSWORD");
  }

  // Runs the CLI with its settings and data in the test folder; stdout and stderr together.
  CliRun Cli(const std::string& args, const std::string& env = "") {
    const std::string command = env + " '" + std::string(QV_CLI_PATH) + "' --settings '" + dir_ + "/settings.conf' --data '" +
                                dir_ + "/data' " + args + " 2>&1 </dev/null";
    CliRun run{0, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    run.status = WEXITSTATUS(::pclose(pipe));
    return run;
  }

  std::string dir_;
};

TEST_F(CliTest, DemoCreatesTheAccountingAndInfoShowsItToTheAdministrator) {
  auto demo = Cli("demo");
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_NE(demo.out.find("Accounting prefix:  DEM01"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("Current user: \"ADMIN\".   (Rights: Administration)"), std::string::npos);
  EXPECT_NE(demo.out.find("is now set to 1.0 by the program."), std::string::npos);

  auto check = Cli("check");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("0 of 25 tables missing"), std::string::npos) << check.out;

  // A second start remembers the choice and seeds nothing twice.
  auto info = Cli("info", "QUORVANT_PASSWORD=vomek");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.find("is now set to 1.0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Last used the "), std::string::npos);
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
  ASSERT_EQ(Cli("profile list").status, 0);
  auto check = Cli("--office 02 --year 2025 check");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("25 of 25 tables missing"), std::string::npos) << check.out;
  EXPECT_EQ(Cli("--office 02 --year 2025 create").status, 2);  // no terminal: answered No
  EXPECT_EQ(Cli("--office 02 --year 2025 --yes create").status, 0);
  EXPECT_EQ(Cli("--office 02 --year 2025 check").status, 0);
}

TEST_F(CliTest, ProfilesAreImportedShownAndBadFilesRefused) {
  auto shown = Cli("profile show DEM");
  ASSERT_EQ(shown.status, 0) << shown.out;
  std::string profile = shown.out;
  auto pos = profile.find("DEM");
  ASSERT_NE(pos, std::string::npos);

  const std::string bad = dir_ + "/bad.qvp";
  std::ofstream(bad) << "[organisation]\ncode = TOOLONG\n";
  auto refused = Cli("profile import '" + bad + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("Line 2"), std::string::npos) << refused.out;
  auto listed = Cli("profile list");
  EXPECT_EQ(listed.out.find("TOOLONG"), std::string::npos);

  EXPECT_EQ(Cli("profile import '" + dir_ + "/missing.qvp'").status, 2);
  EXPECT_EQ(Cli("frobnicate").status, 2);
  EXPECT_EQ(Cli("--year 1900 info").status, 2);
}

}  // namespace
