#pragma once
// What every master-data editor does around its own fields: the rights check
// at opening, the toolbar actions of the record edit cycle ("&Save",
// "Save+&Close", " &Cancel", "&Prior", "&Next") with the validation before
// them, the Prior/Next question and the close check. A window holds one
// editor, shows its form and state, and calls Press/CloseQuery from its
// buttons and keys; a script does the same without a window. Messages go
// through qv::Messages (warnings for refused records, Yes/No questions).
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "masterdata/edit_cycle.h"

namespace qv::masterdata {

// A refused record: the message shown as a warning and the stored field
// whose control gets the focus ("No", "NativeName", ...).
struct Problem {
  std::string message;
  std::string focus;
  bool operator==(const Problem&) const = default;
};

struct ActionOutcome {
  bool close = false;             // the window closes
  std::vector<Problem> problems;  // validation refused the action
  std::string store_error;        // storing failed (shown as an error)
  bool ok() const { return problems.empty() && store_error.empty(); }
};

class MasterEditor {
 public:
  virtual ~MasterEditor() = default;
  MasterEditor(const MasterEditor&) = delete;
  MasterEditor& operator=(const MasterEditor&) = delete;

  // Opens on the table's current record in `mode`: a user
  // below rights level 3 gets RightsWarningText() and view mode; then the
  // edit cycle begins and the editor fills its form and state.
  void Open(accounting::TableMode mode);

  // One toolbar action. Before "&Save", "Save+&Close", "&Prior" and "&Next"
  // the record is validated; each problem is shown as a warning and stops the
  // action. "&Save" stores and continues with a new record; "Save+&Close"
  // stores and closes (in view mode it writes the record back with new
  // stamps, except for a user below level 3, whom it only closes); "&Prior"
  // and "&Next" ask whether to store a changed record and then move (No
  // shows the next record read-only); " &Cancel" runs the close check.
  // In view mode "&Prior" and "&Next" skip validation, as nothing is stored.
  ActionOutcome Press(EditAction action);

  // The close check: outside view mode a changed record asks whether to
  // cancel the changes; No keeps the window open (false). When it closes,
  // the changes are dropped and the mode returns to tmBrowse.
  bool CloseQuery();

  accounting::TableMode mode() const { return cycle_.mode(); }
  const Toolbar& toolbar() const { return cycle_.toolbar(); }
  // Something was stored since Open: the caller marks the accounting as needing recalculation.
  bool data_written() const { return cycle_.data_written(); }
  // Whether the form holds changes not yet stored.
  bool HasChanges();
  RecordEditCycle& cycle() { return cycle_; }

 protected:
  // `acc`, `messages` and `table` are not owned and outlive the editor.
  MasterEditor(accounting::Accounting& acc, Messages& messages, db::Table& table, std::string record_name);

  // The editor's own open step, after the cycle began on the current record
  // (also after every store that continues and every move).
  virtual void Reinit() = 0;
  // Copies into the memory copy what the controls hold that is not checked
  // first (everything but the key, which only a valid text sets).
  virtual void FormToMemory() = 0;
  // The editor's checks in order; an empty list lets the action go on.
  virtual std::vector<Problem> Validate() = 0;
  // Sets the key, SortValue and the in-use bit on a validated record.
  virtual void BeforeStore(EditAction action) = 0;
  // Run inside the store's lock: the message of a key taken meanwhile.
  virtual std::optional<std::string> KeyTakenMessage() = 0;

  bool Editing() const { return mode() != accounting::TableMode::tmBrowse; }

  accounting::Accounting& acc_;
  Messages& messages_;
  RecordEditCycle cycle_;

 private:
  // Shows the problems; true when there were none.
  bool Checked(ActionOutcome& outcome);
  bool StoreRecord(EditAction action, ActionOutcome& outcome);
  void Restart();
};

}  // namespace qv::masterdata
