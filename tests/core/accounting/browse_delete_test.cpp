// Deleting from the browse window: what transaction lines name stays, and a
// budget takes only the lines of its own dimension combination.
#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "support/accounting_fixture.h"
#include "views/browse_rules.h"

namespace qv::accounting {
namespace {

// Each test gets its own fixture, so fx opens a separate accounting on the backend that GetParam
// names and no records carry over between tests.
class BrowseDeleteTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  test::OpenAccounting fx{GetParam()};
};

TEST_P(BrowseDeleteTest, DeletingTheBudgetWithoutDepartmentKeepsDepartmentZerosLines) {
  auto& master = fx.table("tblBudgetM");
  auto& lines = fx.table("tblBudgetD");
  // Budget 1 has a null DeptNo and budget 2 has DeptNo 0. Each has one line on account 3000 that
  // carries its master's DeptNo, so the lines differ only in null versus zero.
  for (auto [no, dept] : {std::pair<std::int64_t, db::Value>{1, db::Value{}}, {2, std::int64_t{0}}}) {
    master.Append();
    master.Set("No", no);
    master.Set("NativeName", "Budget " + std::to_string(no));
    master.Set("DeptNo", dept);
    master.Post();
    lines.Append();
    lines.Set("No", no);
    lines.Set("AccNo", std::int64_t{3000});
    lines.Set("DeptNo", dept);
    lines.Set("Bud1", 100.0);
    lines.Post();
  }
  master.SetIndex("idxNo");
  // DeleteBrowseRecord works on the record the page's cursor stands on, so FindKey first places
  // the master cursor on budget 1.
  ASSERT_TRUE(master.FindKey({std::int64_t{1}}));
  ASSERT_TRUE(DeleteBrowseRecord(fx.acc(), BrowsePage::kBudget));
  lines.SetIndex("idxNo");
  lines.First();
  // One line is left, and it is budget 2's. Its DeptNo is still 0 and not null, so deleting budget
  // 1 did not take the line with department 0.
  ASSERT_EQ(lines.RecordCount(), 1);
  EXPECT_EQ(lines.AsInt("No"), 2);
  EXPECT_FALSE(lines.IsNull("DeptNo"));
}

TEST_P(BrowseDeleteTest, RecordsNamedByTransactionsAreNotDeleted) {
  // With language 0 the refusal texts below carry the names as they were added here.
  fx.acc().state.acc_lang = 0;
  fx.AddAccount(1000, "Cash", true);
  fx.AddAccount(3000, "Sales");
  fx.AddDebCred(1234, "Customer");
  fx.AddDimension(2, 0, "Head office");
  fx.AddDimension(2, 7, "Shop");
  // Posted since the last recalculation: no in-use bit is set yet.
  auto& lines = fx.table("tblTrans");
  // One line is on account 3000 with no department. The other is on -1234, which the expected
  // "*1234 Customer" text shows is the debtor or creditor 1234, in department 7.
  for (auto [acc_no, dept] : {std::pair<std::int64_t, db::Value>{3000, db::Value{}}, {-1234, std::int64_t{7}}}) {
    lines.Append();
    lines.Set("VoucherNo", std::int64_t{1});
    lines.Set("Period", std::int64_t{1});
    lines.Set("Date", std::int64_t{MakeDayMonth(2, 1)});
    lines.Set("AccNo", acc_no);
    lines.Set("DeptNo", dept);
    lines.Set("Sum", 100.0);
    lines.Post();
  }

  struct Case {
    BrowsePage page;
    std::int64_t no;
    const char* refusal;  // nullptr: deleted
  };
  const Case cases[] = {
      {BrowsePage::kAccounts, 3000, "3000 Sales\nhas transactions and cannot be deleted."},
      {BrowsePage::kPayables, -1234, "*1234 Customer\nhas transactions and cannot be deleted."},
      {BrowsePage::kDim0, 7, "7 Shop\nhas transactions and cannot be deleted."},
      {BrowsePage::kDim0, 0, nullptr},  // the line without department is not department 0's
      {BrowsePage::kAccounts, 1000, nullptr},
  };
  // For each case the record is found, a delete is tried, and FindKey is run again. The record
  // must still be there exactly when a refusal text is expected, and the result's error must be
  // that text.
  for (const auto& c : cases) {
    auto& table = fx.table(BrowseComponent(c.page));
    table.SetIndex("idxNo");
    // This FindKey also positions the cursor on the record that DeleteBrowseRecord acts on.
    ASSERT_TRUE(table.FindKey({c.no})) << c.no;
    auto r = DeleteBrowseRecord(fx.acc(), c.page);
    EXPECT_EQ(table.FindKey({c.no}), c.refusal != nullptr) << c.no;
    if (c.refusal) {
      ASSERT_FALSE(r) << c.no;
      EXPECT_EQ(r.error(), c.refusal);
    } else {
      EXPECT_TRUE(r) << c.no;
    }
  }
}

QV_ON_EVERY_BACKEND(BrowseDeleteTest);

}  // namespace
}  // namespace qv::accounting
