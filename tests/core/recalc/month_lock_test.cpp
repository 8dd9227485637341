// Locking the accounting month by month after a recalculation.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "accounting/amount_format.h"
#include "accounting/opening.h"
#include "recalc/month_lock.h"
#include "recalc/recalculation.h"
#include "recalc_builders.h"
#include "users/users.h"
#include "vouchers/posting.h"

namespace qv {
namespace {

int StoredLockedUntil(accounting::Accounting& acc) {
  auto& save = acc.table("tblSave");
  save.First();
  return static_cast<int>(save.AsInt("LockedUntil"));
}

class MonthLockTest : public ::testing::TestWithParam<test::BackendKind> {};

// Runs `then` once when the next long run of its module has finished.
class AfterRun : public Progress {
 public:
  std::function<void()> then;
  void Start(const std::string&, long long) override {}
  void Step(long long, const std::string&) override {}
  void Finish() override {
    if (auto f = std::exchange(then, nullptr)) f();
  }
};

// A sale of `amount` in `period`, saved on its own as the voucher window saves it.
Result<vouchers::PostResult> PostSale(accounting::Accounting& acc, int period, double amount) {
  vouchers::PostingSession session;
  vouchers::VoucherDraft draft;
  draft.period = period;
  draft.date = accounting::MakeDayMonth(10, period);
  for (const auto& [acc_no, debit] : {std::pair{1920LL, true}, std::pair{3000LL, false}}) {
    vouchers::DraftLine line;
    line.acc_no = acc_no;
    line.sum = amount;
    line.options = debit ? 128 : 0;
    draft.lines.push_back(line);
  }
  return vouchers::PostVoucher(acc, session, draft, accounting::TableMode::tmInsert);
}

// Two workstations on an accounting set up before either opened it: the
// first posts, the second locks.
struct TwoWorkstations {
  explicit TwoWorkstations(test::BackendKind kind) : setup(kind), poster(Prepared(setup)) {
    locker = std::make_unique<test::OpenAccounting>(setup, &locker_progress);
    locker->acc().state.updated_currency = 1;
    // As if a recalculation had found vouchers all year long; the lock's own
    // recalculation tells what they really are.
    locker->acc().state.last_month = 12;
  }
  static test::OpenAccounting& Prepared(test::OpenAccounting& setup) {
    setup.AddAccount(3000, "Sales");
    setup.AddAccount(1920, "Bank", true);
    setup.AddAccount(1500, "Receivables", true);
    test::RecalcBooks books(setup);
    for (int group : {1, 2, 3}) books.SetGroupCollective(group, 1500);
    accounting::SaveAccountingState(setup.acc());
    return setup;
  }
  test::OpenAccounting setup;
  test::OpenAccounting poster;
  AfterRun locker_progress;
  std::unique_ptr<test::OpenAccounting> locker;
};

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

TEST_P(MonthLockTest, AWorkstationThatReadTheStateBeforeALockNeverPutsItBack) {
  TwoWorkstations ws(GetParam());
  auto& poster = ws.poster.acc();
  auto& locker = ws.locker->acc();
  ASSERT_TRUE(PostSale(poster, 2, 50.0));
  CollectedErrors errors;
  auto locked = recalc::LockNextMonth(locker, errors);
  ASSERT_TRUE(locked) << locked.error() << (errors.lines.empty() ? "" : errors.lines.front());
  auto& save = locker.table("tblSave");
  save.Refresh();
  save.First();
  const auto last_month = save.AsInt("LastMonth");
  const auto this_month = save.AsInt("ThisMonth");

  // The poster still holds the state it read before the lock; its save and
  // its close store only what it changed itself.
  ASSERT_EQ(poster.state.locked_until, 0);
  ASSERT_TRUE(PostSale(poster, 3, 25.0));
  accounting::CloseAccounting(poster);
  save.Refresh();
  save.First();
  EXPECT_EQ(save.AsInt("LockedUntil"), 1);
  EXPECT_EQ(save.AsInt("LastMonth"), last_month);
  EXPECT_EQ(save.AsInt("ThisMonth"), this_month);
}

TEST_P(MonthLockTest, AVoucherOfTheMonthBeingLockedIsInItsFiguresOrRefused) {
  TwoWorkstations ws(GetParam());
  auto& poster = ws.poster.acc();
  auto& locker = ws.locker->acc();
  ASSERT_TRUE(PostSale(poster, 5, 10.0));
  CollectedErrors errors;
  for (int month : {1, 2, 3}) {
    auto locked = recalc::LockNextMonth(locker, errors);
    ASSERT_TRUE(locked) << locked.error() << (errors.lines.empty() ? "" : errors.lines.front());
    ASSERT_EQ(*locked, month);
  }
  // The other workstation saves an April voucher the moment the lock's
  // recalculation has finished.
  std::optional<Result<vouchers::PostResult>> april;
  ws.locker_progress.then = [&] { april = PostSale(poster, 4, 100.0); };
  auto locked = recalc::LockNextMonth(locker, errors);
  ASSERT_TRUE(april.has_value());
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_EQ(*locked, 4);
  if (*april) {
    ADD_FAILURE() << "an April voucher was stored after April's figures were taken for the lock";
  } else {
    EXPECT_EQ(april->error(), "Voucher Period already locked!");
  }
  // The figures the lock checked are the figures of the vouchers stored.
  test::RecalcBooks books(*ws.locker);
  const auto at_lock = books.Array("tblAccount", 3000, "baMnthLedge");
  auto again = recalc::RecalculateBalances(locker, errors);
  ASSERT_TRUE(again && again->success);
  EXPECT_EQ(books.Array("tblAccount", 3000, "baMnthLedge"), at_lock);
}

QV_ON_EVERY_BACKEND(MonthLockTest);

}  // namespace
}  // namespace qv
