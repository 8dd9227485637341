// Locking the accounting month by month after a recalculation.
#include <gtest/gtest.h>

#include "accounting/users.h"
#include "recalc/month_lock.h"
#include "recalc_builders.h"

namespace qv {
namespace {

int StoredLockedUntil(accounting::Accounting& acc) {
  auto& save = acc.table("tblSave");
  save.First();
  return static_cast<int>(save.AsInt("LockedUntil"));
}

class MonthLockTest : public ::testing::TestWithParam<test::BackendKind> {};

TEST_P(MonthLockTest, LocksTheNextMonthOnlyWhenItHasCalculatedVouchersAndTheRecalculationSucceeds) {
  test::OpenAccounting fx(GetParam());
  auto& acc = fx.acc();
  acc.state.updated_currency = 1;
  fx.AddAccount(3000, "Sales");
  fx.AddAccount(1920, "Bank", true);
  fx.AddAccount(1500, "Receivables", true);
  test::RecalcBooks books(fx);
  for (int group : {1, 2, 3}) books.SetGroupCollective(group, 1500);
  books.AddLine({.voucher = 1, .period = 2, .date = 2 * 256 + 3, .acc_no = 3000, .sum = 100.0, .debit = false});
  books.AddLine({.voucher = 1, .period = 2, .date = 2 * 256 + 3, .acc_no = 1920, .sum = 100.0, .debit = true});
  CollectedErrors errors;

  EXPECT_EQ(recalc::LockButtonCaption(0), "Lock accounting for January");
  for (int month : {1, 2}) {
    auto locked = recalc::LockNextMonth(acc, errors);
    ASSERT_TRUE(locked) << locked.error() << (errors.lines.empty() ? "" : errors.lines.front());
    EXPECT_EQ(*locked, month);
  }
  EXPECT_EQ(StoredLockedUntil(acc), 2);
  EXPECT_EQ(recalc::LockButtonCaption(2), "Lock accounting for March");

  // The recalculation found nothing after February.
  auto march = recalc::LockNextMonth(acc, errors);
  ASSERT_FALSE(march);
  EXPECT_EQ(march.error(), "There are no vouchers calculated for March");

  // A line the recalculation reports makes the lock fail.
  books.AddLine({.voucher = 2, .period = 3, .date = 3 * 256 + 1, .acc_no = 9999, .sum = 5.0});
  acc.state.last_month = 3;
  auto failed = recalc::LockNextMonth(acc, errors);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(errors.lines.empty());
  EXPECT_EQ(StoredLockedUntil(acc), 2);
  EXPECT_EQ(acc.state.locked_until, 2);

  acc.login.rights_level = accounting::kManageVouchers;
  auto refused = recalc::LockNextMonth(acc, errors);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Your access rights do not allow locking months.");

  acc.login.rights_level = accounting::kAdministration;
  acc.state.locked_until = 13;
  EXPECT_EQ(recalc::LockButtonCaption(13), "The whole year is locked!");
  EXPECT_EQ(recalc::LockNextMonth(acc, errors).error(), "The whole year is locked!");
}

INSTANTIATE_TEST_SUITE_P(Engines, MonthLockTest, ::testing::ValuesIn(test::Backends()),
                         [](const auto& info) { return test::BackendName(info.param); });

}  // namespace
}  // namespace qv
