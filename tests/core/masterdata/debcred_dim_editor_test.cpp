// Debtor/creditor numbers stored negative, and department and dimension
// keys on numeric and code levels.
#include "accounting/codes.h"
#include "masterdata/debcred_editor.h"
#include "masterdata/dim_editor.h"
#include "masterdata_fixture.h"

namespace qv::masterdata {
namespace {

using test::MasterDataTest;

// Opens the debtor/creditor editor on a register cursor that has first been placed the way the
// browse window places it.
class DebCredEditorTest : public MasterDataTest {
 protected:
  // `stored_no` is the stored key, which is negative. For example, debtor 2345 is looked up as
  // -2345. In insert mode, Position skips the lookup, so callers pass 0.
  std::unique_ptr<DebCredEditor> OpenDebCred(std::int64_t stored_no, accounting::TableMode mode) {
    // The cursor has to sit on the record before the editor is built and opened. The edit case
    // below then expects the form to show exactly that record.
    Position("tblDebCrd", stored_no, mode);
    auto editor = std::make_unique<DebCredEditor>(fx.acc(), fx.messages());
    editor->Open(mode);
    return editor;
  }
};

// The demo mask of level 1 has five characters: four digits are typed.
TEST_P(DebCredEditorTest, TypedNumbersAreStoredNegative) {
  // Each row is one attempt to add a record. A `stored` value of 0 means the save must be refused
  // with exactly `message`, and no row may be added.
  const struct {
    std::string number, name;
    std::int64_t stored;  // 0: refused with `message`
    std::string message;
  } cases[] = {
      {"2345", "Supplier", -2345, ""},
      {"*3456", "Employee", -3456, ""},
      {"123", "Short", 0, "Debitor/creditor numbers must have 4 digits!"},
      {"12x4", "Letters", 0, "Illegal number!"},
      {"-2222", "Minus", 0, "Illegal number!"},
      {"1234", "Taken", 0, "Debitor/creditor number is already in use!"},
      {"4567", "", 0, "Enter a Debitor/creditor Name!"},
  };
  for (const auto& c : cases) {
    // The row count is taken before each attempt, so a refused save can be shown to add nothing to
    // the register.
    const auto before = Count("tblDebCrd");
    auto editor = OpenDebCred(0, accounting::TableMode::tmInsert);
    editor->form.number = c.number;
    editor->form.name = c.name;
    auto outcome = editor->Press(EditAction::kSaveClose);
    // Only the first problem is compared. For "1234", the fixture's existing debtor makes the
    // number count as taken.
    if (c.stored == 0) {
      ASSERT_FALSE(outcome.problems.empty()) << c.number;
      EXPECT_EQ(outcome.problems[0].message, c.message) << c.number;
      EXPECT_EQ(Count("tblDebCrd"), before);
    } else {
      ASSERT_TRUE(outcome.ok()) << c.number;
      // A typed "2345" ends up under key -2345, with SortValue also -2345. "*3456" shows that a
      // leading asterisk is accepted and dropped. "-2222" shows that a typed minus sign is
      // refused.
      EXPECT_EQ(Stored("tblDebCrd", c.stored).AsInt("SortValue"), c.stored);
    }
  }

  // Editing shows the typed form again and keeps its own number.
  auto editor = OpenDebCred(-2345, accounting::TableMode::tmEdit);
  // The form shows the digits without the sign. `number_at_open` keeps the stored key, and the
  // save below then succeeds even though "2345" now exists.
  EXPECT_EQ(editor->form.number, "2345");
  EXPECT_EQ(editor->number_at_open(), -2345);
  editor->form.city = "Bergen";
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  EXPECT_EQ(Stored("tblDebCrd", -2345).AsString("City"), "Bergen");
}

// Choosing a group fills in the group's collective account. Locking months later disables the
// fields that would alter posted history.
TEST_P(DebCredEditorTest, GroupBringsItsCollectiveAccountAndLocksFollowTheMonths) {
  SetField("tblDebCrdGrp", 2, "BalanceAccount", std::int64_t{1920});
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));  // names show in the foreign language
  auto editor = OpenDebCred(-1234, accounting::TableMode::tmEdit);
  // With no months locked yet, the opening balance can still be typed.
  EXPECT_TRUE(editor->state().open_balance_enabled);
  // Group 2 was just given balance account 1920, so choosing it is expected to copy 1920 and build
  // its text from the number and the account's foreign name.
  ASSERT_TRUE(editor->ChooseGroup(2));
  EXPECT_EQ(editor->state().balance_account, 1920);
  EXPECT_EQ(editor->state().balance_account_text, "1920 Bank");
  editor->form.open_balance = 75.0;
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  const auto stored = Stored("tblDebCrd", -1234);
  EXPECT_EQ(stored.AsInt("BalanceAccount"), 1920);
  EXPECT_EQ(stored.AsInt("Options") & 128, 128);  // an opening balance puts it in use

  // LockedUntil becomes 1 in tblSave. The editor is reopened because the lock is only expected to
  // show in the state computed at open.
  LockUntil(1);
  editor = OpenDebCred(-1234, accounting::TableMode::tmEdit);
  EXPECT_FALSE(editor->state().open_balance_enabled);
  EXPECT_FALSE(editor->state().number_enabled);
  EXPECT_FALSE(editor->state().group_enabled);
}

// Opens the dimension editor for one level on a cursor placed in that level's table.
class DimEditorTest : public MasterDataTest {
 protected:
  // DimTableOf maps the level to a table. The reads in these tests show level 3 in tblDim1, level
  // 4 in tblDim2 and level 5 in tblDim3.
  std::unique_ptr<DimEditor> OpenDim(int level, std::int64_t no, accounting::TableMode mode) {
    Position(DimTableOf(level), no, mode);
    auto editor = std::make_unique<DimEditor>(fx.acc(), fx.messages(), level);
    editor->Open(mode);
    return editor;
  }
};

// The rows run in order against the same tables, so "AB12" is refused only because "ab12" was
// stored by the first row.
TEST_P(DimEditorTest, KeysOnNumericAndCodeLevels) {
  // Level 3 "Project" is numeric with mask 9999; level 4 "Product" takes codes of four characters.
  const struct {
    int level;
    std::string key;
    std::string message;  // "" when stored
  } cases[] = {
      {4, "ab12", ""},
      {4, "abc", "Product records must have 4 characters!"},
      {4, "AB12", "Product code is already in use!"},
      {4, "a b1", "Please type a valid Product code"},
      {3, "12ab", "Please type a valid Project number"},
      {3, "123", "Project records must have 4 digits!"},
      {3, "  ", "You need to type a Project code"},
      {3, "1000", "Project number is already in use!"},
      {3, "2000", ""},
  };
  // A fresh insert editor per row keeps a refused key from leaking into the next attempt.
  for (const auto& c : cases) {
    auto editor = OpenDim(c.level, 0, accounting::TableMode::tmInsert);
    // Only level 4 is a code level here, so `code_level` must be false for level 3.
    EXPECT_EQ(editor->state().code_level, c.level == 4);
    // The form takes key, native name and foreign name in that order.
    editor->form = {c.key, "Native", "Foreign"};
    auto outcome = editor->Press(EditAction::kSaveClose);
    if (c.message.empty()) {
      EXPECT_TRUE(outcome.ok()) << c.key;
    } else {
      // Exactly one problem is expected, and it must point at the field "No".
      ASSERT_EQ(outcome.problems.size(), 1u) << c.key;
      EXPECT_EQ(outcome.problems[0], (Problem{c.message, "No"})) << c.key;
    }
  }
  // A code level stores its key as PackCode of the code. The "ab12" typed above is found under the
  // packed "AB12" and reads back upper-cased.
  const auto packed = accounting::PackCode("AB12");
  EXPECT_EQ(Stored("tblDim2", packed).AsString("Code"), "AB12");
  // A numeric level stores the number itself as the key, with the typed digits as Code.
  EXPECT_EQ(Stored("tblDim1", 2000).AsString("Code"), "2000");

  // Reopening by the packed key must show the code again and an editing caption that names the
  // level.
  auto editor = OpenDim(4, packed, accounting::TableMode::tmEdit);
  EXPECT_EQ(editor->form.key, "AB12");
  EXPECT_EQ(editor->state().caption, "Editing Product");
}

// "07" on the two-digit level 5 is stored under key 7. Reopening must show "07", and saving that
// text again must update the same record rather than call it taken or add a second one.
TEST_P(DimEditorTest, ANumberTypedWithLeadingZerosCanBeSavedAgain) {
  // Level 5 "Region" is numeric with mask 99.
  auto editor = OpenDim(5, 0, accounting::TableMode::tmInsert);
  editor->form = {"07", "North", "Nord"};
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  EXPECT_EQ(Stored("tblDim3", 7).AsString("NativeName"), "North");

  editor = OpenDim(5, 7, accounting::TableMode::tmEdit);
  EXPECT_EQ(editor->form.key, "07");
  editor->form.native_name = "Northern region";
  const auto outcome = editor->Press(EditAction::kSaveClose);
  // On failure, the first problem's text is shown to make the cause visible.
  EXPECT_TRUE(outcome.ok()) << (outcome.problems.empty() ? "" : outcome.problems[0].message);
  EXPECT_EQ(Stored("tblDim3", 7).AsString("NativeName"), "Northern region");
  // A single row proves the second save edited record 7 instead of inserting a copy.
  EXPECT_EQ(Count("tblDim3"), 1);
}

// A save with both names empty reports two problems in field order, and the key rule refuses level
// 1.
TEST_P(DimEditorTest, BothMissingNamesAreReportedAndAUsedKeyIsLocked) {
  auto editor = OpenDim(3, 0, accounting::TableMode::tmInsert);
  EXPECT_EQ(editor->state().caption, "Adding Project");
  editor->form.key = "3000";
  // The log is cleared so the count of two warnings belongs to this save alone.
  fx.messages().log.clear();
  auto outcome = editor->Press(EditAction::kSave);
  EXPECT_EQ(outcome.problems,
            (std::vector<Problem>{{"You must type a native language Project name!", "NativeName"},
                                  {"You must type a foreign language Project name!", "ForeignName"}}));
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning).size(), 2u);

  // Options 128 marks record 1000 as used. The editor is then expected to lock the key and move
  // focus to the native name.
  SetField("tblDim1", 1000, "Options", std::int64_t{128});
  editor = OpenDim(3, 1000, accounting::TableMode::tmEdit);
  EXPECT_FALSE(editor->state().key_enabled);
  EXPECT_EQ(editor->state().focus, "NativeName");
  EXPECT_EQ(editor->state().native_label, "Project name (English)");

  // Level 1 is the debtor/creditor level, which DimEditor refuses at construction.
  EXPECT_THROW(DimEditor(fx.acc(), fx.messages(), 1), std::invalid_argument);
}

// Each fixture runs once per database backend parameter.
QV_ON_EVERY_BACKEND(DebCredEditorTest);
QV_ON_EVERY_BACKEND(DimEditorTest);

}  // namespace
}  // namespace qv::masterdata
