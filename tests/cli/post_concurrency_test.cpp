// Several workstations posting new vouchers at the same moment: every voucher
// gets its own number, the numbers have no gaps and every line is stored.
#include <gtest/gtest.h>

#include <vector>

#include "post_cli_support.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kVouchersEach = 10;

void PostFromSeveralProcesses(const qv::test::PostCli& cli) {
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  std::vector<std::string> files;
  for (int p = 0; p < kProcesses; ++p) {
    std::string content = "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n";
    for (int v = 0; v < kVouchersEach; ++v) {
      const std::string key = std::to_string(p) + "-" + std::to_string(v);
      content += key + ";1503;3;;Sale " + key + ";1920;;;;;" + std::to_string(10 + v) + ";\n";
      content += key + ";1503;3;;Sale " + key + ";3000;100;;;;;" + std::to_string(10 + v) + "\n";
    }
    files.push_back(cli.Write("workstation" + std::to_string(p) + ".csv", content));
  }
  // Start every process before reading any output, so that they all run together.
  std::vector<FILE*> pipes;
  for (const auto& file : files) pipes.push_back(::popen(cli.Command("post '" + file + "'").c_str(), "r"));
  for (FILE* pipe : pipes) {
    auto run = qv::test::PostCli::Finish(pipe);
    EXPECT_EQ(run.status, 0) << run.out;
  }

  const auto numbers = cli.Count("V", "No");
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kVouchersEach));
  long long expected = 1;
  for (const auto& [no, count] : numbers) {
    EXPECT_EQ(no, expected++);
    EXPECT_EQ(count, 1) << "voucher " << no;
  }
  const auto lines = cli.Count("T", "VoucherNo");
  ASSERT_EQ(lines.size(), numbers.size());
  for (const auto& [no, count] : lines) EXPECT_EQ(count, 2) << "voucher " << no;
}

TEST(PostConcurrency, SqliteGivesDistinctGapFreeNumbers) { PostFromSeveralProcesses(qv::test::PostCli("", "DEM0126")); }

TEST(PostConcurrency, PostgresGivesDistinctGapFreeNumbers) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  PostFromSeveralProcesses(qv::test::PostCli(server, "DEM0225"));
}

}  // namespace
