// The account editor's checks, number lock, group rules and group-change rule.
#include "masterdata/account_editor.h"

#include "masterdata_fixture.h"

namespace qv::masterdata {
namespace {

using test::MasterDataTest;

// Every helper used here (OpenAccount, Count, SetField, Stored, LockUntil) comes from
// MasterDataTest; the suite is run once per backend by the macro at the end.
class AccountEditorTest : public MasterDataTest {};

TEST_P(AccountEditorTest, RefusedRecordsGiveTheWindowsMessageAndStoreNothing) {
  // Each case gives the typed number and names, the warning expected and the form field that
  // should get the focus; 3000 is taken because the fixture already has that account, while 4000
  // is free.
  const struct {
    std::string number, native, foreign;
    std::string message, focus;
  } cases[] = {
      {"123", "Goods", "Varer", "Account numbers must have 4 digits!", "No"},
      {"12a4", "Goods", "Varer", "Illegal number!", "No"},
      {"", "Goods", "Varer", "Illegal number!", "No"},
      {"-123", "Goods", "Varer", "Illegal number!", "No"},
      {"3000", "Goods", "Varer", "Account number is already in use!", "No"},
      {"4000", " ", "Varer", "Enter a English Account Name!", "NativeName"},
      {"4000", "Goods", "", "Enter an Norwegian (bokmal) Account Name!", "ForeignName"},
      {"4000", std::string(31, 'x'), "Varer", "The native name is too long (at most 30 characters)", "NativeName"},
      {"4000", std::string("Go\0ds", 5), "Varer",
       "The native name cannot be stored: control character U+0000 at character 3", "NativeName"},
      {"4000", "Goods", "Va\xFFrer", "The foreign name cannot be stored: invalid UTF-8 at byte 3", "ForeignName"},
  };
  // Counting rows before and after proves that none of the refused saves wrote a record.
  const auto before = Count("tblAccount");
  for (const auto& c : cases) {
    // A new editor for each case, so one refusal's state cannot carry over into the next.
    auto editor = OpenAccount(0, accounting::TableMode::tmInsert);
    editor->form.number = c.number;
    editor->form.native_name = c.native;
    editor->form.foreign_name = c.foreign;
    auto outcome = editor->Press(EditAction::kSaveClose);
    // Each case breaks a single rule, so exactly one problem is expected.
    ASSERT_EQ(outcome.problems.size(), 1u) << c.number;
    EXPECT_EQ(outcome.problems[0], (Problem{c.message, c.focus})) << c.number;
    EXPECT_FALSE(outcome.close);
    // The problem is also shown as a warning box; back() is the newest one.
    EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning).back(), c.message);
    // A refusal leaves the editor in insert mode, so the user can correct the form and save again.
    EXPECT_EQ(editor->mode(), accounting::TableMode::tmInsert);
    EXPECT_FALSE(editor->data_written());
  }
  EXPECT_EQ(Count("tblAccount"), before);

  // An opening balance beyond 15 digits would be stored rounded.
  auto bank = OpenAccount(1920, accounting::TableMode::tmEdit);
  // The opening balance must be editable, or the amount check below would never be reached.
  ASSERT_TRUE(bank->state().open_balance_enabled);
  // Filled in so that a missing foreign name is not the problem reported first.
  bank->form.foreign_name = "Bank";
  bank->form.open_balance = 12345678901234567.89;
  EXPECT_EQ(bank->Press(EditAction::kSaveClose).problems.at(0),
            (Problem{"The opening balance: the amount must be below 10000000000000 (15 digits)", "OpenBalance"}));

  // Re-saving under its own number passes; taking another's fails.
  auto editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.foreign_name = "Salg";
  // Saving 3000 under its own number must not count as a clash with itself.
  EXPECT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.number = "1920";
  EXPECT_EQ(editor->Press(EditAction::kSaveClose).problems.at(0).message, "Account number is already in use!");
}

TEST_P(AccountEditorTest, AUsedAccountKeepsItsNumber) {
  // Bit 128 of Options is what the editor reads as "in use"; the last test shows a save setting
  // the same bit.
  SetField("tblAccount", 1920, "Options", std::int64_t{128});
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));
  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  EXPECT_FALSE(editor->state().number_enabled);
  // With the number locked, the focus starts on the native name instead.
  EXPECT_EQ(editor->state().focus, "NativeName");
  editor->form.number = "1930";
  // Even when the form is changed directly, the save refuses the new number.
  EXPECT_EQ(editor->Press(EditAction::kSaveClose).problems.at(0),
            (Problem{"The number of an account in use cannot be changed!", "No"}));
  // Account 3000 lacks that bit, so its number stays editable.
  EXPECT_TRUE(OpenAccount(3000, accounting::TableMode::tmEdit)->state().number_enabled);
}

TEST_P(AccountEditorTest, AResultGroupEmptiesTheOpeningBalance) {
  SetField("tblAccount", 1920, "OpenBalance", 500.0);
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));
  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  EXPECT_EQ(editor->state().account_type, "Balance account");
  EXPECT_TRUE(editor->state().open_balance_enabled);
  EXPECT_DOUBLE_EQ(editor->form.open_balance, 500.0);

  // Choosing group 6 turns the account into a result account and clears the opening balance at
  // once, before any save.
  ASSERT_TRUE(editor->ChooseGroup(6));
  EXPECT_EQ(editor->state().account_type, "Result account");
  EXPECT_FALSE(editor->state().open_balance_enabled);
  EXPECT_DOUBLE_EQ(editor->form.open_balance, 0.0);
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  const auto stored = Stored("tblAccount", 1920);
  EXPECT_FALSE(stored.AsBool("Balance"));
  EXPECT_EQ(stored.AsFloat("OpenBalance"), 0.0);
  EXPECT_EQ(stored.AsInt("GroupNo"), 6);

  // ChooseGroup reports false for group 77, as it does for the locked group in the next test.
  EXPECT_FALSE(OpenAccount(1920, accounting::TableMode::tmEdit)->ChooseGroup(77));
}

TEST_P(AccountEditorTest, GroupChangeRuleWithLockedMonths) {
  SetField("tblAccount", 1920, "OpenBalance", 500.0);
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));
  SetField("tblAccount", 3000, "ForeignName", std::string("Salg"));
  // With months up to 3 locked and an opening balance of 500, account 1920 holds an amount, so its
  // group and balance are locked.
  LockUntil(3);

  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  EXPECT_FALSE(editor->state().group_enabled);
  EXPECT_FALSE(editor->state().open_balance_enabled);
  EXPECT_FALSE(editor->ChooseGroup(2));
  EXPECT_EQ(editor->form.group_no, 1);
  editor->form.group_no = 2;  // a form filled without the window's choice list
  // The save checks the group again, so going around ChooseGroup still fails, with the focus on
  // GroupNo.
  EXPECT_EQ(editor->Press(EditAction::kSaveClose).problems.at(0).focus, "GroupNo");

  // Nothing in the account: the group may change.
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  EXPECT_TRUE(editor->state().group_enabled);
  EXPECT_TRUE(editor->ChooseGroup(4));

  // A group that no longer exists may always be replaced.
  SetField("tblAccount", 1920, "GroupNo", std::int64_t{99});
  editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  EXPECT_TRUE(editor->state().group_enabled);
  EXPECT_TRUE(editor->ChooseGroup(2));
}

TEST_P(AccountEditorTest, OpeningBalanceMarksInUseOnlyWithALockedMonth) {
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));
  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  editor->form.open_balance = 250.0;
  // No month is locked yet, so the balance is saved without setting the in-use bit.
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  EXPECT_DOUBLE_EQ(Stored("tblAccount", 1920).AsFloat("OpenBalance"), 250.0);
  EXPECT_EQ(Stored("tblAccount", 1920).AsInt("Options") & 128, 0);

  // The balance typed while nothing was locked; the save comes after locking.
  editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  LockUntil(2);
  // The in-use mark is decided against the lock in force at save time, not when the editor was
  // opened.
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  // The balance is still 250 from the first save; with month 2 locked, this save sets bit 128.
  EXPECT_EQ(Stored("tblAccount", 1920).AsInt("Options") & 128, 128);
}

QV_ON_EVERY_BACKEND(AccountEditorTest);

}  // namespace
}  // namespace qv::masterdata
