#pragma once
// Filling master tables of the open accounting from delimited text files
// prepared outside the program (the setup window's "&Import" page and
// `quorvant-cli import-masters`), and the clean-up of export groups that
// share a number.
//
// The file: the first line is a heading and never imported; every further
// line is one record, its columns split at ";" when the file name ends in
// ".CSV" (any letter case), else at tabs, with no quoting. Column 0 is the
// key, 1 the first name, 2 the second name, 3 (accounts only) the numeric
// export code. The file is read as UTF-8, or, when it is not valid UTF-8, as
// Windows-1252, every byte becoming one character.
//
// The whole file is checked before anything is written: a line whose key is
// usable but whose other columns cannot be stored is reported by its number,
// and then nothing is imported unless `skip_bad` is set. Lines without a
// usable key (empty, or not a number on a numeric table) and lines whose key
// the table holds already are skipped. The erase and the inserts run in one
// database transaction, so a failure leaves the table as it was.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::setup {

enum class ImportTarget { kAccounts, kDebCred, kDim1, kDim2, kDim3, kExportGroups, kCorporate };

// Every target, in the order of the import page's buttons.
const std::vector<ImportTarget>& AllImportTargets();
// The catalogue component of a target ("tblAccount").
std::string ImportComponent(ImportTarget target);
// The name the CLI takes: "accounts", "debcred", "dim1", "dim2", "dim3",
// "export-groups", "corporate".
std::string ImportTargetName(ImportTarget target);
// A target from its CLI name or its component name, without regard to case.
std::optional<ImportTarget> ImportTargetFromName(std::string_view name);
// Whether the target's table takes part in the accounting (the dimensions
// by the dimension level count); the import page shows only these buttons.
bool ImportTargetInUse(const accounting::Accounting& acc, ImportTarget target);
// The caption of the target's button: " Import &Accounts Table",
// "Import " + level name + " Table" for a dimension, ...
std::string ImportButtonCaption(accounting::Accounting& acc, ImportTarget target);

// The question a window asks before erasing (ImportErase::kAsk asks it).
inline constexpr const char* kEraseQuestion =
    "Do you want to erase all existing records before importing these new ones...?";
// "Successfully imported N records."
std::string ImportedText(long long count);

enum class ImportErase {
  kNo,   // keep the table's records
  kYes,  // empty the table first
  kAsk,  // ask kEraseQuestion through the accounting's messages once the file is read and checked
};

struct ImportOptions {
  ImportErase erase = ImportErase::kNo;
  // Import the good lines even when other lines are bad (the bad ones are
  // still reported).
  bool skip_bad = false;
};

// Called every 10th line while records are written: line number, number of
// lines, and "Processing item #" + line number. May throw to abandon the
// import; the transaction is then rolled back.
using ImportProgressFn = std::function<void(long long line, long long lines, const std::string& text)>;

struct ImportLineError {
  long long line = 0;  // 1 is the heading line of the file
  std::string message;
};

struct ImportReport {
  long long lines = 0;                  // lines after the heading
  long long imported = 0;               // records written
  long long existing = 0;               // skipped: the key is in the table already (or earlier in the file)
  long long without_key = 0;            // skipped: no usable key
  long long bad = 0;                    // lines with errors (see `errors`)
  bool erased = false;                  // the table was emptied first
  bool read_as_windows1252 = false;     // the file was not valid UTF-8
  std::vector<ImportLineError> errors;  // by line number
};

// Imports `path` into the target table of the open accounting. Refused (the
// error text) below administrator rights, without an open accounting, for a
// target not in use, a file that cannot be read and a missing table. Bad
// lines without `skip_bad` import nothing and are listed in the report (whose
// `imported` is then 0). Shows ImportedText through the accounting's messages
// when at least one record was written. Engine failures propagate after the
// rollback.
Result<ImportReport> ImportMasters(accounting::Accounting& acc, ImportTarget target, const std::string& path,
                                   const ImportOptions& options, const ImportProgressFn& progress = {});

struct ExportGroupCleanup {
  long long deleted = 0;
  long long remaining = 0;
};
// "Clean up Export group table": walks the export groups in index "idxNo"
// order and deletes each record whose `No` equals that of the record visited
// just before it, in one transaction; then shows "Export group table
// purged!..." with both counts. Refused below administrator rights.
Result<ExportGroupCleanup> CleanUpExportGroups(accounting::Accounting& acc);
// The information the clean-up shows.
std::string ExportGroupCleanupText(const ExportGroupCleanup& result);

}  // namespace qv::setup
