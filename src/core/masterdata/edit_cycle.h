#pragma once
// The record edit cycle shared by the editors of accounts, debtors/creditors,
// departments and dimensions: the record is edited in a one-record memory
// copy with the real table's stored fields; storing copies it back with the
// audit stamps and reports through the data-written flag that the accounting
// needs recalculation. The cycle works on the data module's cursor of the
// edited table in the mode its editor was opened in.
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "db/record.h"
#include "db/table.h"
#include "users/table_mode.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::masterdata {

// The toolbar buttons, numbered as the editors number them.
enum class EditAction { kSave = 0, kSaveClose = 1, kCancel = 2, kPrior = 3, kNext = 4 };

struct ToolButton {
  std::string caption;
  std::string hint;
  bool enabled = true;
};

// Captions, hints and enabling of the five toolbar buttons, indexed by EditAction.
struct Toolbar {
  ToolButton buttons[5];
  const ToolButton& operator[](EditAction action) const { return buttons[static_cast<int>(action)]; }
};

// True for a value an empty edit control shows: null, blank text, 0, false,
// and a block of zero bytes.
bool IsEmptyValue(const db::Value& value);
// Two field values that an edit control cannot tell apart (null and an empty
// value, or equal values) count as equal.
bool SameFieldValue(const db::Value& a, const db::Value& b);
// Sets `field` of the record unless it already holds the same value in the
// sense of SameFieldValue, so that typing back what was there is no change.
void SetField(db::Record& record, std::string_view field, db::Value value);

class RecordEditCycle {
 public:
  // `acc` and `table` (the data module's cursor of the edited table) are not
  // owned and outlive the cycle. `record_name` is used in the close question.
  RecordEditCycle(accounting::Accounting& acc, db::Table& table, std::string record_name);

  db::Table& table() { return table_; }
  accounting::TableMode mode() const { return mode_; }
  void SetMode(accounting::TableMode mode) { mode_ = mode; }
  const std::string& record_name() const { return record_name_; }

  // Starts editing the real table's current record (or a new one in insert
  // mode): bookmarks the current record, fills the memory copy, captions the
  // toolbar and enables "Prior"/"Next" by the record's position. `opening`
  // (the editor being opened, not re-initialised after a store or a move)
  // clears the data-written flag; otherwise the flag keeps what earlier
  // stores of this opening reported.
  void Begin(bool opening);

  // The memory copy the editor's controls read and write. In view mode it
  // must not be changed; the editors check the mode before writing.
  db::Record& memory() { return memory_; }
  const db::Record& memory() const { return memory_; }
  // The stored record as it was at Begin (all fields null when adding).
  const db::Record& original() const { return original_; }

  const Toolbar& toolbar() const { return toolbar_; }

  // Editing: a stored field other than the period arrays differs from the
  // record at Begin. Adding: such a field is not empty.
  bool HasChanges() const;

  // Writes the memory copy into the real table: appends when adding, else
  // edits the bookmarked record; sets the data-written flag when adding or
  // when the record has changes (clears it otherwise); stamps the audit
  // fields with the logged-in user and posts. The period arrays, which only
  // the recalculation writes, are left as stored. Refused below rights level
  // 3 (RightsWarningText) and when `still_valid` (run inside the store's
  // lock, so that two workstations cannot both take one number) answers a
  // message. An edited record is read again under that lock and compared,
  // the period arrays aside, with the record at Begin: when another
  // workstation changed or deleted it meanwhile, nothing is written, the
  // memory copy is kept and accounting::kChangedByAnotherUser is answered.
  // An engine error cancels the record and answers its text. A store that
  // writes nothing new leaves an earlier store's flag set.
  Result<void> Store(const std::function<std::optional<std::string>()>& still_valid = {});

  bool data_written() const { return data_written_; }

  // Moves the real table to its last record (after "&Save"), or one record
  // back or forward; then the caller begins again.
  void MoveToLast();
  void MoveBy(int step);

 private:
  void CaptionToolbar();
  void EnablePriorNext();

  accounting::Accounting& acc_;
  db::Table& table_;
  std::string record_name_;
  accounting::TableMode mode_ = accounting::TableMode::tmBrowse;
  db::Record memory_;
  db::Record original_;
  std::optional<db::Bookmark> bookmark_;
  Toolbar toolbar_;
  bool data_written_ = false;
};

}  // namespace qv::masterdata
