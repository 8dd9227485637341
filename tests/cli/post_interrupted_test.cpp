// A `post` cut short — killed, or its server connection ended by the server —
// keeps what it committed, leaves the accounting marked for recalculation,
// names every voucher it stored, and `--resume` posts the rest exactly once.
// The run is stopped at a known point by the test builds' hook
// QV_TEST_POST_PAUSE_AFTER_BATCH: after its first batch it waits for its
// input to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "db/database.h"
#include "post_cli_support.h"

namespace {

// `post` saves about 2,000 lines in one transaction: two-line vouchers, 1,000
// a batch. The file holds two and a half batches.
constexpr int kBatchVouchers = 1000;
constexpr int kVouchers = 2500;

// A command running with its input and output on pipes, ended by the test.
struct Running {
  pid_t pid = -1;
  FILE* out = nullptr;
  int in = -1;

  explicit Running(const std::string& command) {
    int outs[2];
    int ins[2];
    if (::pipe(outs) != 0) return;
    if (::pipe(ins) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(outs[1], STDOUT_FILENO);
      ::dup2(ins[0], STDIN_FILENO);
      for (int fd : {outs[0], outs[1], ins[0], ins[1]}) ::close(fd);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(outs[1]);
    ::close(ins[0]);
    in = ins[1];
    out = ::fdopen(outs[0], "r");
  }

  // Lets a paused run go on: its input ends.
  void Continue() {
    if (in >= 0) ::close(in);
    in = -1;
  }

  // Reads lines until one contains `marker`; everything read is kept.
  bool ReadUntil(const std::string& marker, std::string& seen) {
    char* line = nullptr;
    size_t size = 0;
    bool found = false;
    while (!found && ::getline(&line, &size, out) > 0) {
      seen += line;
      found = std::string(line).find(marker) != std::string::npos;
    }
    std::free(line);
    return found;
  }

  // Waits for the end, reading the rest; the raw wait status.
  int Finish(std::string& seen) {
    Continue();
    ReadUntil("\x01never\x01", seen);
    std::fclose(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

std::string VoucherFile() {
  std::string content = "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n";
  for (int v = 1; v <= kVouchers; ++v) {
    const std::string key = "K" + std::to_string(v);
    content += key + ";1503;3;;Sale;1920;;;;;" + std::to_string(v) + ";\n";
    content += key + ";1503;3;;Sale;3000;100;;;;;" + std::to_string(v) + "\n";
  }
  return content;
}

// How many times `part` occurs in `text`.
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Runs `post` on a fresh accounting, paused after its first batch, and has
// `interrupt` cut it short there; then checks what the interrupted run left
// behind and resumes it. `interrupt` gets the running command and returns
// nothing.
template <typename Interrupt>
void InterruptAndResume(const qv::test::PostCli& cli, Interrupt interrupt, int expected_status) {
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  const std::string file = cli.Write("many.csv", VoucherFile());

  const std::string command = cli.Command("post '" + file + "'");
  ::setenv("QV_TEST_POST_PAUSE_AFTER_BATCH", "1", 1);
  Running run(command.substr(0, command.rfind(" </dev/null")));
  ::unsetenv("QV_TEST_POST_PAUSE_AFTER_BATCH");
  ASSERT_GT(run.pid, 0);
  std::string printed;
  ASSERT_TRUE(run.ReadUntil("paused after batch 1\n", printed)) << printed;
  EXPECT_EQ(CountOf(printed, ": voucher "), kBatchVouchers) << printed;
  interrupt(run);
  const int status = run.Finish(printed);
  if (expected_status < 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << printed;
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << printed;  // never an abort
    EXPECT_EQ(WEXITSTATUS(status), expected_status) << printed;
    EXPECT_EQ(printed.find("terminate called"), std::string::npos) << printed;
  }

  const int reported = CountOf(printed, ": voucher ");
  const int stored = static_cast<int>(cli.Count("V", "No").size());
  ASSERT_LT(stored, kVouchers) << "the run was not cut short";
  // Killed while paused: exactly the first batch is stored.
  if (expected_status < 0) EXPECT_EQ(stored, kBatchVouchers);
  // Every voucher is printed once its batch is committed: at most the batch
  // in flight between its commit and its printing is missing.
  EXPECT_GE(reported, stored - kBatchVouchers) << printed;
  EXPECT_LE(reported, stored);
  EXPECT_NE(cli.Run("dump S").out.find("\"NeedRecalc\":true"), std::string::npos);

  auto resumed = cli.Run("post '" + file + "' --resume");
  EXPECT_EQ(resumed.status, 0) << resumed.out;
  EXPECT_NE(resumed.out.find(std::to_string(stored) + " voucher(s) already posted from this file, skipped"),
            std::string::npos)
      << resumed.out;
  const auto numbers = cli.Count("V", "No");
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kVouchers));
  for (const auto& [no, count] : numbers) EXPECT_EQ(count, 1) << "voucher " << no;
  const auto lines = cli.Count("T", "VoucherNo");
  for (const auto& [no, count] : lines) EXPECT_EQ(count, 2) << "voucher " << no;

  // The whole file again: every voucher is refused as already posted.
  auto again = cli.Run("post '" + file + "'");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(CountOf(again.out, "refused: already posted from this file as voucher"), kVouchers);
  EXPECT_EQ(cli.Count("V", "No").size(), static_cast<size_t>(kVouchers));
}

TEST(PostInterrupted, KilledOnSqlite) {
  InterruptAndResume(
      qv::test::PostCli("", "DEM0126"), [](Running& run) { ::kill(run.pid, SIGKILL); }, -1);
}

TEST(PostInterrupted, KilledOnPostgres) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  InterruptAndResume(
      qv::test::PostCli(server, "DEM0127"), [](Running& run) { ::kill(run.pid, SIGKILL); }, -1);
}

TEST(PostInterrupted, ConnectionEndedByTheServerGivesAMessageAndExit3) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  InterruptAndResume(
      qv::test::PostCli(server, "DEM0227"),
      [](Running& run) {
        // Only the backends working on this test's accounting: other tests
        // share the server and run at the same time. The paused run's last
        // statement ended its batch and names no table: it goes on, and the
        // search repeats until the next batch's statements are seen.
        run.Continue();
        auto admin = qv::db::Database::OpenPostgres(std::getenv("QV_TEST_PG"));
        for (int attempt = 0; attempt < 1000; ++attempt) {
          auto ended = admin->backend().Prepare(
              "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
              "WHERE datname = 'VIDoredozi' AND pid <> pg_backend_pid() AND query LIKE '%DEM0227%'");
          if (ended->Step()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      },
      3);
}

}  // namespace
