// Several workstations posting new vouchers and storing exchange rates at the
// same moment: every voucher, line text and rate gets its own number, voucher
// numbers have no gaps and every line is stored with its own text.
#include <gtest/gtest.h>

#include <vector>

#include "post_cli_support.h"

namespace {

// Four files of ten vouchers give 40 numbers to check.
constexpr int kProcesses = 4;
constexpr int kVouchersEach = 10;

// Shared by the SQLite and PostgreSQL tests, with the backend chosen by `cli`. Keys are "p-v", so
// no key repeats across files, and both lines of a voucher carry 10+v, which keeps each voucher
// balanced.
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
  std::vector<std::string> commands;
  for (const auto& file : files) commands.push_back(cli.Command("post '" + file + "'"));
  // If the runs did not overlap, the test would show nothing about numbers drawn at the same
  // moment, so the overlap is checked as well as each exit status.
  const auto together = cli.RunTogether(commands);
  for (const auto& run : together.runs) EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(together.overlapped) << "the posting processes ran one after the other";

  // The map is ordered by number, so walking it from 1 checks that the numbers have no gaps and
  // none is used twice: 40 vouchers must give exactly the keys 1 to 40.
  const auto numbers = cli.Count("V", "No");
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kVouchersEach));
  long long expected = 1;
  for (const auto& [no, count] : numbers) {
    EXPECT_EQ(no, expected++);
    EXPECT_EQ(count, 1) << "voucher " << no;
  }
  const auto lines = cli.Count("T", "VoucherNo");
  // There must be as many distinct line voucher numbers as voucher numbers, and each must hold
  // exactly two lines.
  ASSERT_EQ(lines.size(), numbers.size());
  for (const auto& [no, count] : lines) EXPECT_EQ(count, 2) << "voucher " << no;

  // Each voucher has a text of its own: one number per text, used by both its lines.
  const auto texts = cli.Count("X", "No");
  EXPECT_EQ(texts.size(), numbers.size());
  for (const auto& [no, count] : texts) EXPECT_EQ(count, 1) << "text " << no;
  const auto text_use = cli.Count("T", "TextNo");
  EXPECT_EQ(text_use.size(), numbers.size());
  for (const auto& [no, count] : text_use) EXPECT_EQ(count, 2) << "text " << no;
}

// The numbers present after setup are recorded first, so the check below only needs the total to
// grow by exactly 40 with every number appearing once.
void StoreRatesFromSeveralProcesses(const qv::test::PostCli& cli) {
  auto setup = cli.Setup();
  ASSERT_EQ(setup.status, 0) << setup.out;
  const auto seeded = cli.Count("C", "No");
  // One shell a workstation, each storing EUR rates on dates of its own month.
  std::vector<std::string> scripts;
  for (int p = 0; p < kProcesses; ++p) {
    std::string script;
    for (int d = 1; d <= kVouchersEach; ++d) {
      // Example: p=0 and d=3 give "0302", while p=2 and d=10 give "1004"; each shell keeps to its
      // own month, so no two shells store a rate for the same date.
      const std::string ddmm = (d < 10 ? "0" : "") + std::to_string(d) + "0" + std::to_string(p + 2);
      // Commands are joined with && so a failed store ends that shell and shows as a nonzero
      // status.
      script += (d > 1 ? " && " : "") + cli.Command("rate-set EUR " + ddmm + " 0.1" + std::to_string(d) + " 100");
    }
    scripts.push_back(script);
  }
  const auto together = cli.RunTogether(scripts);
  for (const auto& run : together.runs) EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(together.overlapped) << "the workstations stored their rates one after the other";
  const auto numbers = cli.Count("C", "No");
  EXPECT_EQ(numbers.size(), seeded.size() + kProcesses * kVouchersEach);
  for (const auto& [no, count] : numbers) EXPECT_EQ(count, 1) << "rate " << no;
}

TEST(PostConcurrency, SqliteGivesDistinctGapFreeNumbers) { PostFromSeveralProcesses(qv::test::PostCli("", "DEM0126")); }

TEST(PostConcurrency, PostgresGivesDistinctGapFreeNumbers) {
  const std::string server = qv::test::TestServer();
  // Skipped rather than failed when no test server is configured.
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  PostFromSeveralProcesses(qv::test::PostCli(server, "DEM0225"));
}

TEST(RateConcurrency, SqliteGivesDistinctNumbers) { StoreRatesFromSeveralProcesses(qv::test::PostCli("", "DEM0126")); }

TEST(RateConcurrency, PostgresGivesDistinctNumbers) {
  const std::string server = qv::test::TestServer();
  if (server.empty()) GTEST_SKIP() << "QV_TEST_PG is not set";
  StoreRatesFromSeveralProcesses(qv::test::PostCli(server, "DEM0125"));
}

}  // namespace
