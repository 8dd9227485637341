#pragma once
// Services every part of the program uses on the accounting's tables: opening
// with a structure check, safe closing and erasing, key tests and next free
// numbers on a second cursor, a copy of an open cursor, the display of an
// edit window's mode and the audit stamps. No window opens, numbers or stamps
// records by other means.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/table.h"
#include "users/table_mode.h"

namespace qv::accounting {

// Reasons passed to the structure-upgrade routine (a set of bits).
namespace upgrade_reason {
inline constexpr int kFieldSize = 2;     // a field's size or type differs
inline constexpr int kFieldMissing = 4;  // a defined field is missing in the stored table
inline constexpr int kFieldExtra = 8;    // the stored table has a field that is not defined
inline constexpr int kIndexes = 64;      // only index changes are wanted
}  // namespace upgrade_reason

struct ModeDisplay {
  std::string text;
  int colour;  // 0xRRGGBB
};

class TableServices {
 public:
  using UpgradeRoutine = std::function<void(db::Table&, int reasons)>;

  // `last_modified` is the accounting's last-modified time kept in memory
  // (part of its saved state); not owned, outlives the services.
  TableServices(Messages& messages, std::optional<db::DateTime>& last_modified)
      : last_modified(last_modified), messages_(messages) {}

  // The routine that brings a stored table up to its definition; called by
  // TryToOpen before opening a table whose stored structure differs.
  void SetUpgradeRoutine(UpgradeRoutine routine) { upgrade_ = std::move(routine); }
  bool HasUpgradeRoutine() const { return static_cast<bool>(upgrade_); }

  // Checks the stored structure of the table against its definition, lets the
  // upgrade routine fix any difference, then opens the table. Returns 0 when
  // open (an already open table included), 1 when the table does not exist or
  // its structure cannot be read, 2 when opening failed (the error has been
  // shown). A table file in use by another application shows its message and
  // throws qv::ProgramEnd. Errors of the upgrade routine propagate.
  int TryToOpen(db::Table& table);
  // The lists below are the tables that take part (Accounting::taking_part).
  // TryToOpen on every table; a non-zero result gets a second try. Returns
  // the number of tables left closed.
  int OpenAllTables(const std::vector<db::Table*>& tables);
  // SafeClose on every table.
  void CloseAllTables(const std::vector<db::Table*>& tables);
  // Closes the table if open; a failure shows "Safeclose problem".
  void SafeClose(db::Table& table);
  // Closes the table and deletes it from the database, ignoring every error.
  void SafeErase(db::Table& table);
  // SafeErase on every table of the list.
  void EraseTables(const std::vector<db::Table*>& tables);
  // Cancels the key range and switches the filter off on every open table.
  void RemoveAllFilters(const std::vector<db::Table*>& tables);

  // The next operations work through a second cursor on the table's stored
  // table, so the caller's cursor never moves; `table` need not be open.
  // Engine errors (a missing table or index) propagate.
  //
  // True when a record with these leading key values exists under `index`;
  // with `empty_apart` an empty key value is not 0 (db::Table::FindKey).
  bool FFKeyExist(const db::Table& table, const std::string& index, const std::vector<db::Value>& key,
                  bool empty_apart = false);
  // `field` of the last record under `index`; 0 for an empty table.
  long long FFLastNumber(const db::Table& table, const std::string& index, const std::string& field);
  // A free number of `field`, which `index` orders ascending. An empty table
  // gives `start`; otherwise the last number + 1, except: with start 0 and
  // numbers that are not contiguous from 0, the highest gap (the number below
  // the first break found walking back from the last record, never below 0);
  // with 0 < start < last + 1, the highest gap above start, if any.
  long long FFLastVacantNo(const db::Table& table, const std::string& index, long long start, const std::string& field);
  // FFLastVacantNo(table, index, number in text + 1, "No"); an empty text
  // counts as 0; any other non-number gives "Please enter a valid number!".
  Result<long long> NextVacantNoStr(const db::Table& table, const std::string& text, const std::string& index);

  // A new open cursor on the source's table with its index, standing on the
  // source's current record. The source must be open. Its filter function
  // cannot be read from the cursor, so the caller passes it: when given and
  // the source is filtered, the copy is filtered by it too.
  std::unique_ptr<db::Table> MakeOpenTableCopy(const db::Table& source, db::RecordFilter filter = {});

  // The caption of an edit window's mode label: "[browse]" green, "[Edit ]"
  // red followed by " Modified" or " NOT modified", "[Insert ]" blue.
  static ModeDisplay ShowMode(TableMode mode, bool modified);

  // Sets DateAdded/AddedUser (inserting) or LastModified/ModifiedUser to now
  // and the user number, each only where the table has the field; the table
  // must be in Edit or Insert state. With change_flag set, also sets
  // last_modified to now.
  void StampRecord(db::Table& table, int user_no, bool inserting);
  // The same for a record that is stored later.
  void StampRecord(db::Record& record, int user_no, bool inserting);

  // Tells StampRecord to keep the accounting's last-modified time.
  bool change_flag = false;
  // The accounting's last change of a voucher or master record: the one
  // in-memory copy, which opening reads and saving the state writes.
  std::optional<db::DateTime>& last_modified;

 private:
  // The stored structure, or nullopt (result 1) when the table cannot be read.
  std::optional<db::TableDef> ReadStored(db::Table& table);
  int UpgradeReasons(const db::Table& table, const db::TableDef& stored) const;
  [[noreturn]] void FileInUse(const db::Table& table);
  std::unique_ptr<db::Table> SecondCursor(const db::Table& table, const std::string& index);

  Messages& messages_;
  UpgradeRoutine upgrade_;
  // Per table, index, start and field: the record count and last number when
  // FFLastVacantNo last found the numbers contiguous from start.
  std::map<std::string, std::pair<long long, long long>> contiguous_;
};

using TDBUtil = TableServices;

}  // namespace qv::accounting
