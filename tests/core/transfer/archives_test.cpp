// Backups, restores and chart-of-accounts transfers through ZIP archives, on
// every backend and from one backend to the other.
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/gate.h"
#include "accounting/opening.h"
#include "catalogue/catalogue.h"
#include "exchange/data_exchange.h"
#include "profiles/profile_store.h"
#include "support/accounting_fixture.h"
#include "transfer/archives.h"
#include "transfer/file_io.h"
#include "transfer/table_file.h"
#include "transfer/zip_archive.h"
#include "vouchers/posting.h"

namespace qv::transfer {
namespace {

namespace fs = std::filesystem;
using test::BackendKind;

const ArchiveOptions kOptions{"abcdefghijklmnop", {"9.9", "01.01.2026 10:00:00"}, true};

// Logs into the accounting of `office` for 2026 through the gate and answers any login prompt with
// fixed credentials. It returns true only when the gate reports the accounting opened. A
// successful Restore leaves the user logged out, so tests call this before they read tables again.
bool Reopen(accounting::Accounting& acc, const std::string& office = "01") {
  auto gate = accounting::RunGate(acc, office, 2026, [](accounting::LoginCode) {
    return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
  });
  return gate.outcome == accounting::GateOutcome::kOpened;
}

// Every table of the list as its JSON dump, by letter.
std::map<char, std::string> Dumps(accounting::Accounting& acc, const std::vector<std::string>& tables) {
  // Each dump is keyed by the last character of its table name. Two tables ending in the same
  // letter would overwrite each other's entry. Comparing two of these maps compares every listed
  // table at once.
  std::map<char, std::string> out;
  for (const auto& t : tables) {
    std::ostringstream s;
    auto dumped = accounting::DumpTable(acc, std::string(1, t.back()), s);
    EXPECT_TRUE(dumped) << dumped.error();
    out[t.back()] = s.str();
  }
  return out;
}

// Posts one two-line voucher in period 3, dated 5 March: a line on account 3000 and a line on
// account 1920, both for `amount`. The ASSERT returns only from this helper, not from the calling
// test.
void PostVoucher(accounting::Accounting& acc, double amount) {
  vouchers::PostingSession session;
  vouchers::VoucherDraft draft;
  draft.period = 3;
  draft.date = accounting::MakeDayMonth(5, 3);
  vouchers::DraftLine debit, credit;
  debit.acc_no = 3000;
  debit.sum = amount;
  debit.options = 128;
  credit.acc_no = 1920;
  credit.sum = amount;
  draft.lines = {debit, credit};
  ASSERT_TRUE(vouchers::PostVoucher(acc, session, draft, accounting::TableMode::tmInsert));
}

// Each test gets its own fixture. SetUp builds a fresh accounting on the backend given by the test
// parameter, along with its own temporary folder.
class ArchivesTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  // The single posted voucher is why the archive comment checked later reports "Last voucher
  // number: 1".
  void SetUp() override {
    fx = std::make_unique<test::OpenAccounting>(GetParam());
    fx->AddAccount(1920, "Bank", true);
    fx->AddAccount(3000, "Sales æøå");
    fx->AddDimension(2, 7, "Workshop");
    PostVoucher(fx->acc(), 125.75);
    folder = test::TempDir();
  }
  accounting::Accounting& acc() { return fx->acc(); }
  // Backup, Restore and every dump comparison below work on this list. It is derived from the
  // accounting's prefix and its number of dimension levels.
  std::vector<std::string> BackupTables() {
    return catalogue::BackupTableNames(acc().prefix(), acc().dim_level_count());
  }
  // The archive name depends only on the prefix. A second backup into the same folder therefore
  // targets the same file, which is what raises the overwrite question.
  std::string ArchivePath() { return folder + "/" + BackupArchiveName(acc().prefix()); }

  std::unique_ptr<test::OpenAccounting> fx;
  std::string folder;
};

TEST_P(ArchivesTest, BackupRestoresEveryTableAsItWas) {
  const auto before = Dumps(acc(), BackupTables());
  auto backup = Backup(acc(), folder, kOptions);
  ASSERT_TRUE(backup) << backup.error();
  ASSERT_TRUE(backup->written);
  EXPECT_EQ(backup->checks.size(), BackupTables().size());
  for (const auto& c : backup->checks) EXPECT_TRUE(c.identical) << c.table;
  // Exactly one entry is left in the folder: the archive itself. Whatever Backup wrote along the
  // way is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);  // no temporary left

  // The archive is a standard one: its comment, encrypted entries named after the tables.
  auto reader = ZipReader::OpenFile(ArchivePath(), kOptions.password);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ((*reader)->names(), EntryNames(BackupTables()));
  EXPECT_NE((*reader)->comment().find("Backed up by ADMIN at "), std::string::npos);
  EXPECT_NE((*reader)->comment().find("EXE 9.9\nEXE compiled (date+time): 01.01.2026 10:00:00\n"), std::string::npos);
  EXPECT_NE((*reader)->comment().find("Last voucher number: 1\n"), std::string::npos);
  // The result of opening with the wrong password is dereferenced without a check, so the open
  // must succeed. Reading entry 0 with that password must still fail.
  EXPECT_FALSE(ZipReader::OpenFile(ArchivePath(), "wrong password!!")->get()->Test(0));

  // Changes are made after the backup. The final equality proves that Restore replaced them rather
  // than merging the archive into the current data.
  fx->AddAccount(4000, "Added after the backup");
  PostVoucher(acc(), 99);
  auto restored = Restore(acc(), folder, kOptions);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_TRUE(*restored);
  // Restore logs the user out, so the tables are dumped only after Reopen.
  EXPECT_FALSE(acc().login.LoggedIn());
  ASSERT_TRUE(Reopen(acc()));
  EXPECT_EQ(Dumps(acc(), BackupTables()), before);
}

// A backup written before the accounts kept their grouping codes restores
// into an accounting that has them: the codes come back empty.
TEST_P(ArchivesTest, BackupWithoutTheGroupingFieldsRestores) {
  auto& db = fx->db();
  auto& accounts = acc().table("tblAccount");
  const std::string name = accounts.name();
  const db::TableDef current = db.ReadStructure(name);
  db::TableDef older = current;
  // The older structure is the current one with every field whose name starts with "Grouping"
  // removed.
  std::erase_if(older.fields, [](const db::FieldDef& f) { return f.name.starts_with("Grouping"); });
  // The table is closed while the engine restructures it, first to the old shape and then back to
  // the current one. It is reopened before the edit below.
  accounts.Close();
  db.Restructure(name, older);
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  db.Restructure(name, current);
  accounts.Open();
  ASSERT_TRUE(accounts.FindKey({std::int64_t{1920}}));
  // Giving account 1920 a grouping code after the backup is what makes the null check below
  // meaningful. Restore has to clear the code, not keep it.
  accounts.Edit();
  accounts.Set("GroupingCode", std::string("1920"));
  accounts.Post();

  auto restored = Restore(acc(), folder, kOptions);
  ASSERT_TRUE(restored) << restored.error();
  ASSERT_TRUE(Reopen(acc()));
  auto& reopened = acc().table("tblAccount");
  ASSERT_TRUE(reopened.FindKey({std::int64_t{1920}}));
  EXPECT_EQ(reopened.AsString("NativeName"), "Bank");
  EXPECT_TRUE(reopened.IsNull("GroupingCode"));
  // After the restore the table has the current structure, not the older one stored in the
  // archive.
  EXPECT_EQ(db.ReadStructure(name).fields, current.fields);
}

// The flag behind the main window's backup line: set by a written backup,
// cleared by the next change.
TEST_P(ArchivesTest, BackupFlagLastsUntilTheNextChange) {
  // Reads the stored copy of the flag from the first row of tblSave, so it can be checked
  // alongside the in-memory state.
  auto stored = [&] {
    auto& save = acc().table("tblSave");
    save.First();
    return save.AsBool("BackedUp");
  };
  EXPECT_FALSE(acc().state.backed_up);
  auto backup = Backup(acc(), folder, kOptions);
  ASSERT_TRUE(backup && backup->written);
  EXPECT_TRUE(acc().state.backed_up);
  EXPECT_TRUE(stored());
  // Saving with nothing changed in between must leave the flag set.
  accounting::SaveAccountingState(acc());  // as at closing, with nothing changed
  EXPECT_TRUE(stored());

  // A posting counts as a change. It clears both the in-memory flag and the stored flag, and a
  // later save keeps them cleared.
  PostVoucher(acc(), 10);
  EXPECT_FALSE(acc().state.backed_up);
  EXPECT_FALSE(stored());
  accounting::SaveAccountingState(acc());
  EXPECT_FALSE(stored());
}

TEST_P(ArchivesTest, BackupRestoresOnTheOtherEngine) {
  // The backend that is not under test. The test is skipped unless both engines are available.
  const auto other = GetParam() == BackendKind::Sqlite ? BackendKind::Postgres : BackendKind::Sqlite;
  const auto backends = test::Backends();
  if (std::find(backends.begin(), backends.end(), other) == backends.end()) GTEST_SKIP() << "no PostgreSQL server";
  const auto before = Dumps(acc(), BackupTables());
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  // A second, separate accounting on the other engine restores the archive that the first one
  // wrote.
  test::OpenAccounting there(other);
  auto restored = Restore(there.acc(), folder, kOptions);
  ASSERT_TRUE(restored) << restored.error();
  ASSERT_TRUE(Reopen(there.acc()));
  EXPECT_EQ(Dumps(there.acc(), BackupTables()), before);
}

TEST_P(ArchivesTest, NoToOverwriteKeepsTheOldArchive) {
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  const auto old_bytes = test::ReadWholeFile(ArchivePath());
  // The one queued answer declines the overwrite question that Backup asks when the archive
  // already exists.
  fx->messages().answers = {false};
  auto again = Backup(acc(), folder, kOptions);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->written);
  // Declining returns success with written false. It also leaves a warning, and a confirm text
  // that quotes who made the existing backup.
  EXPECT_EQ(fx->messages().Texts(RecordedMessages::Entry::kWarning).back(), "User abort, no data copied.");
  EXPECT_NE(fx->messages()
                .Texts(RecordedMessages::Entry::kConfirm)
                .back()
                .find("This folder contains already\na backup of this accounting!\n\nBacked up by ADMIN"),
            std::string::npos);
  // The old archive is unchanged byte for byte, and no second file has appeared.
  EXPECT_EQ(test::ReadWholeFile(ArchivePath()), old_bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

// Rewrites the archive with libzip: the entry `name` removed or replaced by `bytes`.
void RewriteEntry(const std::string& path, const std::string& name, const std::string* bytes) {
  // Edits the archive in place and commits the edit at zip_close. libzip reads a replacement
  // buffer only at that point, so `bytes` must stay alive until then. Names are matched ignoring
  // case. The new entry is encrypted with traditional PKWARE using the test password, so the usual
  // readers can still open it.
  int err = 0;
  zip_t* za = zip_open(path.c_str(), 0, &err);
  ASSERT_NE(za, nullptr);
  const zip_int64_t index = zip_name_locate(za, name.c_str(), ZIP_FL_NOCASE);
  ASSERT_GE(index, 0);
  if (!bytes) {
    ASSERT_EQ(zip_delete(za, static_cast<zip_uint64_t>(index)), 0);
  } else {
    zip_source_t* src = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
    ASSERT_EQ(zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0), 0);
    zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, kOptions.password.c_str());
  }
  ASSERT_EQ(zip_close(za), 0);
}

// Flips a byte of the stored data of the entry at local header `nth`.
void DamageEntryData(const std::string& path, int nth) {
  // The nth local header is found by searching for the signature nth+1 times, each search starting
  // 4 bytes after the previous hit. For nth = 6 this lands on the seventh header.
  std::string bytes = test::ReadWholeFile(path);
  std::size_t at = 0;
  for (int i = 0; i <= nth; ++i) at = bytes.find("PK\x03\x04", i ? at + 4 : 0);
  ASSERT_NE(at, std::string::npos);
  const auto u16 = [&](std::size_t p) {
    return static_cast<unsigned char>(bytes[p]) | static_cast<unsigned char>(bytes[p + 1]) << 8;
  };
  // A ZIP local header is 30 fixed bytes. It is followed by the file name and the extra field,
  // whose lengths are the little-endian 16-bit values at offsets 26 and 28. The entry's data
  // starts right after them.
  const std::size_t data = at + 30 + u16(at + 26) + u16(at + 28);
  // XOR with a nonzero constant always changes the byte, so the entry's stored data no longer
  // matches what was written.
  bytes[data + 14] = static_cast<char>(bytes[data + 14] ^ 0x5a);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_P(ArchivesTest, DamagedArchivesFailVerificationAndChangeNothing) {
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  const auto before = Dumps(acc(), BackupTables());
  const auto tables = BackupTables();
  const std::string path = ArchivePath();
  const std::string pristine = test::ReadWholeFile(path);

  // Deleting one entry leaves the archive one file short of the list. With N tables, the errors
  // say N-1 found and N expected.
  RewriteEntry(path, TableEntryName(tables[5]), nullptr);
  auto removed = Restore(acc(), folder, kOptions);
  ASSERT_FALSE(removed);
  EXPECT_NE(removed.error().find(fmt::format("Number of files in archive not as expected.\nFound {} files but expected "
                                             "{} files.\nZip file probably corrupt",
                                             tables.size() - 1, tables.size())),
            std::string::npos)
      << removed.error();
  EXPECT_NE(removed.error().find("The Backup on the file system is corrupted.\nPlease use another Backup"),
            std::string::npos);
  EXPECT_EQ(fx->messages().Texts(RecordedMessages::Entry::kWarning).back(),
            fmt::format("Incorrect number of files in backup.\nProgram expects {} and backup contains {} files!",
                        tables.size(), tables.size() - 1));

  // Restores the intact archive so that only the next damage takes effect.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << pristine;
  // The header index and the table index coincide because the archive stores its entries in
  // table-list order, as the names check in the first test requires.
  const int damaged = 6;  // the transactions' entry
  DamageEntryData(path, damaged);
  auto crc = Restore(acc(), folder, kOptions);
  ASSERT_FALSE(crc);
  EXPECT_NE(crc.error().find("Zip error in " + TableEntryName(tables[damaged])), std::string::npos) << crc.error();
  // Neither refused restore changed any table.
  EXPECT_EQ(Dumps(acc(), tables), before);
}

TEST_P(ArchivesTest, RestoreFailingHalfWayLeavesEveryTableAsItWas) {
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  const auto tables = BackupTables();
  // A late table's file cut short inside an intact archive: the failure comes while loading.
  auto reader = ZipReader::OpenFile(ArchivePath(), kOptions.password);
  // The entry fourth from the end, so the tables listed before it load before the failure happens.
  const auto prior = TableEntryName(tables[tables.size() - 4]);
  std::string bytes;
  {
    // The stream lives in its own scope so it is gone before the reader is reset. The reader is
    // reset so it no longer holds the file that RewriteEntry rewrites.
    auto stream = (*reader)->Open((*reader)->Find(prior));
    std::vector<std::uint8_t> buffer(1 << 16);
    for (long long n; (n = (*stream)->Read(buffer.data(), buffer.size())) > 0;)
      bytes.append(reinterpret_cast<char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  reader->reset();
  // Dropping three bytes still leaves a valid archive. The table file inside it now ends within
  // record 5, which the expected error names.
  bytes.resize(bytes.size() - 3);
  RewriteEntry(ArchivePath(), prior, &bytes);

  // Changes are made after the backup, so the final dump check shows that the failed restore left
  // the newer data in place.
  fx->AddAccount(4000, "Added after the backup");
  PostVoucher(acc(), 99);
  const auto before = Dumps(acc(), tables);
  auto restored = Restore(acc(), folder, kOptions);
  ASSERT_FALSE(restored);
  EXPECT_NE(restored.error().find(prior + ": record 5, field AddedUser: the file ends"), std::string::npos)
      << restored.error();
  EXPECT_NE(restored.error().find("Restore operation from ZIP to local disk failed."), std::string::npos);
  // Unlike a successful restore, a failed one leaves the user logged in.
  EXPECT_TRUE(acc().login.LoggedIn());
  EXPECT_EQ(Dumps(acc(), tables), before);
}

TEST_P(ArchivesTest, ValuesTheProgramCannotReadBackAreRefusedBeforeAnythingIsReplaced) {
  ASSERT_TRUE(Backup(acc(), folder, kOptions));
  const auto tables = BackupTables();
  const std::string pristine = test::ReadWholeFile(ArchivePath());
  // The first field of `type` in any table's first record gets `value`.
  const auto damage = [&](db::FieldType type, const db::Value& value) -> std::string {
    // Each call starts from the intact archive, so the damage from one case never carries into the
    // next.
    std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc) << pristine;
    std::string bytes, where;
    {
      auto reader = ZipReader::OpenFile(ArchivePath(), kOptions.password);
      for (const auto& table : tables) {
        const auto entry = TableEntryName(table);
        auto stream = (*reader)->Open((*reader)->Find(entry));
        auto* raw = stream->get();
        // The reader pulls bytes from the zip stream through `raw`, which stays valid as long as
        // `stream` lives.
        TableFileReader in([raw](std::uint8_t* b, std::size_t n) { return raw->Read(b, n); });
        EXPECT_TRUE(in.ReadHeader());
        std::size_t field = 0;
        while (field < in.def().fields.size() && in.def().fields[field].type != type) ++field;
        // Tables with no field of this type, or with no records, are skipped. The first table that
        // has both is damaged, and the loop then stops.
        if (field == in.def().fields.size() || in.records() == 0) continue;
        std::vector<std::vector<db::Value>> rows;
        // The whole table is read and then written back with only row 0 changed. The table name,
        // the definition and the row count stay the same.
        for (std::vector<db::Value> row; *in.Next(row);) rows.push_back(row);
        rows[0][field] = value;
        TableFileWriter out(
            [&](const std::uint8_t* d, std::size_t n) {
              bytes.append(reinterpret_cast<const char*>(d), n);
              return true;
            },
            in.table(), in.def(), rows.size());
        for (const auto& row : rows) out.Row(row);
        EXPECT_TRUE(out.Finish());
        where = entry + ": record 1, field " + in.def().fields[field].name + ": ";
        break;
      }
    }
    if (where.empty()) {
      ADD_FAILURE() << "no table has a field of that type";
      return "";
    }
    // The entry name is everything in `where` before its first colon.
    RewriteEntry(ArchivePath(), where.substr(0, where.find(':')), &bytes);
    return where;
  };
  const auto before = Dumps(acc(), tables);
  // -2^62 seconds lies before year 1, and 253402300800 is the first second of year 10000 in Unix
  // time. A lone 0xff byte is never valid UTF-8, and 0xc3 opens a two-byte sequence that has
  // nothing after it. NaN is not finite.
  const struct {
    db::FieldType type;
    db::Value value;
    std::string problem;
  } cases[] = {
      {db::FieldType::DateTime, db::DateTime(std::chrono::seconds(-(std::int64_t{1} << 62))),
       "is outside the years 1 to 9999"},
      {db::FieldType::DateTime, db::DateTime(std::chrono::seconds(std::int64_t{253402300800})),
       "is outside the years 1 to 9999"},
      {db::FieldType::Str, std::string("\xff"), "the text is not valid UTF-8 (byte 1)"},
      {db::FieldType::Name, std::string("\xc3"), "the text is not valid UTF-8 (byte 1)"},
      {db::FieldType::F64, std::numeric_limits<double>::quiet_NaN(), "the number is not finite"},
  };
  for (const auto& c : cases) {
    const auto where = damage(c.type, c.value);
    auto restored = Restore(acc(), folder, kOptions);
    ASSERT_FALSE(restored) << where;
    EXPECT_NE(restored.error().find(where), std::string::npos) << restored.error();
    EXPECT_NE(restored.error().find(c.problem), std::string::npos) << restored.error();
    EXPECT_NE(restored.error().find("Restore operation from ZIP to local disk failed."), std::string::npos);
    // Every refused case leaves all tables exactly as they were.
    EXPECT_EQ(Dumps(acc(), tables), before);
  }
  // The years 1 and 9999 themselves are dates like any other.
  for (const std::int64_t seconds : {std::int64_t{-62135596800}, std::int64_t{253402300799}}) {
    // In Unix seconds, -62135596800 is 0001-01-01 00:00:00 and 253402300799 is 9999-12-31
    // 23:59:59. Both must restore, and each restore is followed by Reopen.
    damage(db::FieldType::DateTime, db::DateTime(std::chrono::seconds(seconds)));
    auto restored = Restore(acc(), folder, kOptions);
    ASSERT_TRUE(restored) << restored.error();
    ASSERT_TRUE(Reopen(acc()));
  }
}

TEST_P(ArchivesTest, PlanTransferReplacesOnlyTheAccountTables) {
  // The branch office sends its chart of accounts...
  RecordedMessages branch_messages;
  NoProgress progress;
  // The branch is a second accounting on the same database, with its own messages and progress. It
  // uses the demo profile and office "02".
  accounting::Accounting branch(fx->db(), branch_messages, progress);
  branch.SetProfile(accounting::DemoProfile());
  ASSERT_TRUE(Reopen(branch, "02"));
  for (auto n : {1920, 3000, 5000}) {
    auto& t = branch.table("tblAccount");
    t.Append();
    t.Set("No", std::int64_t{n});
    t.Set("NativeName", "Branch " + std::to_string(n));
    t.Post();
  }
  auto sent = ExportPlan(branch, folder, kOptions);
  ASSERT_TRUE(sent) << sent.error();
  // The export file name is fixed by the profile, office and year.
  EXPECT_TRUE(fs::exists(folder + "/DEM0226%.ZIP"));
  // Only the tables in this transfer list may change on import. The check below holds every other
  // backup table against its earlier dump.
  const auto transfer = catalogue::TransferTableNames(branch.prefix(), branch.dim_level_count());
  const auto sent_tables = Dumps(branch, transfer);

  // ...and the main office takes it: the transfer list replaced, nothing else.
  const auto all = BackupTables();
  const auto before = Dumps(acc(), all);
  auto imported = ImportPlan(acc(), folder, "02", kOptions);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_TRUE(imported->imported);
  EXPECT_EQ(imported->tables.size(), transfer.size());
  const auto after = Dumps(acc(), all);
  for (const auto& [letter, dump] : after) {
    const bool transferred = std::any_of(transfer.begin(), transfer.end(), [letter = letter](auto& t) { return t.back() == letter; });
    // Tables outside the transfer list must be unchanged. The table ending in 'S' is left out of
    // this check.
    if (!transferred && letter != 'S') {
      EXPECT_EQ(dump, before.at(letter)) << letter;
    }
  }
  // Read in idxNo order, the main office's accounts are now exactly the branch's three. Its own
  // 1920 and 3000 have been replaced.
  auto& accounts = fx->table("tblAccount");
  accounts.SetIndex("idxNo");
  std::vector<std::string> names;
  for (accounts.First(); !accounts.Eof(); accounts.Next()) names.push_back(accounts.AsString("NativeName"));
  EXPECT_EQ(names, (std::vector<std::string>{"Branch 1920", "Branch 3000", "Branch 5000"}));
  // The import sets AddedUser to 0 and fills DateAdded.
  EXPECT_EQ(accounts.AsInt("AddedUser"), 0);
  EXPECT_FALSE(accounts.IsNull("DateAdded"));
  // The table ending in 'D' is empty after the import exactly when it was empty in what the branch
  // sent.
  EXPECT_EQ(sent_tables.at('D').empty(), after.at('D').empty());
}

QV_ON_EVERY_BACKEND(ArchivesTest);

}  // namespace
}  // namespace qv::transfer
