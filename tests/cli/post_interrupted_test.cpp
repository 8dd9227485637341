// A `post` cut short — killed, or its server connection ended by the server —
// keeps what it committed, leaves the accounting marked for recalculation,
// names every voucher it stored, and `--resume` posts the rest exactly once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "db/database.h"
#include "post_cli_support.h"

namespace {

// Enough vouchers for many batches, so that the run is still going when it is cut short.
constexpr int kVouchers = 12000;
// `post` saves about 2,000 lines in one transaction: two-line vouchers, 1,000 a batch.
constexpr int kBatchVouchers = 1000;

// A command running with its output on a pipe, ended by the test.
struct Running {
  pid_t pid = -1;
  FILE* out = nullptr;

  explicit Running(const std::string& command) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    out = ::fdopen(fds[0], "r");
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

int CountOf(const std::string& text, const std::regex& re) {
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// Runs `post` on a fresh accounting and has `interrupt` cut it short after
// the third voucher; then checks what the interrupted run left behind and
// resumes it. `interrupt` gets the process id and returns nothing.
template <typename Interrupt>
void InterruptAndResume(const qv::test::PostCli& cli, Interrupt interrupt, int expected_status) {
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  const std::string file = cli.Write("many.csv", VoucherFile());

  Running run(cli.Command("post '" + file + "'"));
  ASSERT_GT(run.pid, 0);
  std::string printed;
  ASSERT_TRUE(run.ReadUntil(": voucher 3\n", printed)) << printed;
  interrupt(run.pid);
  const int status = run.Finish(printed);
  if (expected_status < 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << printed;
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << printed;  // never an abort
    EXPECT_EQ(WEXITSTATUS(status), expected_status) << printed;
    EXPECT_EQ(printed.find("terminate called"), std::string::npos) << printed;
  }

  const int reported = CountOf(printed, std::regex(": voucher [0-9]+\n"));
  const int stored = static_cast<int>(cli.Count("V", "No").size());
  ASSERT_LT(stored, kVouchers) << "the run was not cut short";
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
  EXPECT_EQ(CountOf(again.out, std::regex("refused: already posted from this file as voucher")), kVouchers);
  EXPECT_EQ(cli.Count("V", "No").size(), static_cast<size_t>(kVouchers));
}

TEST(PostInterrupted, KilledOnSqlite) {
  InterruptAndResume(
      qv::test::PostCli("", "DEM0126"), [](pid_t pid) { ::kill(pid, SIGKILL); }, -1);
}

TEST(PostInterrupted, KilledOnPostgres) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  InterruptAndResume(
      qv::test::PostCli(server, "DEM0127"), [](pid_t pid) { ::kill(pid, SIGKILL); }, -1);
}

TEST(PostInterrupted, ConnectionEndedByTheServerGivesAMessageAndExit3) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  InterruptAndResume(
      qv::test::PostCli(server, "DEM0227"),
      [](pid_t) {
        // Only the backends working on this test's accounting: other tests
        // share the server and run at the same time.
        // Its last statement may not name a table yet, so look again
        // until one is found.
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
