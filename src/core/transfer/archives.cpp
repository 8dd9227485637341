// Writing and reading the backup and transfer archives.
#include "transfer/archives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "accounting/opening.h"
#include "accounting/recalc_mark.h"
#include "base/leftovers.h"
#include "catalogue/catalogue.h"
#include "transfer/file_io.h"
#include "transfer/movements.h"
#include "transfer/table_file.h"
#include "transfer/zip_archive.h"
#include "users/users.h"
#include "vouchers/posting.h"

namespace qv::transfer {
namespace {

namespace fs = std::filesystem;

// These are the texts that differ between writing a backup and writing a transfer: the word used
// in the success message, the object of the overwrite question, the progress caption, and the
// heading of every error.
struct WritePrompts {
  const char* operation;
  const char* what;
  const char* caption;
  const char* failure;
};
constexpr WritePrompts kBackupWrite{"Backup", "a backup of this accounting!", "Creating ZIP archive",
                                    "NO BACKUP PERFORMED!"};
constexpr WritePrompts kTransferWrite{"Transfer", "transfer files for this accounting!", "ZIPPING transfer files",
                                      "NO TRANSFER PERFORMED!"};

// This is the read-side counterpart: the heading and question shown with the archive's comment
// before anything is replaced, the progress caption, and the start of the not-found error.
struct ReadPrompts {
  const char* operation;
  const char* found;
  const char* question;
  const char* caption;
  const char* not_found;
};
constexpr ReadPrompts kRestoreRead{
    "Backup", "The following backup found:", "Do you want to overwrite the current accounting with this backup?",
    "UnZipping accounting", "No valid backup file found in folder "};
constexpr ReadPrompts kTransferRead{"Transfer", "The following transfer files found:",
                                    "Do you want to overwrite the current account tables with this transfer?",
                                    "Updating account tables", "No valid transfer file found in folder "};

constexpr const char* kReadFailed = "Restore operation from ZIP to local disk failed.\nPlease try another backup set!";
constexpr const char* kCopyFailed = "Errors in copying files.\n\nPlease check the selected folder\nor select another.";
// This bounds how many rows one ReplaceTable callback hands over, so at most this many rows of a
// table are held in memory at once.
constexpr std::size_t kRowsPerChunk = 20000;

std::string TimeText(db::DateTime t) { return fmt::format("{:%d.%m.%Y %H:%M:%S}", t); }

// A folder (or file) removed when the guard goes.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(std::string path) : path_(std::move(path)) {}
  ~RemovedAtEnd() {
    // The error_code overload keeps the destructor from throwing. An empty path, whether from
    // Release or from construction, removes nothing.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

constexpr const char* kWorkStem = "quorvant-archive";

// Tells what an interrupted earlier run left and this one removed.
void SayRemoved(Messages& messages, std::vector<std::string> beside, const std::vector<std::string>& work) {
  // Leftovers found beside the archive and stale work folders are merged into a single note, and
  // nothing is shown when both lists are empty.
  beside.insert(beside.end(), work.begin(), work.end());
  if (!beside.empty()) messages.Information(LeftoversNote(beside));
}

// Closes the module's cursors while their tables are replaced and opens them
// again afterwards, unless told to leave them closed.
class ClosedTables {
 public:
  explicit ClosedTables(accounting::Accounting& acc) {
    // Only active cursors are closed and remembered, so the destructor reopens exactly those and
    // leaves the others closed.
    for (auto* t : acc.tables())
      if (t->active()) {
        reopen_.push_back(t);
        t->Close();
      }
  }
  ~ClosedTables() {
    for (auto* t : reopen_) {
      try {
        t->Open();
      } catch (...) {
        // Reported by whatever uses the table next; a destructor must not throw.
      }
    }
  }
  void LeaveClosed() { reopen_.clear(); }

 private:
  std::vector<db::Table*> reopen_;
};

struct TableDump {
  std::string table;
  std::uint64_t records = 0;
  std::uint64_t digest = 0;
};

// Both fields and indexes must compare equal in the same order, so a reordered field makes the
// shapes differ.
bool SameShape(const db::TableDef& a, const db::TableDef& b) { return a.fields == b.fields && a.indexes == b.indexes; }

// A table file written before fields were added at the end of its table:
// its fields lead the accounting's, and the added ones load empty.
bool OlderShape(const db::TableDef& file, const db::TableDef& table) {
  // For example, a file with fields A, B and a table with fields A, B, C counts as older, and C
  // loads empty because callers resize each row. A file with more fields, reordered fields or
  // different indexes is not loadable.
  return file.fields.size() < table.fields.size() && file.indexes == table.indexes &&
         std::equal(file.fields.begin(), file.fields.end(), table.fields.begin());
}

bool LoadableShape(const db::TableDef& file, const db::TableDef& table) {
  return SameShape(file, table) || OlderShape(file, table);
}

// Every table into a table file of the work folder.
Result<std::vector<TableDump>> DumpTables(accounting::Accounting& acc, const std::vector<std::string>& tables,
                                          const std::string& work, std::vector<ZipInput>* inputs) {
  auto& db = acc.database();
  auto& progress = acc.progress();
  progress.Start("Copying database tables.  Please wait...", static_cast<long long>(tables.size()));
  std::vector<TableDump> dumps;
  // One read transaction: every table of the same moment.
  db::Transaction snapshot(db);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto& name = tables[i];
    const auto* catalogued = catalogue::ByTableName(name);
    progress.Step(static_cast<long long>(i), catalogued ? catalogued->description : name);
    const db::TableDef def = db.ReadStructure(name);
    db::Table cursor(db, name, def);
    cursor.Open();
    // The count is written into the file header before the scan. If the scan yields a different
    // number of rows, the dump is refused further down.
    const auto count = static_cast<std::uint64_t>(cursor.RecordCount());
    cursor.Close();
    const std::string file = (fs::path(work) / TableEntryName(name)).string();
    // Holding the file in a unique_ptr with fclose closes it on every return path, including the
    // error returns inside the loop.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
    if (!out) return Error{"Cannot write " + file};
    TableFileWriter writer(
        [&](const std::uint8_t* data, std::size_t size) { return std::fwrite(data, 1, size, out.get()) == size; }, name,
        def, count);
    std::uint64_t rows = 0;
    db.ScanRows(name, def, [&](const std::vector<db::Value>& values) {
      writer.Row(values);
      ++rows;
    });
    // A table file is accepted only when the rows matched the header count, the writer finished,
    // and the buffered bytes flushed without error.
    if (rows != count || !writer.Finish() || std::fflush(out.get()) != 0) return Error{"Cannot write " + file};
    // The record count and digest are kept so that CompareByRestore can check the archived copy
    // against what was read here.
    dumps.push_back({name, rows, writer.digest()});
    inputs->push_back({TableEntryName(name), file});
  }
  progress.Finish();
  return dumps;
}

// Fills `target` from a table file in the running transaction; the rows pass
// through `adjust` first when given.
Result<std::uint64_t> LoadTable(db::Database& db, TableFileReader& reader, const std::string& target,
                                const db::TableDef& def,
                                const std::function<void(std::vector<db::Value>&)>& adjust = {}) {
  std::string error;
  std::uint64_t loaded = 0;
  // ReplaceTable keeps calling this filler until it returns false; each call adds up to
  // kRowsPerChunk rows. If each call starts with an empty vector, 45000 rows arrive as 20000,
  // 20000 and 5000, and the next call, finding none, ends the load.
  db.ReplaceTable(target, def, [&](std::vector<std::vector<db::Value>>& rows) {
    std::vector<db::Value> values;
    // Once an error has been recorded no further rows are read, and the chunk gathered so far is
    // still handed over before the filler returns false.
    while (error.empty() && rows.size() < kRowsPerChunk) {
      auto more = reader.Next(values);
      if (!more) error = more.error();
      // A failed read and the end of the file, where the result holds false, both end the chunk.
      if (!more || !*more) break;
      if (adjust) adjust(values);
      rows.push_back(values);
    }
    loaded += rows.size();
    return error.empty() && !rows.empty();
  });
  // A read error is returned even though ReplaceTable has already taken earlier chunks; the
  // caller's transaction decides whether those rows stay.
  if (!error.empty()) return Error{error};
  return loaded;
}

// Opens entry `entry` of the archive as a table file and reads its header.
Result<std::unique_ptr<TableFileReader>> OpenTableEntry(ZipReader& archive, const std::string& entry,
                                                        std::unique_ptr<ZipEntryStream>* stream) {
  const int index = archive.Find(entry);
  if (index < 0) return Error{entry + " not found in ZIP archive"};
  auto opened = archive.Open(index);
  if (!opened) return Error{"Zip error in " + entry};
  *stream = std::move(*opened);
  auto* raw = stream->get();
  auto reader = std::make_unique<TableFileReader>(
      [raw](std::uint8_t* buffer, std::size_t size) { return raw->Read(buffer, size); });
  // The header is read here so the caller can compare the file's def() with the target table
  // before loading any rows.
  if (auto header = reader->ReadHeader(); !header) return Error{entry + ": " + header.error()};
  return reader;
}

// Restores every table of the archive into a scratch database and compares
// what reads back there with what was read from the accounting.
Result<std::vector<TableCheck>> CompareByRestore(ZipReader& archive, const std::vector<TableDump>& dumps,
                                                 const std::string& work, Progress& progress) {
  // The scratch database lies inside the work folder, so the work folder's guard removes it along
  // with everything else.
  auto scratch = db::Database::OpenSqlite((fs::path(work) / "verify.db").string());
  std::vector<TableCheck> checks;
  progress.Start("Verifying the archive by restoring it", static_cast<long long>(dumps.size()));
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    const auto& dump = dumps[i];
    progress.Step(static_cast<long long>(i), "Now processing: " + TableEntryName(dump.table));
    std::unique_ptr<ZipEntryStream> stream;
    auto reader = OpenTableEntry(archive, TableEntryName(dump.table), &stream);
    if (!reader) return Error{reader.error()};
    // Only the data is compared, so the scratch copy needs no indexes.
    db::TableDef def = (*reader)->def();
    def.indexes.clear();
    db::Transaction tx(*scratch);
    auto loaded = LoadTable(*scratch, **reader, dump.table, def);
    if (!loaded) return Error{TableEntryName(dump.table) + ": " + loaded.error()};
    tx.Commit();
    // This writer discards its bytes and only computes a digest over the rows read back from the
    // scratch copy. A table counts as identical only when both the row count and the digest match
    // the dump.
    TableFileWriter again([](const std::uint8_t*, std::size_t) { return true; }, dump.table, def, *loaded);
    scratch->ScanRows(dump.table, def, [&](const std::vector<db::Value>& values) { again.Row(values); });
    checks.push_back({dump.table, *loaded, *loaded == dump.records && again.digest() == dump.digest});
  }
  progress.Finish();
  return checks;
}

Result<WriteOutcome> WriteArchive(accounting::Accounting& acc, const std::string& folder, const std::string& name,
                                  const std::vector<std::string>& tables, const WritePrompts& prompts,
                                  const std::string& comment, const ArchiveOptions& options) {
  // The login is checked before any folder, question or file is touched.
  if (!acc.login.LoggedIn()) return Error{"Nobody is logged in."};
  auto& messages = acc.messages();
  auto& progress = acc.progress();
  WriteOutcome outcome;
  outcome.path = (fs::path(folder) / name).string();
  const std::string no_space = std::string(prompts.failure) +
                               "\n\nPlease check that there is enough available space\non the disk, and retry the "
                               "operation.";
  if (!fs::is_directory(folder))
    return Error{std::string(prompts.failure) + "\n\nThe folder " + folder + " does not exist."};
  // Declining the overwrite returns an outcome with written left false rather than an error.
  // Backup then skips MarkBackedUp.
  if (fs::exists(outcome.path) && !messages.Confirm(std::string("This folder contains already\n") + prompts.what +
                                                    "\n\n" + comment + "\n\nDo you want to overwrite this file?")) {
    messages.Warning("User abort, no data copied.");
    return outcome;
  }

  // Leftovers of an interrupted earlier run are removed before a new work folder is made, and the
  // person is told what was removed.
  SayRemoved(messages, RemoveStaleTemporaries(outcome.path), RemoveStaleWorkFolders(kWorkStem));
  auto work = MakeWorkFolder(kWorkStem);
  if (!work) return Error{no_space};
  // The guard deletes the work folder and its table files on every return, whether the write
  // succeeded or failed.
  RemovedAtEnd work_guard(*work);
  std::vector<ZipInput> inputs;
  auto dumps = DumpTables(acc, tables, *work, &inputs);
  if (!dumps) return Error{no_space + "\n" + dumps.error()};

  // The zip is built in a temporary file beside the target. An existing archive at the target path
  // stays as it was until the final rename.
  auto temp = TemporaryBeside(outcome.path);
  if (!temp) return Error{no_space};
  RemovedAtEnd temp_guard(*temp);
  progress.Start(fmt::format("{} ({} files)", prompts.caption, inputs.size()), 100);
  auto written = WriteZip(*temp, inputs, comment, options.password,
                          [&](double share) { progress.Step(static_cast<long long>(share * 100), prompts.caption); });
  progress.Finish();
  if (!written) return Error{no_space + "\n" + written.error()};

  auto archive = ZipReader::OpenFile(*temp, options.password);
  // The written archive is reopened from disk. An unreadable file, or one with fewer entries than
  // were written, is treated as a failed copy.
  if (!archive || (*archive)->names().size() < inputs.size()) return Error{kCopyFailed};
  if (auto verified = VerifyArchive(**archive, EntryNames(tables), messages); !verified) return Error{verified.error()};
  if (options.verify_by_restore) {
    auto checks = CompareByRestore(**archive, *dumps, *work, progress);
    if (!checks) return Error{"The archive does not restore: " + checks.error()};
    outcome.checks = std::move(*checks);
    for (const auto& c : outcome.checks)
      if (!c.identical) return Error{"The archive's copy of " + c.table + " differs from the accounting's table."};
  }
  // The reader is closed before the temporary file is synced and renamed.
  archive->reset();
  // The file is synced before the rename so that the renamed file holds the complete archive. The
  // system error text is added to the message when either step fails.
  if (!SyncToDisk(*temp) || !RenameDurably(*temp, outcome.path)) return Error{no_space + "\n" + std::strerror(errno)};
  // The temporary path now names the archive itself, so the guard must no longer remove it.
  temp_guard.Release();
  outcome.written = true;
  messages.Information(std::string(prompts.operation) + " operation successfully completed!\n\nFile: " + name +
                       "\nFolder: " + folder);
  return outcome;
}

std::string NowText() { return TimeText(db::Now()); }

// Finds, verifies and shows an archive before anything is read from it;
// nullptr when the person answered No.
Result<std::unique_ptr<ZipReader>> OpenForReading(accounting::Accounting& acc, const std::string& folder,
                                                  const std::string& name, const std::vector<std::string>& tables,
                                                  const ReadPrompts& prompts, const std::string& password) {
  const std::string path = (fs::path(folder) / name).string();
  if (!fs::exists(path))
    return Error{std::string(prompts.not_found) + folder + "\nTried to open: " + path +
                 "\n\nNo restore operation performed!\n\n" + kReadFailed};
  const std::string corrupted = std::string("The ") + prompts.operation + " on the file system is corrupted.\n" +
                                "Please use another " + prompts.operation + "\n\n" + kReadFailed;
  auto archive = ZipReader::OpenFile(path, password);
  if (!archive) return Error{"Zip file probably corrupt: " + archive.error() + "\n\n" + corrupted};
  if (auto verified = VerifyArchive(**archive, EntryNames(tables), acc.messages()); !verified)
    return Error{verified.error() + "\n\n" + corrupted};
  if (!acc.messages().Confirm(std::string(prompts.found) + "\n\n" + (*archive)->comment() + "\n\n" +
                              prompts.question)) {
    acc.messages().Warning("User abort, no data restored.");
    return std::unique_ptr<ZipReader>();
  }
  return std::move(*archive);
}

}  // namespace

Result<WriteOutcome> Backup(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options) {
  // The comment records the number before the next one; for example, a next number of 101 gives
  // 100.
  const auto last_voucher = vouchers::NextVoucherNumber(acc) - 1;
  const auto& modified = acc.state.last_modified;
  const std::string comment =
      "Backed up by " + acc.login.user_id + " at " + NowText() + "\n\n" + SoftwareText(options.program) + "\n" +
      fmt::format("Last voucher number: {}\n", last_voucher) +
      (modified ? "Accounting last modified: " + TimeText(*modified) : std::string("Accounting not modified."));
  auto outcome =
      WriteArchive(acc, folder, BackupArchiveName(acc.prefix()),
                   catalogue::BackupTableNames(acc.prefix(), acc.dim_level_count()), kBackupWrite, comment, options);
  // The backed-up mark is set only when an archive was actually written, not after an error or a
  // declined overwrite.
  if (outcome && outcome->written) accounting::MarkBackedUp(acc);
  return outcome;
}

Result<WriteOutcome> ExportPlan(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options) {
  // The office code is characters 3 and 4 of the prefix. An office missing from the profile leaves
  // the office name empty in the comment.
  const auto* office = acc.profile().FindOffice(acc.prefix().substr(3, 2));
  const std::string comment = SoftwareText(options.program) + "\nFiles saved by " + acc.login.user_id + "\nAt " +
                              NowText() + "\nOffice: " + (office ? office->name : std::string()) + "\n";
  return WriteArchive(acc, folder, TransferArchiveName(acc.prefix()),
                      catalogue::TransferTableNames(acc.prefix(), acc.dim_level_count()), kTransferWrite, comment,
                      options);
}

Result<bool> Restore(accounting::Accounting& acc, const std::string& folder, const ArchiveOptions& options) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Restoring a backup needs the right to add and edit accounts."};
  const auto tables = catalogue::BackupTableNames(acc.prefix(), acc.dim_level_count());
  auto archive = OpenForReading(acc, folder, BackupArchiveName(acc.prefix()), tables, kRestoreRead, options.password);
  if (!archive) return Error{archive.error()};
  // A null reader means the person answered No, which is reported as false rather than as an
  // error.
  if (!*archive) return false;

  auto& db = acc.database();
  auto& progress = acc.progress();
  // Cursors are closed before the transaction starts. An early error return reopens them through
  // the destructor, while success leaves them closed further down.
  ClosedTables closed(acc);
  progress.Start("Archive unpacked, now restoring database.  Please wait...", static_cast<long long>(tables.size()));
  {
    // All tables or none: a failure anywhere rolls every table back.
    db::Transaction tx(db);
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const auto& name = tables[i];
      const auto* catalogued = catalogue::ByTableName(name);
      progress.Step(static_cast<long long>(i), "Now processing: " + TableEntryName(name));
      std::unique_ptr<ZipEntryStream> stream;
      auto reader = OpenTableEntry(**archive, TableEntryName(name), &stream);
      if (!reader) return Error{reader.error() + "\n\n" + kReadFailed};
      // The structure comes from the database when the table exists and from the catalogue
      // otherwise. Rows are then checked against that structure.
      const db::TableDef def = db.TableExists(name) ? db.ReadStructure(name) : catalogued->def;
      if (!LoadableShape((*reader)->def(), def))
        return Error{"The backup's table " + name + " does not have this accounting's structure.\n\n" + kReadFailed};
      auto loaded = LoadTable(db, **reader, name, def,
                              [&def](std::vector<db::Value>& values) { values.resize(def.fields.size()); });
      if (!loaded) return Error{TableEntryName(name) + ": " + loaded.error() + "\n\n" + kReadFailed};
    }
    // The commit happens only after every table has loaded. An early return destroys the
    // transaction uncommitted, which rolls back every table.
    tx.Commit();
  }
  progress.Finish();
  // The state in memory is the replaced accounting's: the next gate reads the restored one.
  closed.LeaveClosed();
  // Logging off and clearing opened ensure that nothing runs against the replaced accounting until
  // it is opened again.
  acc.login.LogOff();
  acc.opened = false;
  return true;
}

Result<PlanImportOutcome> ImportPlan(accounting::Accounting& acc, const std::string& folder,
                                     const std::string& office_code, const ArchiveOptions& options) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Importing account tables needs the right to add and edit accounts."};
  // The archive and the table names inside it carry the source office's prefix, and the rows are
  // loaded into this accounting's tables.
  const std::string source = OfficePrefix(acc.prefix(), office_code);
  const auto tables = catalogue::TransferTableNames(source, acc.dim_level_count());
  auto archive = OpenForReading(acc, folder, TransferArchiveName(source), tables, kTransferRead, options.password);
  if (!archive) return Error{archive.error()};
  PlanImportOutcome outcome;
  if (!*archive) return outcome;

  auto& db = acc.database();
  auto& progress = acc.progress();
  std::string failures;
  {
    ClosedTables closed(acc);
    progress.Start("Importing updated accounts and dimension tables...", static_cast<long long>(tables.size()));
    const db::Value now = db::Now();
    const db::Value user = std::int64_t{acc.login.user_no};
    for (std::size_t i = 0; i < tables.size(); ++i) {
      // The last character of each table name is its catalogue letter. That letter, placed after
      // this accounting's prefix, names the table that receives the rows.
      const char letter = tables[i].back();
      const auto* catalogued = catalogue::ByLetter(letter);
      const std::string target = acc.prefix() + letter;
      progress.Step(static_cast<long long>(i), "Processing " + catalogued->description);
      std::unique_ptr<ZipEntryStream> stream;
      auto reader = OpenTableEntry(**archive, TableEntryName(tables[i]), &stream);
      const db::TableDef def = db.TableExists(target) ? db.ReadStructure(target) : catalogued->def;
      // A failed entry becomes a failed load, so it is collected with the others and the loop
      // moves on to the next table.
      Result<std::uint64_t> loaded = Error{reader ? "" : reader.error()};
      if (reader && !LoadableShape((*reader)->def(), def))
        loaded = Error{"the table's structure differs from this accounting's"};
      else if (reader) {
        // A field index is negative when the table lacks that field, and such a field is then left
        // as it was in the file.
        const int added = def.FieldIndex("DateAdded"), added_by = def.FieldIndex("AddedUser");
        // Each table in its own transaction: one that fails keeps all its records.
        db::Transaction tx(db);
        loaded = LoadTable(db, **reader, target, def, [&](std::vector<db::Value>& values) {
          values.resize(def.fields.size());
          if (added >= 0) values[added] = now;
          if (added_by >= 0) values[added_by] = user;
        });
        if (loaded) tx.Commit();
      }
      // Failures are joined into one text, one line per table with its description, and do not
      // stop the remaining tables.
      if (loaded) outcome.tables.push_back({target, *loaded, true});
      else failures += "\n" + catalogued->description + ": " + loaded.error();
    }
    progress.Finish();
  }
  // Recalculation is marked whenever the import got this far, because any table that committed has
  // changed the accounts.
  acc.recalc_mark().MarkNeedRecalc();
  outcome.imported = true;
  if (!failures.empty()) return Error{"New account tables were NOT successfully imported" + failures};
  return outcome;
}

}  // namespace qv::transfer
