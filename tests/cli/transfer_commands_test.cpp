// Two offices of the demo organisation exchange a chart of accounts and a
// locked month's movements, and an accounting is backed up and restored,
// all through quorvant-cli.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"

namespace {

class TransferCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the demo with data for 2026, and from empty folders for archives, the
    // chart and movements.
    ASSERT_EQ(Cli("--year 2026 demo --with-data").status, 0);
    for (const char* sub : {"/archives", "/plan", "/moves"}) std::filesystem::create_directories(folder_.dir() + sub);
  }
  // Standard error is included by default. Runs whose output is compared exactly pass false.
  qv::test::CliRun Cli(const std::string& args, bool with_errors = true) {
    return folder_.Cli(args, "QUORVANT_PASSWORD=vomek", with_errors);
  }
  std::string Dir(const std::string& sub) { return folder_.dir() + sub; }

  qv::test::CliFolder folder_;
};

TEST_F(TransferCommandsTest, BackupAndRestoreFromTheCommandLine) {
  // The account table as it was before the backup is the reference for every later restore.
  const auto before = Cli("--year 2026 dump tblAccount", false).out;
  const auto backup = Cli("--year 2026 backup " + Dir("/archives"), false);
  ASSERT_EQ(backup.status, 0) << backup.out;
  EXPECT_NE(backup.out.find("DEM0126T: "), std::string::npos) << backup.out;
  EXPECT_EQ(backup.out.find("DIFFERENT"), std::string::npos);
  // The archive is named from the accounting prefix inside the given folder.
  EXPECT_TRUE(std::filesystem::exists(Dir("/archives/DEM0126!.ZIP")));

  // An account added after the backup lets the restore show that it rolled the table back.
  ASSERT_EQ(Cli("--year 2026 account-add --no=4999 --name=Later --foreign-name=Senere --group=4").status, 0);
  // Without --yes the restore is declined with status 1.
  const auto declined = Cli("--year 2026 restore " + Dir("/archives"));
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.out.find("User abort, no data restored."), std::string::npos);
  // With --yes the dump matches the snapshot again, so account 4999 is gone.
  const auto restored = Cli("--year 2026 restore " + Dir("/archives") + " --yes");
  ASSERT_EQ(restored.status, 0) << restored.out;
  EXPECT_EQ(Cli("--year 2026 dump tblAccount", false).out, before);

  // A damaged archive is an input error and leaves the accounting alone.
  std::ofstream(Dir("/archives/DEM0126!.ZIP"), std::ios::binary | std::ios::trunc) << "PK not really";
  // A damaged archive gives status 2. The dump still equals the snapshot, so the restored data is
  // untouched.
  EXPECT_EQ(Cli("--year 2026 restore " + Dir("/archives") + " --yes").status, 2);
  EXPECT_EQ(Cli("--year 2026 dump tblAccount", false).out, before);
}

TEST_F(TransferCommandsTest, OfficesExchangeTheChartAndAMonthsMovements) {
  ASSERT_EQ(Cli("--office 01 --year 2026 plan-export " + Dir("/plan")).status, 0);
  // Office 02 takes office 01's exported chart. A dump over 1000 bytes shows that accounts
  // arrived.
  const auto plan = Cli("--office 02 --year 2026 --yes plan-import " + Dir("/plan") + " --office 01", false);
  ASSERT_EQ(plan.status, 0) << plan.out;
  EXPECT_NE(plan.out.find("DEM0226A: "), std::string::npos);
  EXPECT_GT(Cli("--office 02 --year 2026 dump tblAccount", false).out.size(), 1000u);

  // A balanced voucher in period 4: 1250.00 debit on 1920, and 1250.00 credit on 3000 in
  // department 200.
  std::ofstream(Dir("/april.csv")) << "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n"
                                      "1;1504;4;;Branch sales;1920;;;;;1250.00;\n"
                                      "1;1504;4;;Branch sales;3000;200;;;;;1250.00\n";
  ASSERT_EQ(Cli("--office 02 --year 2026 post " + Dir("/april.csv")).status, 0);
  ASSERT_EQ(Cli("--office 02 --year 2026 recalc").status, 0);
  // Four lock-month runs must each succeed before April's movements are exported.
  for (int month = 1; month <= 4; ++month) ASSERT_EQ(Cli("--office 02 --year 2026 lock-month --yes").status, 0);
  const auto exported = Cli("--office 02 --year 2026 movements-export --month 4 " + Dir("/moves"), false);
  ASSERT_EQ(exported.status, 0) << exported.out;
  // The two movements are the two lines of the April voucher.
  EXPECT_NE(exported.out.find("2 movements written"), std::string::npos) << exported.out;

  const auto imported =
      Cli("--office 01 --year 2026 movements-import --office 02 --month 4 " + Dir("/moves") + " --yes");
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_NE(imported.out.find("Imported balances from Branch office for APRIL.  Voucher #"), std::string::npos)
      << imported.out;
  // Importing the same file again is refused with status 1 and names the voucher of the first
  // import.
  const auto twice = Cli("--office 01 --year 2026 movements-import --office 02 --month 4 " + Dir("/moves") + " --yes");
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.out.find("This file was imported before, as voucher #"), std::string::npos) << twice.out;

  const std::string file = Dir("/moves/DEM0226#.X04");
  // Truncated to 140 bytes, the file still describes with status 0. An import refuses it with
  // status 2 even with --force.
  std::filesystem::resize_file(file, 140);
  const auto damaged = Cli("movements-describe '" + file + "'");
  EXPECT_EQ(damaged.status, 0);  // the header alone is whole
  const auto refused =
      Cli("--office 01 --year 2026 movements-import --office 02 --month 4 " + Dir("/moves") + " --yes --force");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("Import file corrupted!"), std::string::npos) << refused.out;
}

// Each command is handed a folder where it reads a file. Each must end with status 2 and no
// internal error, and none may change the accounts or write its report.
TEST_F(TransferCommandsTest, APathThatIsNoRegularFileIsAnInputError) {
  const std::string folder = Dir("/moves");
  // The file names the commands look for inside a folder, made folders.
  std::filesystem::create_directories(Dir("/archives/DEM0126!.ZIP"));
  std::filesystem::create_directories(folder + "/DEM0226#.X04");
  const std::string commands[] = {
      "movements-describe '" + folder + "'",
      "--office 01 --year 2026 movements-import --office 02 --month 4 '" + folder + "' --yes",
      "--year 2026 restore '" + Dir("/archives") + "' --yes",
      "--year 2026 load A '" + folder + "'",
      "--year 2026 post '" + folder + "'",
      "--year 2026 import-masters accounts '" + folder + "'",
      "--year 2026 budget-set '" + folder + "' --dept=100 --name=A --foreign-name=B",
      "--year 2026 report general-ledger --filter-file '" + folder + "' --format csv --output '" + Dir("/r.csv") + "'",
      "--year 2026 --password-file '" + folder + "' dump tblAccount",
  };
  // Snapshot of the accounts before the commands run, to check that none of them changed data.
  const auto before = Cli("--year 2026 dump tblAccount", false).out;
  for (const auto& command : commands) {
    const auto run = Cli(command);
    EXPECT_EQ(run.status, 2) << command << "\n" << run.out;
    EXPECT_EQ(run.out.find("internal error"), std::string::npos) << command << "\n" << run.out;
  }
  EXPECT_EQ(Cli("--year 2026 dump tblAccount", false).out, before);
  EXPECT_FALSE(std::filesystem::exists(Dir("/r.csv")));
}

TEST_F(TransferCommandsTest, ABackupRemovesWhatAKilledBackupLeftAndSaysSo) {
  const std::string temp = Dir("/tmp");
  std::filesystem::create_directories(temp);
  // A child that exits at once and is reaped gives the id of a process that has ended. The
  // leftovers are named after that id.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  // Every leftover is dated an hour back.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto made = [&](const std::string& path, bool folder) {
    if (folder) std::filesystem::create_directories(path + "/inner");
    else std::ofstream(path) << "half an archive";
    std::filesystem::last_write_time(path, old);
    return path;
  };
  const std::string id = std::to_string(ended);
  // The stale leftovers carry the ended process's id. The live ones carry id 1, which must
  // survive.
  const auto stale_archive = made(Dir("/archives/.DEM0126!.ZIP." + id + ".Ab12Cd"), false);
  const auto stale_work = made(temp + "/quorvant-archive-" + id + "-Xy34Zw", true);
  // Process 1 always runs: what it writes is not ours to remove.
  const auto live_archive = made(Dir("/archives/.DEM0126!.ZIP.1.Ef56Gh"), false);
  const auto live_work = made(temp + "/quorvant-archive-1-Ij78Kl", true);
  // TMPDIR points the backup's work folders at `temp`, so the listing below sees them.
  const auto backup = folder_.Cli("--year 2026 backup " + Dir("/archives"), "QUORVANT_PASSWORD=vomek TMPDIR=" + temp);
  ASSERT_EQ(backup.status, 0) << backup.out;
  EXPECT_NE(backup.out.find("Removed what an interrupted earlier run left behind:"), std::string::npos) << backup.out;
  // Each removed path is printed on its own line, and the live one is not printed.
  EXPECT_NE(backup.out.find(stale_archive + "\n"), std::string::npos) << backup.out;
  EXPECT_NE(backup.out.find(stale_work + "\n"), std::string::npos) << backup.out;
  EXPECT_EQ(backup.out.find(live_archive), std::string::npos) << backup.out;
  EXPECT_FALSE(std::filesystem::exists(stale_archive));
  EXPECT_FALSE(std::filesystem::exists(stale_work));
  EXPECT_TRUE(std::filesystem::exists(live_archive));
  EXPECT_TRUE(std::filesystem::exists(live_work));
  // The backup's own temporaries are gone too.
  std::vector<std::string> left;
  // Only the live work folder remains in `temp`, so the backup removed its own temporaries as
  // well.
  for (const auto& e : std::filesystem::directory_iterator(temp)) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{live_work});
}

}  // namespace
