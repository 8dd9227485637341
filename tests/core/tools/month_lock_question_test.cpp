// The lock button's action: refusals first, then the question, then the lock.
#include <gtest/gtest.h>

#include "recalc/month_lock.h"
#include "support/accounting_fixture.h"
#include "tools/month_lock_question.h"
#include "users/users.h"

namespace qv {
namespace {

// The caption names the month after locked_until: 0 gives January, 12 gives the closing period and
// 13 means the whole year is locked.
TEST(MonthLockCaptionTest, NamesTheNextMonthUntilTheWholeYearIsLocked) {
  const std::vector<std::pair<int, std::string>> cases{{0, "Lock accounting for January"},
                                                       {1, "Lock accounting for February"},
                                                       {12, "Lock accounting for Closing period"},
                                                       {13, "The whole year is locked!"}};
  for (const auto& [locked_until, caption] : cases) EXPECT_EQ(recalc::LockButtonCaption(locked_until), caption);
  // The question counts locked months the same way, so 2 asks about MARCH.
  EXPECT_EQ(tools::LockMonthQuestion(2),
            "Selecting YES will effectively\nLOCK the accounting for the month of\nMARCH!\n\n"
            "Select NO if you are unsure about the\nconsequences of this action.\n\n"
            "Routinely a recalculate will be performed\nto verify the integrity of the accounting.\n\n"
            "If this check fails, no locking will occur.");
}

// Each refusal returns its text as the error without raising a confirmation. A declined question
// returns success with no value and leaves the lock unchanged, both in the running state and in
// tblSave.
TEST(MonthLockQuestionTest, RefusalsComeBeforeTheQuestionAndNoLocksNothing) {
  test::OpenAccounting fx(test::BackendKind::Sqlite);
  auto& acc = fx.acc();
  auto& messages = fx.messages();
  CollectedErrors errors;
  struct Case {
    int rights, locked_until, last_month;
    std::string refusal;
  };
  for (const auto& c :
       std::vector<Case>{{accounting::kManageVouchers, 0, 12, "Your access rights do not allow locking months."},
                         {accounting::kManageAccounts, 2, 2, "There are no vouchers calculated for March"},
                         {accounting::kAdministration, 13, 13, "The whole year is locked!"}}) {
    acc.login.rights_level = c.rights;
    acc.state.locked_until = c.locked_until;
    acc.state.last_month = c.last_month;
    // Confirmations before the call. An unchanged count afterwards proves that the refusal came
    // before any question.
    const size_t asked = messages.Texts(RecordedMessages::Entry::kConfirm).size();
    auto refused = tools::AskAndLockNextMonth(acc, errors);
    ASSERT_FALSE(refused) << c.refusal;
    EXPECT_EQ(refused.error(), c.refusal);
    EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kConfirm).size(), asked) << c.refusal;
  }

  acc.login.rights_level = accounting::kAdministration;
  acc.state.locked_until = 0;
  acc.state.last_month = 12;
  // The single scripted answer is No to the lock question.
  messages.answers = {false};
  messages.next_answer = 0;
  auto declined = tools::AskAndLockNextMonth(acc, errors);
  ASSERT_TRUE(declined);
  // Success holding no value marks a declined question, as opposed to a refusal, which is an
  // error.
  EXPECT_FALSE(declined->has_value());
  EXPECT_EQ(acc.state.locked_until, 0);
  auto& save = acc.table("tblSave");
  save.First();
  EXPECT_EQ(save.AsInt("LockedUntil"), 0);
  // With nothing locked, the question asks about January.
  EXPECT_NE(messages.Texts(RecordedMessages::Entry::kConfirm).back().find("month of\nJANUARY!"), std::string::npos);
}

}  // namespace
}  // namespace qv
