// `demo --with-data`: the demo accounting filled once, through the CLI.
#include <gtest/gtest.h>

#include <string>

#include "cli_runner.h"

namespace {

// Counts newline characters, so a dump whose records each end in a newline gives its record count,
// and empty output gives 0.
size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(DemoCommandTest, WithDataFillsTheNewDemoAccountingOnce) {
  qv::test::CliFolder folder;
  auto demo = folder.Cli("demo --with-data");
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_NE(demo.out.find("Demo data written in"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("\"prefix\": \"DEM01"), std::string::npos) << demo.out;

  // Dumps need the password in the environment, unlike demo itself. The demo data gives exactly 20
  // debtor/creditor lines and more than 1900 voucher lines.
  auto debcreds = folder.Cli("dump tblDebCrd", "QUORVANT_PASSWORD=vomek");
  ASSERT_EQ(debcreds.status, 0) << debcreds.out;
  EXPECT_EQ(Lines(debcreds.out), 20u);
  auto vouchers = folder.Cli("dump tblVoucher", "QUORVANT_PASSWORD=vomek");
  ASSERT_EQ(vouchers.status, 0);
  EXPECT_GT(Lines(vouchers.out), 1900u);

  // A second run leaves the data as it is.
  auto again = folder.Cli("demo --with-data");
  // The second run must still succeed, say it wrote nothing and leave the voucher dump as long as
  // before.
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("already holds data; nothing was written"), std::string::npos) << again.out;
  EXPECT_EQ(Lines(folder.Cli("dump tblVoucher", "QUORVANT_PASSWORD=vomek").out), Lines(vouchers.out));
}

TEST(DemoCommandTest, WithoutTheOptionTheDemoStaysEmpty) {
  qv::test::CliFolder folder;
  auto demo = folder.Cli("demo");
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_EQ(demo.out.find("Demo data written"), std::string::npos);
  // Plain demo creates the accounting without vouchers, so the dump has zero lines.
  EXPECT_EQ(Lines(folder.Cli("dump tblVoucher", "QUORVANT_PASSWORD=vomek").out), 0u);
}

}  // namespace
