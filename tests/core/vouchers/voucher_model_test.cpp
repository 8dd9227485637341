// The voucher editor's model: totals and rounding, the line checks in their
// order, the budget modes, autobalance, dates and periods, the voucher
// validation and the line import file.
#include <gtest/gtest.h>

#include <fstream>

#include "voucher_test_support.h"
#include "vouchers/line_import.h"
#include "vouchers/voucher_dates.h"

namespace qv::vouchers {
namespace {

using test::BackendKind;
using test::VoucherFixture;

// Runs every test body against a fresh VoucherFixture built for the backend given as the test
// parameter, so accounts, settings and recorded messages never carry over from one test to the
// next.
class VoucherModelTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  // The fixture is built here, per test, because GetParam is read per test; the rest of the suite
  // reaches the model through v.
  void SetUp() override { v = std::make_unique<VoucherFixture>(GetParam()); }
  VoucherModel& model() { return *v->model; }
  // Returns every warning recorded since the fixture was built, oldest first. Tests either compare
  // back() with the expected text or compare sizes to prove that no new warning appeared.
  std::vector<std::string> Warnings() { return v->fx.messages().Texts(RecordedMessages::Entry::kWarning); }
  std::unique_ptr<VoucherFixture> v;
};

// The credit of 100.004 is rounded to 100.00 before it enters the totals. So debit and credit are
// both 100, the balance is exactly 0 (compared with EXPECT_EQ, not within a tolerance), the
// balance text is empty and Validate passes.
TEST_P(VoucherModelTest, AmountsAreRoundedBeforeTheyAreSummed) {
  v->NewVoucher();
  ASSERT_TRUE(v->Line("1920", 100.00));
  ASSERT_TRUE(v->Line("3000", -100.004));
  EXPECT_DOUBLE_EQ(model().totals().debit, 100.0);
  EXPECT_DOUBLE_EQ(model().totals().credit, 100.0);
  EXPECT_EQ(model().totals().balance, 0.0);
  EXPECT_EQ(model().totals().BalanceLine(), "");
  EXPECT_TRUE(model().Validate());

  // A line still open counts with the amount being typed.
  ASSERT_TRUE(model().AddLine());
  // The open line is never kept, yet its debit of 12.5 already moves the balance to -12.5. A
  // shortfall on the credit side shows as a negative balance, and the balance text gives the
  // positive amount.
  v->Fill("7000", 12.5);
  EXPECT_DOUBLE_EQ(model().totals().balance, -12.5);
  EXPECT_EQ(model().totals().BalanceLine(), "Missing amount: 12.5");
}

// Rounding follows the voucher currency's decimals. With zero decimals the typed 100.4 is shown as
// "100" and balances the credit of 100, while the stored Sum keeps the 100.4 that was typed.
TEST_P(VoucherModelTest, ALineInAThirdCurrencyRoundsToThatCurrencysDecimals) {
  v->NewVoucher();
  model().SetCurrencyCode(3);  // only ISK, a currency without decimals
  EXPECT_EQ(model().decimals(), 0);
  ASSERT_TRUE(v->Line("1920", 100.4));
  ASSERT_TRUE(v->Line("3000", -100.0));
  EXPECT_EQ(model().totals().balance, 0.0);
  EXPECT_EQ(model().lines()[0].debit_text, "100");
  // Saving and closing returns the posted voucher number; the line is then looked up under idxVNo
  // by that number and line number 1.
  auto saved = model().Save(SaveAction::kSaveClose);
  ASSERT_TRUE(saved) << saved.error();

  auto& trans = v->fx.table("tblTrans");
  trans.SetIndex("idxVNo");
  ASSERT_TRUE(trans.FindKey({saved->posted.voucher_no, std::int64_t{1}}));
  EXPECT_EQ(trans.AsInt("CurrCode"), 3 + 256 * 26);
  EXPECT_DOUBLE_EQ(trans.AsFloat("Sum"), 100.4);  // stored as entered
}

// Each case opens a new voucher and fills one line, possibly with several fields wrong. KeepLine
// must refuse with the first failing check only: the account before the department, the department
// before the project, the project before the sum. So an empty account with a good department still
// reports the account.
TEST_P(VoucherModelTest, LineChecksRefuseInTheirOrderWithTheirMessages) {
  // With ReqDept set, a result account such as 3000 needs a department; the case with 3000 and no
  // department relies on this.
  v->SetSingle("tblOption", "ReqDept", true);
  v->fx.acc().state.acc_lang = 0;
  v->fx.AddDebCred(13, "Supplier Thirteen", 0, 2);  // the suppliers' group has no collective account
  v->fx.AddDebCred(14, "Lost Customer", 1500, 9);   // no group 9
  struct Case {
    std::string account, dept, dim1;
    double amount;
    std::string message;
    Field focus;
  };
  // Account 4711 and debtor/creditor *99 are absent from the fixture, and 1500 is the customers'
  // group balance account there. Amounts 0 and 0.004 both fail as the sum, the latter because it
  // rounds to 0.00.
  const Case cases[] = {
      {"", "100", "", 5, "Error in Account Number", Field::kAccount},
      {"4711", "100", "", 5, "Error in Account Number", Field::kAccount},
      {"*99", "", "", 5, "Error in Account Number", Field::kAccount},
      {"1500", "", "", 5, "Do not use account #1500 directly,\nuse a debitor or creditor account.", Field::kAccount},
      {"*13", "", "", 5,
       "The group Suppliers of debitor/creditor *13 has no collective (balance) account.\n"
       "Assign one to the group before posting to its members.",
       Field::kAccount},
      {"*14", "", "", 5, "The group 9 of debitor/creditor *14 does not exist.", Field::kAccount},
      {"3000", "", "", 5, "Department field is required with result accounts.", Field::kDept},
      {"3000", "999", "", 5, "Error in Department", Field::kDept},
      {"3000", "100", "77", 5, "Error in Project", Field::kDim1},
      {"3000", "100", "10", 0, "Error in Sum", Field::kAmount},
      {"3000", "100", "10", 0.004, "Error in Sum", Field::kAmount},
  };
  // A new voucher per case keeps the open line and focus left by one refusal from deciding the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " for " + c.account);
    v->NewVoucher();
    v->Fill(c.account, c.amount, "Goods", c.dept, c.dim1);
    auto kept = model().KeepLine();
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), c.message);
    // The refusal is both returned and shown as a warning with the same text.
    EXPECT_EQ(Warnings().back(), c.message);
    EXPECT_EQ(model().focus(), c.focus);
    EXPECT_EQ(model().current().state, LineEditState::kAdding);  // the line stays open with its data
    EXPECT_EQ(model().current().fields.account_text, c.account);
  }

  // The required department does not apply to balance-sheet accounts or
  // debtors/creditors, whose dimensions are cleared.
  v->NewVoucher();
  // The balance-sheet account 1920 is kept even with a department and a project typed, and both
  // are dropped from the kept line.
  v->Fill("1920", 5, "Goods", "100", "10");
  ASSERT_TRUE(model().KeepLine());
  EXPECT_TRUE(model().lines()[0].balance_sheet);
  EXPECT_EQ(model().lines()[0].dim_codes[0], "");
  // A debtor line takes its name from the debtor/creditor record and counts as a balance-sheet
  // line too.
  ASSERT_TRUE(v->Line("*12", -5));
  EXPECT_EQ(model().lines()[1].account_name, "Customer Twelve");
  EXPECT_TRUE(model().lines()[1].balance_sheet);
  // A result account keeps its dimensions, converted from the typed codes into the numbers 100 and
  // 10.
  ASSERT_TRUE(v->Line("3000", 5, "Goods", "100", "10"));
  EXPECT_EQ(model().lines()[2].dims[0], 100);
  EXPECT_EQ(model().lines()[2].dims[1], 10);
}

// One budget item of account 3000 for a department.
void AddBudgetItem(VoucherFixture& v, std::int64_t dept) {
  // Only No, AccNo and DeptNo are set, so the budget check can match on account 3000 and the
  // department alone.
  auto& budget = v.fx.table("tblBudgetD");
  budget.Append();
  budget.Set("No", std::int64_t{1});
  budget.Set("AccNo", std::int64_t{3000});
  budget.Set("DeptNo", dept);
  budget.Post();
}

// The only budget item is for department 200, so a 3000 line in department 100 is refused once.
// The refusal carries the WarnTransBudget text after a blank line, and focus goes to the
// department. Keeping the same line again passes in mode 1 and is refused again in mode 2; in
// neither mode is the warning repeated.
TEST_P(VoucherModelTest, BudgetCheckModes) {
  AddBudgetItem(*v, 200);
  v->SetSingle("tblOption", "WarnTransBudget", std::string("Ask the controller."));
  const std::string warning = "This account and dimension combination does not have a budget!!\n\nAsk the controller.";

  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    v->SetSingle("tblOption", "CheckTransBudget", std::int64_t{mode});
    v->NewVoucher();
    v->Fill("3000", 10, "Goods", "100");
    auto first = model().KeepLine();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), warning);
    EXPECT_EQ(model().focus(), Field::kDept);
    // The count is taken after the first warning, so the next comparison proves the second
    // KeepLine added none.
    const size_t shown = Warnings().size();
    EXPECT_EQ(static_cast<bool>(model().KeepLine()), mode == 1);
    EXPECT_EQ(Warnings().size(), shown);  // the warning is given once per line

    // The budgeted combination and balance-sheet lines pass at once.
    ASSERT_TRUE(v->Line("3000", 10, "Goods", "200"));
    // Account 1920 has no budget item and still passes, as a balance-sheet account.
    ASSERT_TRUE(v->Line("1920", -20));
  }
}

// Department 0 has a budget item, but a line with no department at all is not matched to it, so
// mode 2 refuses the line.
TEST_P(VoucherModelTest, BudgetCheckKeepsAnEmptyDepartmentApartFromDepartmentZero) {
  AddBudgetItem(*v, 0);
  v->SetSingle("tblOption", "CheckTransBudget", std::int64_t{2});
  v->NewVoucher();
  v->Fill("3000", 10, "Goods");
  EXPECT_FALSE(model().KeepLine()) << "a line without department has no budget item of department 0";
}

TEST_P(VoucherModelTest, AutobalanceReplacesItsOwnLineAndBalanceSumFillsTheOpenLine) {
  // AutoBal1 assigns account 1920 to autobalance button 1.
  v->SetSingle("tblOption", "AutoBal1", std::int64_t{1920});
  v->NewVoucher();
  ASSERT_TRUE(v->Line("3000", -250, "Sale"));
  // Against a credit of 250, the button opens a debit line of 250 on 1920 and copies the text of
  // the line before it.
  ASSERT_TRUE(model().Autobalance(1));
  EXPECT_EQ(model().current().state, LineEditState::kAdding);
  EXPECT_EQ(model().current().fields.account_text, "1920");
  EXPECT_TRUE(model().current().fields.debit);
  EXPECT_DOUBLE_EQ(model().current().fields.amount, 250);
  EXPECT_EQ(model().current().fields.text, "Sale");
  ASSERT_TRUE(model().KeepLine());
  ASSERT_TRUE(v->Line("3000", -50, "Sale"));
  // The second autobalance, after another credit of 50, replaces its own earlier line instead of
  // adding one. Three lines remain, and the 1920 line carries 250 + 50 = 300.
  ASSERT_TRUE(model().Autobalance(1));
  ASSERT_TRUE(model().KeepLine());
  ASSERT_EQ(model().lines().size(), 3u);  // the first autobalance line was replaced
  EXPECT_DOUBLE_EQ(model().lines()[2].amount, 300);
  EXPECT_EQ(model().totals().balance, 0.0);
  // A balanced voucher refuses autobalance with an information message, and button 2 has no
  // account set.
  EXPECT_FALSE(model().Autobalance(1));
  EXPECT_EQ(v->fx.messages().Texts(RecordedMessages::Entry::kInformation).back(),
            "The voucher is already balanced!\n\nNothing to do...");
  EXPECT_EQ(model().Autobalance(2).error(), "Account number not yet assigned to this button");

  // After a debit of 40 on 7000, the open 1920 line has 1 typed. BalanceSum replaces that amount
  // with a credit of 40 instead of adding to it, leaving the balance at 0.
  ASSERT_TRUE(v->Line("7000", 40));
  ASSERT_TRUE(model().AddLine());
  v->Fill("1920", 1);
  ASSERT_TRUE(model().BalanceSum());
  EXPECT_DOUBLE_EQ(model().current().fields.amount, 40);
  EXPECT_FALSE(model().current().fields.debit);
  EXPECT_EQ(model().totals().balance, 0.0);
}

// Take with kRemembered copies from the last line of the last saved voucher: here the 3000 credit
// of 40 in department 100, with no project. With kLastKept it copies from the last line kept in
// the current voucher.
TEST_P(VoucherModelTest, TakenValuesComeFromTheLastSavedVoucherOrTheLastKeptLine) {
  v->NewVoucher();
  ASSERT_TRUE(v->Line("7000", 40, "Office chairs", "200", "10"));
  ASSERT_TRUE(v->Line("3000", -40, "Chairs sold", "100"));
  ASSERT_TRUE(model().Save(SaveAction::kSave));  // remembers its last line

  // The next voucher's first line is open: F7 takes the saved line's values.
  ASSERT_TRUE(model().current().is_open());
  // The project is typed before taking, so the test can see whether the taken source overwrites
  // it.
  model().SetField(DimField(1), "10");
  for (Field f : {Field::kAccount, Field::kText, Field::kAmount, Field::kDept, Field::kDim1})
    model().Take(f, ValueSource::kRemembered);
  const auto& line = model().current().fields;
  EXPECT_EQ(line.account_text, "3000");
  EXPECT_EQ(line.text, "Chairs sold");
  EXPECT_DOUBLE_EQ(line.amount, 40);
  EXPECT_FALSE(line.debit);
  EXPECT_EQ(line.dim_codes[0], "100");
  EXPECT_EQ(line.dim_codes[1], "10") << "a saved line without the dimension leaves the field as typed";

  // F8 takes the last line kept in this voucher, an empty dimension included.
  v->Fill("7000", 25, "Desk", "200", "");
  // This kept line has department 200 and an empty project, which shows that kLastKept copies the
  // empty project over the typed "10".
  ASSERT_TRUE(model().KeepLine());
  ASSERT_TRUE(model().AddLine());
  model().SetField(DimField(1), "10");
  for (Field f : {Field::kAccount, Field::kText, Field::kAmount, Field::kDept, Field::kDim1})
    model().Take(f, ValueSource::kLastKept);
  EXPECT_EQ(line.account_text, "7000");
  EXPECT_EQ(line.text, "Desk");
  EXPECT_DOUBLE_EQ(line.amount, 25);
  EXPECT_TRUE(line.debit);
  EXPECT_EQ(line.dim_codes[0], "200");
  EXPECT_EQ(line.dim_codes[1], "");
}

// Cancelling the untouched first line of a new voucher leaves no lines, and DeleteLine then
// refuses with its message.
TEST_P(VoucherModelTest, DeleteAndCancelLines) {
  v->NewVoucher();
  model().CancelLine();
  EXPECT_TRUE(model().lines().empty());
  EXPECT_EQ(model().DeleteLine().error(), "No transactions to delete!");
  ASSERT_TRUE(v->Line("1920", 10));
  ASSERT_TRUE(v->Line("3000", -10));
  ASSERT_TRUE(model().OpenLine());
  v->Fill("3000", -99);
  model().CancelLine();  // an edited line closes unchanged
  // Amounts are stored without sign: the 3000 credit of 10 reads 10, and the debit flag carries
  // the side.
  EXPECT_DOUBLE_EQ(model().lines()[1].amount, 10);
  // The recorded answers reply to DeleteLine's confirmations in order. The first is declined, so
  // the call still succeeds but both lines stay; the second is accepted and removes one line.
  v->fx.messages().answers = {false, true};
  ASSERT_TRUE(model().DeleteLine());
  EXPECT_EQ(model().lines().size(), 2u);
  ASSERT_TRUE(model().DeleteLine());
  EXPECT_EQ(model().lines().size(), 1u);
  // The remaining 1920 debit of 10 has no credit against it, giving -10, as the open debit did in
  // the first test.
  EXPECT_DOUBLE_EQ(model().totals().balance, -10);
}

TEST_P(VoucherModelTest, VoucherValidationInOrder) {
  v->SetSingle("tblSave", "LockedUntil", std::int64_t{2});
  v->NewVoucher();
  // With periods up to 2 locked, asking for period 1 moves the voucher to period 3.
  EXPECT_TRUE(model().SetPeriod(1));  // a locked period is replaced by the first unlocked one
  EXPECT_EQ(model().header().period, 3);
  // Period text 14 is refused and leaves period 3. Text 13 is taken as the period even though the
  // call reports false.
  EXPECT_FALSE(model().SetPeriodText("14"));
  EXPECT_EQ(model().header().period, 3);
  EXPECT_FALSE(model().SetPeriodText("13"));
  EXPECT_EQ(model().header().period, 13);

  // The closing period 13 has only days 1 to 30, so "3113" is refused, and Validate reports the
  // date until a valid one is set.
  EXPECT_NE(model().SetDateText("3113").error().find("has the days 1 to 30"), std::string::npos);
  EXPECT_EQ(model().Validate().error(), "Error in Voucher Date!");
  ASSERT_TRUE(model().SetDateText("3013"));  // day 30 of the closing period
  // The date is packed as month * 256 + day, so day 30 of period 13 is 13 * 256 + 30 = 3358.
  EXPECT_EQ(model().header().date, 13 * 256 + 30);
  // Closing the empty open line lets Validate reach the check for a voucher with no lines.
  model().CancelLine();
  EXPECT_EQ(model().Validate().error(), "There are no transactions in this voucher!");
  ASSERT_TRUE(v->Line("1920", 10));
  EXPECT_EQ(model().Validate().error(), "Debit / Credit is NOT balanced!");
  // An unbalanced voucher sends focus to the edit button rather than to a line field.
  EXPECT_EQ(model().focus(), Field::kEditButton);
  ASSERT_TRUE(v->Line("3000", -10));
  EXPECT_TRUE(model().Validate());
}

TEST_P(VoucherModelTest, TypedDateBringsItsPeriodAlong) {
  v->SetSingle("tblSave", "LockedUntil", std::int64_t{2});
  v->NewVoucher();
  // Starting in period 12 makes each case show whether the typed date moved the period. The cases
  // run in order on the same voucher, so the unfinished "15" keeps the 3 that "1503" set.
  model().SetPeriod(12);
  struct Case {
    const char* typed;
    int period;
  };
  const Case cases[] = {
      {"1503", 3},   // the date's month
      {"15", 3},     // an unfinished date leaves the period alone
      {"3013", 13},  // the closing period
      {"3113", 13},  // an invalid date too
      {"1001", 3},   // a locked month gives the first unlocked period
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    (void)model().SetDateText(c.typed);
    EXPECT_EQ(model().header().period, c.period);
  }
}

// Each refused date says why; a locked month says where the voucher goes.
TEST(VoucherDates, ProblemsOfATypedDateAndOfALockedMonth) {
  // Each text is the day, then the month; an empty reason means the date is valid in that year.
  // "2902" passes in the leap year 2028 and fails in 2026, and month 13 passes up to day 30.
  const struct {
    const char* typed;
    int year;
    const char* reason;  // "" for a date of the year
  } cases[] = {
      {"3101", 2026, ""},
      {"2902", 2028, ""},
      {"3013", 2026, ""},
      {"3102", 2026, "there is no 31 February 2026."},
      {"2902", 2026, "there is no 29 February 2026."},
      {"3104", 2026, "there is no 31 April 2026."},
      {"0003", 2026, "there is no 0 March 2026."},
      {"0114", 2026, "month 14 is outside the year (01 to 12, or 13 for "},
      {"0100", 2026, "month 00 is outside the year"},
      {"3113", 2026, "has the days 1 to 30."},
      {"31a2", 2026, "type the day and the month as four digits (3101 is 31 January)."},
      {"312", 2026, "type the day and the month as four digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string problem = DateTextProblem(c.typed, c.year);
    if (*c.reason == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      // rfind with position 0 checks that the problem starts with this prefix.
      EXPECT_EQ(problem.rfind("Error in voucher date: ", 0), 0u) << problem;
      EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
  }
  // LockedMonthNotice takes the date's month and the last locked period. Months 1 and 3 with 3
  // locked both name April, the period after the lock; month 4, or nothing locked, gives no
  // notice.
  EXPECT_EQ(LockedMonthNotice(3, 3), "The month of March is locked: this voucher will be saved in period April.");
  EXPECT_EQ(LockedMonthNotice(1, 3), "The month of January is locked: this voucher will be saved in period April.");
  EXPECT_EQ(LockedMonthNotice(4, 3), "");
  EXPECT_EQ(LockedMonthNotice(3, 0), "");
}

// A date in a locked month is told at once and stays in the hint while it is the date.
TEST_P(VoucherModelTest, ADateInALockedMonthIsToldBeforeSaving) {
  // With periods up to 3 locked, a 16 March date is moved to period 4, warned once and kept as the
  // header hint. A May date then clears the hint without a new warning.
  v->SetSingle("tblSave", "LockedUntil", std::int64_t{3});
  v->NewVoucher();
  // Clearing the log drops the messages from NewVoucher, so the warnings compared below come from
  // this test only.
  v->fx.messages().log.clear();
  const std::string notice = "The month of March is locked: this voucher will be saved in period April.";
  ASSERT_TRUE(model().SetDateText("1603"));
  EXPECT_EQ(model().header().period, 4);
  EXPECT_EQ(Warnings(), std::vector<std::string>{notice});
  EXPECT_EQ(model().header().hint, notice);
  ASSERT_TRUE(model().SetDateText("1605"));
  EXPECT_EQ(model().header().hint.find("locked"), std::string::npos) << model().header().hint;
  EXPECT_EQ(Warnings().size(), 1u);

  // A refused date is refused again, with its reason, each time the field is left.
  EXPECT_FALSE(model().SetDateText("3102"));
  EXPECT_FALSE(model().LeaveDate());
  EXPECT_FALSE(model().LeaveDate());
  // The locked-month warning, the refusal of "3102" and one warning per LeaveDate call make 1 + 1
  // + 2 = 4.
  EXPECT_EQ(Warnings().size(), 4u);
  EXPECT_EQ(Warnings().back(),
            "Error in voucher date: there is no 31 February " + std::to_string(model().settings().year) + ".");
  // Once a valid date is set, leaving the field succeeds and adds no warning.
  ASSERT_TRUE(model().SetDateText("0205"));
  EXPECT_TRUE(model().LeaveDate());
  EXPECT_EQ(Warnings().size(), 4u);
}

// "Add Transact." on the first line of a new voucher, still empty, goes to that line.
TEST_P(VoucherModelTest, AddOnTheUntouchedFirstLineGoesToIt) {
  // AddLine on the first line of a new voucher with nothing typed keeps the count at one line,
  // moves focus to the text field and records no message.
  v->NewVoucher();
  v->fx.messages().log.clear();
  ASSERT_EQ(model().current().state, LineEditState::kAdding);
  EXPECT_TRUE(model().AddLine());
  EXPECT_EQ(model().lines().size(), 1u);
  EXPECT_EQ(model().focus(), Field::kText);
  EXPECT_TRUE(v->fx.messages().log.empty());
  // Once something is typed, Add keeps the line first as before.
  v->Fill("1920", 10);
  // With something typed, AddLine keeps the line and a second one follows.
  ASSERT_TRUE(model().AddLine());
  EXPECT_EQ(model().lines().size(), 2u);
}

TEST(VoucherDates, StepsAndPeriods) {
  // AddDays steps packed dates inside the fiscal year. 28 February plus one day is 29 February in
  // 2024 and 1 March in 2026. It stops at 31 December, at 1 January and at day 30 of period 13
  // instead of crossing the year's ends.
  EXPECT_EQ(AddDays(2024, 2 * 256 + 28, 1), 2 * 256 + 29);
  EXPECT_EQ(AddDays(2026, 2 * 256 + 28, 1), 3 * 256 + 1);
  EXPECT_EQ(AddDays(2026, 3 * 256 + 1, -1), 2 * 256 + 28);
  EXPECT_EQ(AddDays(2026, 12 * 256 + 31, 1), 12 * 256 + 31);
  EXPECT_EQ(AddDays(2026, 1 * 256 + 1, -1), 1 * 256 + 1);
  EXPECT_EQ(AddDays(2026, 13 * 256 + 30, 1), 13 * 256 + 30);
  // ParsePeriodText accepts only whole numbers from 1 to 13, so empty text, 0, 14, letters, 123
  // and a sign are all refused.
  for (const char* bad : {"", "0", "14", "x", "123", "-1"}) EXPECT_FALSE(ParsePeriodText(bad)) << bad;
  EXPECT_EQ(ParsePeriodText("3"), 3);
  EXPECT_EQ(ParsePeriodText("13"), 13);
  EXPECT_EQ(FirstUnlockedPeriod(13), 13);
}

// The import file is semicolon-separated with a heading row. The reader takes CR LF endings, trims
// spaces around fields and accepts both a decimal comma and a decimal point, so the debit 1200,50
// and the credit 1200.50 balance to 0.
TEST_P(VoucherModelTest, LineImportFileEntersEachLineAsTyped) {
  const std::string dir = test::TempDir();
  const std::string heading_only = dir + "/heading.csv";
  std::ofstream(heading_only) << "text;account;dept;dim1;dim2;dim3;debit;credit\n";
  const std::string good = dir + "/lines.csv";
  std::ofstream(good) << "text;account;dept;dim1;dim2;dim3;debit;credit\r\n"
                      << " Rent ; 7000 ; 100 ; 10 ;;; 1200,50 ; \r\n"
                      << "Rent;1920;;;;;0;1200.50\r\n";
  const std::string empty = dir + "/empty.csv";
  std::ofstream(empty) << "";

  // An empty file is refused with a message naming only the file's name, not its directory.
  EXPECT_EQ(ReadLineImportFile(empty).error(),
            "File empty.csv is in use - by Excel? or it is empty.\n\nNo import action will be performed!");
  v->NewVoucher();
  v->Fill("3000", 1);
  // A file with the heading alone yields no rows; importing them succeeds and leaves the open 3000
  // line as it was.
  auto none = ReadLineImportFile(heading_only);
  ASSERT_TRUE(none);
  ASSERT_TRUE(model().ImportLines(*none));
  EXPECT_EQ(model().current().state, LineEditState::kAdding);  // the open line is kept open
  EXPECT_EQ(model().current().fields.account_text, "3000");

  auto rows = ReadLineImportFile(good);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_TRUE(model().ImportLines(*rows));
  ASSERT_EQ(model().lines().size(), 2u);
  EXPECT_EQ(model().lines()[0].dims[0], 100);
  EXPECT_EQ(model().lines()[0].dims[1], 10);
  EXPECT_TRUE(model().lines()[0].debit);
  EXPECT_FALSE(model().lines()[1].debit);
  EXPECT_EQ(model().totals().balance, 0.0);

  // A field that cannot be stored as it is refuses the file, naming line and field.
  const std::string bad = dir + "/bad.csv";
  std::ofstream(bad) << "text;account;dept;dim1;dim2;dim3;debit;credit\n"
                     << "Rent;7000;100;;;;5;\n"
                     << "Rent;1920;;;;;0;5\xFF\n";
  EXPECT_EQ(ReadLineImportFile(bad).error(), "Line 3: field credit: invalid UTF-8 at byte 2");
  // A new ofstream truncates the file, so only this heading and the 46-character text reach the
  // reader, one character over the limit of 45.
  std::ofstream(bad) << "text;account;dept;dim1;dim2;dim3;debit;credit\n"
                     << std::string(46, 'r') << ";7000;100;;;;5;\n";
  EXPECT_EQ(ReadLineImportFile(bad).error(), "Line 2: field text: text longer than 45 characters");
}

QV_ON_EVERY_BACKEND(VoucherModelTest);

}  // namespace
}  // namespace qv::vouchers
