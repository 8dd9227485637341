// The record edit cycle as every master-data editor runs it, shown on the
// account editor: has-changes, storing with stamps and the data-written
// flag, the close check, the Prior/Next question and the rights rule.
#include "masterdata/edit_cycle.h"

#include "masterdata/account_editor.h"
#include "masterdata_fixture.h"
#include "users/users.h"

namespace qv::masterdata {
namespace {

using test::MasterDataTest;

// The edit cycle is exercised through the account editor on the fixture's accounts 1920 and 3000.
class EditCycleTest : public MasterDataTest {};

// "Changed" means a form value differs from the stored one. A save without a change still stamps
// the record, but it does not raise the data-written flags.
TEST_P(EditCycleTest, DataWrittenOnlyWhenAFieldReallyChanged) {
  auto editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Sales";  // typed back as it was
  editor->form.foreign_name = "Salg";
  EXPECT_TRUE(editor->HasChanges());  // the foreign name was empty
  editor->form.foreign_name = "";
  // HasChanges compares against the stored values, so typing back the empty foreign name counts as
  // no change.
  EXPECT_FALSE(editor->HasChanges());
  // This is a precondition: the demo account starts with no modification stamp.
  ASSERT_TRUE(Stored("tblAccount", 3000).IsNull("LastModified"));

  // Save+Close of an unchanged record (it needs a foreign name to pass).
  SetField("tblAccount", 3000, "ForeignName", std::string("Salg"));
  // The editor is reopened so that it reads the foreign name set directly in the table.
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  auto outcome = editor->Press(EditAction::kSaveClose);
  ASSERT_TRUE(outcome.ok()) << (outcome.problems.empty() ? outcome.store_error : outcome.problems[0].message);
  EXPECT_TRUE(outcome.close);
  // Neither the editor's flag nor the service's `last_modified` may be set by an unchanged save.
  // The stamp at the next line is still expected.
  EXPECT_FALSE(editor->data_written());
  EXPECT_FALSE(fx.acc().services().last_modified.has_value());
  auto stored = Stored("tblAccount", 3000);
  EXPECT_FALSE(stored.IsNull("LastModified"));  // stamped all the same
  EXPECT_EQ(stored.AsInt("ModifiedUser"), fx.acc().login.user_no);

  // After a real change both flags are set, and Save+Close leaves the cursor in browse mode.
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Sales of goods";
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  EXPECT_TRUE(editor->data_written());
  EXPECT_TRUE(fx.acc().services().last_modified.has_value());
  EXPECT_EQ(Stored("tblAccount", 3000).AsString("NativeName"), "Sales of goods");
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmBrowse);
}

// Adding a record counts only typed fields as changes. Plain Save stores the record and starts a
// new blank insert.
TEST_P(EditCycleTest, AddingCountsTypedFieldsAndSaveContinuesWithANewRecord) {
  auto editor = OpenAccount(0, accounting::TableMode::tmInsert);
  EXPECT_FALSE(editor->HasChanges());  // the preset group 0 is no change
  // In insert mode the Cancel button reads "Cancel". The navigation test shows it reads "Close" in
  // browse mode.
  EXPECT_EQ(editor->toolbar()[EditAction::kCancel].caption, "Cancel");
  editor->form = {};
  editor->form.number = "4000";
  editor->form.native_name = "Goods";
  editor->form.foreign_name = "Varer";
  EXPECT_TRUE(editor->HasChanges());
  // Choosing group 4 sets GroupNo, which is checked after the store.
  ASSERT_TRUE(editor->ChooseGroup(4));
  ASSERT_TRUE(editor->Press(EditAction::kSave).ok());

  // A new record gets the added-by user and the added date, but no LastModified stamp.
  auto stored = Stored("tblAccount", 4000);
  EXPECT_EQ(stored.AsInt("SortValue"), 4000);
  EXPECT_EQ(stored.AsInt("GroupNo"), 4);
  EXPECT_EQ(stored.AsInt("AddedUser"), fx.acc().login.user_no);
  EXPECT_FALSE(stored.IsNull("DateAdded"));
  EXPECT_TRUE(stored.IsNull("LastModified"));
  // The window stays open for the next account; the flag survives the re-initialisation.
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmInsert);
  EXPECT_EQ(editor->form.number, "");
  EXPECT_TRUE(editor->data_written());
  EXPECT_FALSE(editor->HasChanges());
  // The fresh blank record has no changes, so Cancel closes without asking.
  EXPECT_TRUE(editor->Press(EditAction::kCancel).close);
}

// Cancel with changes asks first. The answers queue replies No to that question and Yes to the one
// asked by CloseQuery.
TEST_P(EditCycleTest, CloseCheckAsksWithTheRecordName) {
  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  editor->form.native_name = "Bank account";
  fx.messages().answers = {false, true};
  // Answering No keeps the window open and the record in edit mode.
  EXPECT_FALSE(editor->Press(EditAction::kCancel).close);
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kConfirm).back(),
            "Account data has been modified\ndo you really want to cancel the changes??");
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmEdit);
  // The Yes answer drops the change, so the stored name stays "Bank".
  EXPECT_TRUE(editor->CloseQuery());
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmBrowse);
  EXPECT_EQ(Stored("tblAccount", 1920).AsString("NativeName"), "Bank");
}

// Prior and Next ask whether to save a changed record. The answer decides whether the store
// happens, and the mode after the move follows it.
TEST_P(EditCycleTest, PriorAndNextAskBeforeMoving) {
  SetField("tblAccount", 1920, "ForeignName", std::string("Bank"));
  SetField("tblAccount", 3000, "ForeignName", std::string("Salg"));
  auto editor = OpenAccount(1920, accounting::TableMode::tmEdit);
  // On 1920, the first account, Prior is disabled. On 3000 Next is disabled, which makes 3000 the
  // last.
  EXPECT_FALSE(editor->toolbar()[EditAction::kPrior].enabled);
  EXPECT_TRUE(editor->toolbar()[EditAction::kNext].enabled);

  // No: the change is dropped and the next account shows read-only.
  editor->form.native_name = "Bank account";
  // Answering No drops the edit. The move still succeeds, but it lands in browse mode.
  fx.messages().answers = {false};
  ASSERT_TRUE(editor->Press(EditAction::kNext).ok());
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kConfirm).back(),
            "Data  data has been modified\ndo you want to save the new data??");
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmBrowse);
  EXPECT_EQ(editor->form.number, "3000");
  EXPECT_EQ(editor->toolbar()[EditAction::kCancel].caption, "Close");
  EXPECT_FALSE(editor->toolbar()[EditAction::kNext].enabled);
  EXPECT_EQ(Stored("tblAccount", 1920).AsString("NativeName"), "Bank");

  // Yes: stored, then moved in the same mode.
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Revenue";
  // Answering Yes stores "Revenue" before moving, and the editor stays in edit mode on 1920.
  fx.messages().answers = {true};
  fx.messages().next_answer = 0;
  ASSERT_TRUE(editor->Press(EditAction::kPrior).ok());
  EXPECT_EQ(Stored("tblAccount", 3000).AsString("NativeName"), "Revenue");
  EXPECT_EQ(editor->form.number, "1920");
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmEdit);
  EXPECT_TRUE(editor->data_written());
}

// Below the accounts rights level, opening for edit warns and falls back to browse.
TEST_P(EditCycleTest, BelowAccountsRightsTheEditorOnlyViews) {
  fx.acc().login.rights_level = accounting::kManageVouchers;
  auto editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning).back(), accounting::RightsWarningText());
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmBrowse);
  EXPECT_FALSE(editor->state().number_enabled);

  // In browse mode, Save+Close just closes, and the record stays unstamped.
  EXPECT_TRUE(editor->Press(EditAction::kSaveClose).close);
  EXPECT_TRUE(Stored("tblAccount", 3000).IsNull("LastModified"));
  // The store itself refuses, whoever calls it.
  auto stored = editor->cycle().Store();
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), accounting::RightsWarningText());
  EXPECT_TRUE(Stored("tblAccount", 3000).IsNull("LastModified"));

  // With kManageAccounts the editor opens in edit mode without any warning.
  fx.acc().login.rights_level = accounting::kManageAccounts;
  fx.messages().log.clear();
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  EXPECT_TRUE(fx.messages().log.empty());
  EXPECT_EQ(editor->mode(), accounting::TableMode::tmEdit);
}

// A second db::Table on the same table plays the other workstation. It finds account 3000 by idxNo
// and posts a change behind the editor's back.
TEST_P(EditCycleTest, StoringOverAnotherWorkstationsChangeIsRefusedAndTheEditKept) {
  // Another workstation's cursor writes the record after the editor read it.
  auto write_elsewhere = [&](const std::string& field, db::Value value) {
    db::Table other(fx.db(), fx.table("tblAccount").name(), fx.table("tblAccount").def());
    other.Open();
    other.SetIndex("idxNo");
    ASSERT_TRUE(other.FindKey({std::int64_t{3000}}));
    other.Edit();
    other.Set(field, std::move(value));
    other.Post();
  };
  auto editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Sales of goods";
  editor->form.foreign_name = "Salg";
  // The recalculation's period arrays are no edit: the store goes through.
  write_elsewhere("baMnthLedge", db::Bytes(104, 1));
  ASSERT_TRUE(editor->Press(EditAction::kSave).ok());

  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Sales of services";
  write_elsewhere("ForeignName", std::string("Omsetning"));
  auto outcome = editor->Press(EditAction::kSaveClose);
  // A changed field written elsewhere makes the store fail with kChangedByAnotherUser. The window
  // stays open and keeps the typed name, and the stored record keeps the other workstation's
  // foreign name.
  EXPECT_EQ(outcome.store_error, accounting::kChangedByAnotherUser);
  EXPECT_FALSE(outcome.close);
  EXPECT_EQ(editor->form.native_name, "Sales of services");
  auto stored = Stored("tblAccount", 3000);
  EXPECT_EQ(stored.AsString("NativeName"), "Sales of goods");
  EXPECT_EQ(stored.AsString("ForeignName"), "Omsetning");

  // Reopened, the editor reads the other change and stores on top of it.
  editor = OpenAccount(3000, accounting::TableMode::tmEdit);
  editor->form.native_name = "Sales of services";
  // This time the editor read "Omsetning" at open, so its store keeps that value beside the new
  // native name.
  ASSERT_TRUE(editor->Press(EditAction::kSaveClose).ok());
  stored = Stored("tblAccount", 3000);
  EXPECT_EQ(stored.AsString("NativeName"), "Sales of services");
  EXPECT_EQ(stored.AsString("ForeignName"), "Omsetning");
}

// The edit-cycle tests run once per database backend parameter.
QV_ON_EVERY_BACKEND(EditCycleTest);

}  // namespace
}  // namespace qv::masterdata
