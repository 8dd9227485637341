// Creating the demo accounting from the main window fills it with the demo data.
#include <QLabel>

#include <gtest/gtest.h>

#include "accounting/recalc_mark.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Uses the shared desktop fixture: a shell on a fresh database with recorded messages, and the
// main window.
class DemoDataWindowTest : public DesktopTest {};

TEST_P(DemoDataWindowTest, CreatingTheDemoAccountingFillsItAndLeavesOutTheRateWarnings) {
  // Unlike the fixture's default, this test wants the demo accounting created with its demo data.
  shell_->fill_new_demo_accounting = true;
  StartMainWindow();
  Choose(0, 0, 1);  // DEM, office 01, 2026
  ASSERT_TRUE(PressTables(Login("ADMIN", "vomek")));
  auto& acc = shell_->acc();
  // Any error message fails the test, each reported on its own.
  for (const auto& error : messages_.Texts(Kind::kError)) ADD_FAILURE() << error;
  // No warning may report a rate set to 1.0, as creating the accounting with demo data must leave
  // out those rate warnings.
  for (const auto& warning : messages_.Texts(Kind::kWarning))
    EXPECT_EQ(warning.find("is now set to 1.0"), std::string::npos) << warning;

  auto& trans = acc.table("tblTrans");
  // A second table object over tblTrans's name and definition is opened to count the stored lines.
  db::Table lines(acc.database(), trans.name(), trans.def());
  lines.Open();
  EXPECT_GT(lines.RecordCount(), 5000);
  EXPECT_FALSE(acc.recalc_mark().NeedsRecalc());
  // The info label must report the same number of transactions together with the lock until March.
  EXPECT_NE(Text("lblInfo").find("Total number of transactions: " + std::to_string(lines.RecordCount()) +
                                 " - The accounts are locked until the month of March"),
            std::string::npos)
      << Text("lblInfo");
}

// This test is run on the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(Sqlite, DemoDataWindowTest, ::testing::Values(qv::test::BackendKind::Sqlite), qv::test::BackendParamName);

}  // namespace
}  // namespace qv::desktop::test
