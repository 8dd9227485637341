#pragma once
// Backups and chart-of-accounts transfers as password-protected ZIP
// archives of table files (table_file.h): the backup of the open accounting
// (prefix + "!.ZIP") and its restore, and the transfer of the account tables
// to another office (prefix + "%.ZIP") and their import there. Questions,
// warnings and progress go through the accounting's Messages and Progress;
// failures come back as the text to show.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"
#include "base/messages.h"

namespace qv::transfer {

class ZipReader;

std::string BackupArchiveName(const std::string& prefix);    // prefix + "!.ZIP"
std::string TransferArchiveName(const std::string& prefix);  // prefix + "%.ZIP"
// The archive entry of a stored table: its name + ".QVT".
std::string TableEntryName(const std::string& table_name);

struct ProgramVersion {
  std::string version;   // "0.1.0"
  std::string compiled;  // the program file's date and time
};
// The running program's file time (of /proc/self/exe) with `version`.
ProgramVersion RunningProgram(const std::string& version);
// "Software used when saving data:\nEXE ..." as written into archive comments.
std::string SoftwareText(const ProgramVersion& program);

struct ArchiveOptions {
  std::string password;  // 16 characters, the same at every office
  ProgramVersion program;
  // Restores the written archive into a scratch database and compares every
  // table with what was read from the accounting before calling it done.
  bool verify_by_restore = true;
};

// One table of a verified archive: its records and whether the copy restored
// from the archive read back identical to the accounting's table.
struct TableCheck {
  std::string table;
  std::uint64_t records = 0;
  bool identical = false;
};

struct WriteOutcome {
  std::string path;
  // False when the person declined to overwrite an older archive (a warning
  // was shown; nothing was written).
  bool written = false;
  std::vector<TableCheck> checks;
};

// The entries an archive of these tables holds.
std::vector<std::string> EntryNames(const std::vector<std::string>& tables);

// Checks an archive against the entries it must hold: their number (a
// differing number is told as a warning, fewer entries fail), every name
// (without regard to case) and every entry read to its end against its CRC.
// The error is the text naming the first fault.
Result<void> VerifyArchive(ZipReader& archive, const std::vector<std::string>& expected, Messages& messages);
Result<void> VerifyArchive(const std::string& path, const std::vector<std::string>& expected,
                           const std::string& password, Messages& messages);

// Writes the backup of the open accounting into `folder` (needs a login).
// An existing archive is replaced only after a Yes, and only once the new
// one is complete and verified: it is written under a temporary name,
// verified, then renamed over the old one.
Result<WriteOutcome> Backup(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options);
// The same for the account tables sent to other offices.
Result<WriteOutcome> ExportPlan(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options);

// Replaces the open accounting by the backup in `folder` (needs accounts
// rights). The archive must hold every table of the backup list, intact and
// of this accounting's structure; all tables are replaced in one database
// transaction, so any failure leaves the accounting as it was. On success
// the tables are closed and the user logged off without saving the state,
// so the next gate opens the restored accounting. False when the person
// answered No.
Result<bool> Restore(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options);

struct PlanImportOutcome {
  bool imported = false;           // false when the person answered No
  std::vector<TableCheck> tables;  // records copied per table
};

// Replaces the account tables by those of the office `office_code`'s
// transfer archive in `folder` (needs accounts rights). Each table is
// replaced in its own transaction, its records stamped as added; a table
// that fails keeps all its records and is named in the error, after the
// others were imported. Marks the accounting for recalculation.
Result<PlanImportOutcome> ImportPlan(accounting::Accounting& acc, const std::string& folder,
                                     const std::string& office_code, const ArchiveOptions& options);

}  // namespace qv::transfer
