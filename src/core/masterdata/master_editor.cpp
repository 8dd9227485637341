/*
 * Runs the part every master-data editor shares around a RecordEditCycle. Open checks rights and
 * begins the cycle, Press takes each toolbar action through validation, storing and moving, and
 * CloseQuery guards closing. The derived editor supplies the form steps. FormToMemory runs before
 * any check or change test while editing, Validate and BeforeStore run before a store,
 * KeyTakenMessage runs inside it, and Reinit runs after every Begin.
 */
#include "masterdata/master_editor.h"

#include "accounting/accounting.h"
#include "users/users.h"

namespace qv::masterdata {

MasterEditor::MasterEditor(accounting::Accounting& acc, Messages& messages, db::Table& table, std::string record_name)
    : acc_(acc), messages_(messages), cycle_(acc, table, std::move(record_name)) {}

void MasterEditor::Open(accounting::TableMode mode) {
  accounting::EnforceRights(mode, accounting::kManageAccounts, acc_.login.rights_level, messages_);
  cycle_.SetMode(mode);
  // Opening begins with true and every restart with false; Reinit follows both so the form shows
  // the record the cycle now holds.
  cycle_.Begin(true);
  Reinit();
}

void MasterEditor::Restart() {
  cycle_.Begin(false);
  Reinit();
}

bool MasterEditor::HasChanges() {
  // The controls are copied first so that edits not yet in the memory copy count as changes.
  if (Editing()) FormToMemory();
  return cycle_.HasChanges();
}

bool MasterEditor::Checked(ActionOutcome& outcome) {
  if (Editing()) FormToMemory();
  outcome.problems = Validate();
  for (const auto& problem : outcome.problems) messages_.Warning(problem.message);
  return outcome.problems.empty();
}

bool MasterEditor::StoreRecord(EditAction action, ActionOutcome& outcome) {
  if (Editing()) BeforeStore(action);
  // The callback goes to the cycle so the key-taken test runs inside the store. On failure the
  // error is kept in the outcome and shown as an error.
  auto stored = cycle_.Store([this] { return KeyTakenMessage(); });
  if (stored) return true;
  outcome.store_error = stored.error();
  messages_.Error(stored.error());
  return false;
}

ActionOutcome MasterEditor::Press(EditAction action) {
  ActionOutcome outcome;
  // Storing needs a login at kManageAccounts or above. Without it "&Save" returns untouched and
  // "Save+&Close" only closes.
  const bool may_store = acc_.login.LoggedIn() && acc_.login.rights_level >= accounting::kManageAccounts;
  switch (action) {
    case EditAction::kCancel: outcome.close = CloseQuery(); return outcome;

    case EditAction::kSave:
      if (!may_store) return outcome;
      if (Editing()) {
        if (!Checked(outcome) || !StoreRecord(action, outcome)) return outcome;
        // After a successful store the cycle moves to the last record, then restarts in insert
        // mode for a new one.
        cycle_.MoveToLast();
      }
      cycle_.SetMode(accounting::TableMode::tmInsert);
      Restart();
      return outcome;

    case EditAction::kSaveClose:
      if (may_store) {
        // This also runs in view mode, where Checked and StoreRecord skip the form steps but still
        // validate and store the record.
        if (!Checked(outcome) || !StoreRecord(action, outcome)) return outcome;
      }
      cycle_.SetMode(accounting::TableMode::tmBrowse);
      outcome.close = true;
      return outcome;

    case EditAction::kPrior:
    case EditAction::kNext:
      if (Editing()) {
        if (!Checked(outcome)) return outcome;
        // Checked has already copied the form, so the change test sees it; a refused record stops
        // the move before any question.
        if (cycle_.HasChanges()) {
          if (messages_.Confirm("Data  data has been modified\ndo you want to save the new data??")) {
            if (!StoreRecord(action, outcome)) return outcome;
          } else {
            // Answering No switches to browse mode, so the record reached by the move opens
            // read-only.
            cycle_.SetMode(accounting::TableMode::tmBrowse);
          }
        }
      }
      cycle_.MoveBy(action == EditAction::kPrior ? -1 : 1);
      Restart();
      return outcome;
  }
  return outcome;
}

bool MasterEditor::CloseQuery() {
  // The change test runs only while editing, so in browse mode closing never asks.
  if (Editing() && HasChanges()) {
    if (!messages_.Confirm(cycle_.record_name() +
                           " data has been modified\ndo you really want to cancel the changes??"))
      return false;
  }
  cycle_.SetMode(accounting::TableMode::tmBrowse);
  return true;
}

}  // namespace qv::masterdata
