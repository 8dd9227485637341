/*
 * Exports a locked month's account movements into a transfer file and books such a file as one
 * voucher in the receiving office. For an export, AccumulateMonth sums the month's tblTrans lines
 * per account and dimension combination into the work table tblImpExp, reads them back as records
 * carrying a debit bit and a balance-sheet flag, and EncodeTransferFile turns them into bytes. An
 * import decodes the whole file, checks the sending office, the balance, the month, the
 * organisation, the year, the lock and every referenced record, and compares the file's
 * fingerprint with earlier imports. Only then does it post the lines through PostVoucher inside
 * one database transaction. The own office is taken from characters 3 and 4 of the accounting
 * prefix, the same place where OfficePrefix puts another office's code.
 */
#include "transfer/movements.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/key_codes.h"
#include "accounting/text_register.h"
#include "base/leftovers.h"
#include "base/text.h"
#include "db/queries.h"
#include "money/rounding.h"
#include "transfer/file_io.h"
#include "transfer/movement_file.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_checks.h"

namespace qv::transfer {
namespace {

// Appended to the office name to form the file's only text; every exported record's text_index 0
// points to it.
constexpr const char* kMovementText = ": Account movements";
// The eight columns written by DebugLine: the label, the account, the four dimension keys, then
// debit and credit.
constexpr const char* kDebugHeading = "Text;AccNo;DeptNo;Dim1No;Dim2No;Dim3No;Debit;Credit";
// Field names in tblTrans and tblImpExp for MovementRecord::dims[0..3], in the same order.
constexpr const char* kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
// Days from 30 December 1899, the transfer file's day 0, to 1 January 1970.
constexpr double kEpochDay = 25569.0;

// The two characters at positions 3 and 4 of the prefix, so "ABCXY24" gives "XY"; a prefix shorter
// than five characters gives an empty code.
std::string OwnOfficeCode(const accounting::Accounting& acc) {
  return acc.prefix().size() >= 5 ? acc.prefix().substr(3, 2) : "";
}

// May be null; ExportMovements and MayImportMovements both refuse when it is.
const accounting::Office* OwnOffice(const accounting::Accounting& acc) {
  return acc.profile().FindOffice(OwnOfficeCode(acc));
}

// The index of the own office in the profile's list, compared without case; when no office
// matches, the result falls back to 0.
int OfficePosition(const accounting::Accounting& acc) {
  const auto& offices = acc.profile().offices;
  for (std::size_t i = 0; i < offices.size(); ++i)
    if (text::EqualsNoCase(offices[i].code, OwnOfficeCode(acc))) return static_cast<int>(i);
  return 0;
}

// The clock's count is treated as seconds, 86400 to a day, so noon on 2 January 1970 gives 25569 +
// 1.5 = 25570.5.
double DaysNow() { return kEpochDay + static_cast<double>(db::Now().time_since_epoch().count()) / 86400.0; }

std::string CreationText(double days) {
  // The inverse of DaysNow, rounded to whole seconds: 25570.5 gives 129600 seconds.
  const auto seconds = static_cast<std::int64_t>(std::llround((days - kEpochDay) * 86400.0));
  return fmt::format("{:%d.%m.%Y %H:%M}", db::DateTime(std::chrono::seconds(seconds)));
}

// Measures with text::Length rather than size(); a string already at or past the width comes back
// unchanged.
std::string PadRight(std::string s, std::size_t width) {
  const std::size_t length = text::Length(s);
  if (length < width) s.append(width - length, ' ');
  return s;
}

// One line of the debugging files: text and account, the four dimension keys
// (codes on code levels, "*" for a minus), then the amount as debit or credit.
std::string DebugLine(accounting::Accounting& acc, const std::string& label, const MovementRecord& r) {
  // The label and the account share one 13-wide column, followed by four 13-wide dimension
  // columns.
  std::string line = PadRight(label + ";" + std::to_string(r.acc_no), 13);
  for (int i = 0; i < 4; ++i) {
    std::string key;
    // Dimension i sits at code level i + 2, the same numbering that CheckRecordsExist uses.
    if (r.dims[i] != kNoDimension) key = acc.codes().NumberToKeyText(i + 2, r.dims[i]);
    for (auto& c : key)
      if (c == '-') c = '*';
    line += PadRight(";" + key, 13);
  }
  std::string picture;
  // Uses the first currency's picture with every comma removed, or DefaultPicture(2) when the
  // profile has no currency.
  for (char c : acc.profile().currencies.empty() ? accounting::DefaultPicture(2) : acc.profile().currencies[0].picture)
    if (c != ',') picture += c;
  const std::string amount = accounting::FormatWithPicture(r.amount, picture);
  const bool debit = r.options & kOptionDebit;
  // The amount goes in the debit column when the debit bit is set, otherwise in the credit column,
  // leaving the other one empty.
  return line + ";" + (debit ? amount : "") + ";" + (debit ? "" : amount);
}

// The first currency's decimals, or 2 without one; both export and import round their sums to
// this.
int NativeDecimals(const accounting::Accounting& acc) {
  return acc.profile().currencies.empty() ? 2 : acc.profile().currencies[0].Decimals();
}

// Sets *path before writing, so the error and the caller's notice can name the file; lines end in
// CRLF.
Result<void> WriteDebugFile(const std::string& folder, const char* name, const std::vector<std::string>& lines,
                            std::string* path) {
  *path = (std::filesystem::path(folder) / name).string();
  std::string content = std::string(kDebugHeading) + "\r\n";
  for (const auto& l : lines) content += l + "\r\n";
  if (!WriteFileReplacing(*path, std::vector<std::uint8_t>(content.begin(), content.end())))
    return Error{"Error writing file stream. " + *path};
  return {};
}

// Balance-sheet flag of an account, or of a debtor/creditor for a negative number.
class BalanceFlags {
 public:
  // Opens both cursors once on idxNo, so a whole export does one keyed lookup per record.
  explicit BalanceFlags(accounting::Accounting& acc)
      : accounts_(Cursor(acc, "tblAccount")), debcred_(Cursor(acc, "tblDebCrd")) {}
  bool Of(std::int64_t acc_no) {
    // A negative number is looked up among debtors/creditors, a positive one among accounts.
    auto& t = acc_no < 0 ? *debcred_ : *accounts_;
    const auto v = t.Lookup({acc_no}, "Balance");
    // A missing row, a null field and false all count as not balance-sheet.
    return v && !db::IsNull(*v) && std::get<bool>(*v);
  }

 private:
  static std::unique_ptr<db::Table> Cursor(accounting::Accounting& acc, const std::string& component) {
    auto& module = acc.table(component);
    auto t = std::make_unique<db::Table>(acc.database(), module.name(), module.def());
    t->Open();
    t->SetIndex("idxNo");
    return t;
  }
  std::unique_ptr<db::Table> accounts_;
  std::unique_ptr<db::Table> debcred_;
};

// Whether the voucher a remembered import made is still in the ledger as an
// import: the fingerprint outlives the voucher when it is deleted or an older
// backup is restored, and its number may then belong to another voucher.
bool StillBookedAsImported(accounting::Accounting& acc, const std::string& voucher_text) {
  // The text stored under the fingerprint key; text that does not parse as a number counts as not
  // booked, so the import may go on.
  const auto voucher_no = text::ParseInt(voucher_text);
  if (!voucher_no) return false;
  auto& module = acc.table("tblTrans");
  db::Table trans(acc.database(), module.name(), module.def());
  trans.Open();
  trans.SetIndex("idxVNo");
  // Limits the cursor to the lines of that one voucher; a single line carrying kImportedBit is
  // enough.
  trans.SetRange({db::Value{std::int64_t{*voucher_no}}}, {db::Value{std::int64_t{*voucher_no}}});
  for (trans.First(); !trans.Eof(); trans.Next())
    if (trans.AsInt("Options") & vouchers::kImportedBit) return true;
  return false;
}

// The outlying office a file says it comes from: an office of the list that
// exports, and not this one. An error naming the position otherwise.
Result<void> CheckSendingOffice(const accounting::Accounting& acc, int position) {
  const auto& offices = acc.profile().offices;
  // The position must index the profile's office list.
  if (position < 0 || static_cast<std::size_t>(position) >= offices.size())
    return Error{fmt::format("The file comes from office position {}, which is no office of this organisation.",
                             position)};
  const auto& office = offices[static_cast<std::size_t>(position)];
  // A file exported by this office itself is refused.
  if (position == OfficePosition(acc))
    return Error{fmt::format("The file comes from office position {}, this office ({}) itself.", position,
                             office.name)};
  // The sending office must be one that exports.
  if (!office.AllowsExport())
    return Error{fmt::format("The file comes from office position {} ({}), which does not export movements.",
                             position, office.name)};
  return {};
}

// Every account, debtor/creditor, department and dimension record the file
// names must exist here; the error lists all that do not.
Result<void> CheckRecordsExist(accounting::Accounting& acc, const std::vector<MovementRecord>& records) {
  // Indexed by level - 2, matching dims[0..3].
  static constexpr const char* kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
  // Each (level, number) pair is looked up once, so a missing record is listed only once.
  std::set<std::pair<int, std::int64_t>> checked;
  std::vector<std::string> missing;
  const auto check = [&](int level, std::int64_t number) {
    if (!checked.insert({level, number}).second) return;
    // Level 0 is always in use; a dimension level counts only below dim_level_count, and a number
    // on an unused level is reported missing.
    const bool in_use = level < 2 || level < acc.dim_level_count();
    const char* component = level == 0 ? (number < 0 ? "tblDebCrd" : "tblAccount") : kDimComponents[level - 2];
    if (in_use && acc.codes().FindByNo(component, number)) return;
    if (level == 0)
      missing.push_back(number < 0 ? fmt::format("debtor/creditor *{}", -number) : fmt::format("account {}", number));
    else
      missing.push_back(text::Lower(acc.codes().LevelCaption(acc.state.prog_lang, level, false)) + " " +
                        acc.codes().NumberToKeyText(level, number));
  };
  for (const auto& r : records) {
    check(0, r.acc_no);
    for (int i = 0; i < 4; ++i)
      if (r.dims[i] != kNoDimension) check(i + 2, r.dims[i]);
  }
  if (missing.empty()) return {};
  std::string list;
  for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
  return Error{"The file names records this office does not have: " + list + ". Nothing was imported."};
}

// Map key for the sums; the optional dims tell a null field from a value, and the defaulted
// comparison orders by account, then by the dims in turn.
struct MovementKey {
  std::int64_t acc_no;
  std::array<std::optional<std::int64_t>, 4> dims;
  auto operator<=>(const MovementKey&) const = default;
};

// Accumulates the month's lines into tblImpExp (emptied first) and returns
// its rows in "idxAccNo_Dim" order; nullopt when the month has no line.
std::optional<std::vector<MovementRecord>> AccumulateMonth(accounting::Accounting& acc, int month, double* total) {
  auto& progress = acc.progress();
  auto& module_trans = acc.table("tblTrans");
  db::Table trans(acc.database(), module_trans.name(), module_trans.def());
  trans.Open();
  trans.SetIndex("idxPeriod_VNo");
  // Only the lines of this period are visited.
  trans.SetRange({std::int64_t{month}}, {std::int64_t{month}});
  // nullopt means the month has no lines at all, which is distinct from lines that all cancel to
  // an empty result.
  if (trans.IsEmpty()) return std::nullopt;

  progress.Start("Accumulating account movements for export...", trans.RecordCount());
  progress.Step(0, "Processing vouchers for " + accounting::PeriodName(month));
  std::map<MovementKey, double> sums;
  trans.SetBatchRead(true);
  long long done = 0;
  for (trans.First(); !trans.Eof(); trans.CachedNext()) {
    MovementKey key{trans.AsInt("AccNo"), {}};
    for (int i = 0; i < 4; ++i)
      if (!trans.IsNull(kDimFields[i])) key.dims[i] = trans.AsInt(kDimFields[i]);
    const double sum = trans.AsFloat("Sum");
    // Debits add and credits subtract: a debit of 100 and a credit of 40 on the same key leave 60.
    sums[key] += (trans.AsInt("Options") & kOptionDebit) ? sum : -sum;
    // Progress is updated every 1000 lines rather than on each one.
    if (++done % 1000 == 0) progress.Step(done, "Processing vouchers for " + accounting::PeriodName(month));
  }

  auto& module_work = acc.table("tblImpExp");
  db::Table work(acc.database(), module_work.name(), module_work.def());
  // Rows left by an earlier export are deleted before the table is opened.
  db::DeleteAllRows(acc.database().backend(), work.name());
  work.Open();
  std::vector<db::Record> rows;
  const int decimals = NativeDecimals(acc);
  *total = 0.0;
  // The total also takes in sums that round to zero; a total other than zero means the month does
  // not balance.
  for (const auto& [key, raw] : sums) {
    // Summed in binary, 100.10 - 100.10 may leave a trace; the currency's
    // decimals decide what is nothing.
    const double sum = money::RoundTo(raw, decimals);
    *total += sum;
    // A key whose debits and credits cancel, such as 100.10 each way, gets no row and no record.
    if (sum == 0.0) continue;
    db::Record r(&work.def());
    r.Set("AccNo", key.acc_no);
    for (int i = 0; i < 4; ++i)
      if (key.dims[i]) r.Set(kDimFields[i], *key.dims[i]);
    r.Set("Sum", sum);
    // Every row refers to text 0, the file's single text.
    r.Set("TextNo", std::int64_t{0});
    rows.push_back(std::move(r));
  }
  if (!rows.empty()) work.AppendRecords(rows);

  progress.Step(done, "Exporting actual account movements...");
  std::vector<MovementRecord> records;
  BalanceFlags balance(acc);
  // The file's record order comes from this index, not from the map's order.
  work.SetIndex("idxAccNo_Dim");
  for (work.First(); !work.Eof(); work.Next()) {
    MovementRecord m;
    m.acc_no = static_cast<std::int32_t>(work.AsInt("AccNo"));
    for (int i = 0; i < 4; ++i)
      m.dims[i] = work.IsNull(kDimFields[i]) ? kNoDimension : static_cast<std::int32_t>(work.AsInt(kDimFields[i]));
    const double sum = work.AsFloat("Sum");
    // A positive sum is a debit; a negative one is a credit whose amount is its absolute value, so
    // -60 becomes a credit of 60.
    m.options =
        static_cast<std::uint8_t>((sum > 0 ? kOptionDebit : 0) | (balance.Of(m.acc_no) ? kOptionBalanceSheet : 0));
    m.amount = std::fabs(sum);
    m.text_index = 0;
    records.push_back(m);
  }
  *total = money::RoundTo(*total, decimals);
  return records;
}

}  // namespace

// Prefix "ABCXY" with month 3 gives "ABCXY#.X03".
std::string MovementFileName(const std::string& prefix, int month) { return fmt::format("{}#.X{:02}", prefix, month); }

// Replaces characters 3 and 4: "ABCXY24" with "QR" gives "ABCQR24"; a prefix shorter than five
// characters is returned unchanged.
std::string OfficePrefix(const std::string& prefix, const std::string& office_code) {
  if (prefix.size() < 5) return prefix;
  return prefix.substr(0, 3) + office_code + prefix.substr(5);
}

Result<ExportOutcome> ExportMovements(accounting::Accounting& acc, const std::string& folder, int month,
                                      const std::string& debug_folder) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Exporting movements needs the right to add and edit accounts."};
  const auto* office = OwnOffice(acc);
  if (!office || !office->AllowsExport()) return Error{"This office does not export movements to the main office."};
  // Only months 1 up to locked_until may be exported.
  if (month < 1 || month > acc.state.locked_until)
    return Error{fmt::format("Only locked months are exported; {} is not locked.", accounting::PeriodName(month))};

  ExportOutcome outcome;
  outcome.path = (std::filesystem::path(folder) / MovementFileName(acc.prefix(), month)).string();
  // A folder that does not exist is reported with the same message as a failed write.
  if (!std::filesystem::is_directory(folder)) return Error{"Cannot create transfer file " + outcome.path};

  // Leftover temporaries beside the target path are removed and reported; they do not stop the
  // export.
  if (const auto stale = RemoveStaleTemporaries(outcome.path); !stale.empty())
    acc.messages().Information(LeftoversNote(stale));

  // The work table is the accounting's: one export at a time.
  db::Transaction tx(acc.database());
  // The lock is keyed by the prefix, so two exports of the same accounting do not share tblImpExp
  // at once.
  acc.database().LockForUpdate("impexp:" + acc.prefix());
  double total = 0.0;
  auto records = AccumulateMonth(acc, month, &total);
  acc.progress().Finish();
  // A month without lines ends the export before any file is written.
  if (!records) return Error{"No vouchers registered for this period!\nExport aborted."};
  tx.Commit();
  // An unbalanced month is reported, but the file is still written, with balanced set to false.
  if (total != 0.0) {
    outcome.balanced = false;
    acc.messages().Error(
        "There was an error in exporting.\nPlease do a voucher report to reveal the offending voucher number.\n"
        "Correct the voucher balance and redo the export.");
  }

  TransferFile file;
  file.header.created = DaysNow();
  file.header.user_id = acc.login.user_id;
  file.header.office_name = office->name;
  file.header.organisation = acc.profile().code;
  file.header.office_position = OfficePosition(acc);
  file.header.month = month;
  file.header.year = acc.state.year;
  file.records = std::move(*records);
  const std::string label = office->name + kMovementText;
  file.texts = {label};
  // Fills in the header's offsets, counts, check sums and debit sum from the records and texts.
  auto bytes = EncodeTransferFile(file);
  if (!bytes) return Error{bytes.error()};
  if (!WriteFileReplacing(outcome.path, *bytes)) return Error{"Cannot create transfer file " + outcome.path};
  outcome.records = static_cast<int>(file.records.size());

  // The debug file is written after the transfer file, so a failure here returns an error although
  // the transfer file already exists.
  if (!debug_folder.empty()) {
    std::vector<std::string> lines;
    for (const auto& r : file.records) lines.push_back(DebugLine(acc, label, r));
    std::string path;
    if (auto written = WriteDebugFile(debug_folder, "EXPORT.CSV", lines, &path); !written)
      return Error{written.error()};
    acc.messages().Information("Export test mode. Debugging text file " + path + " written");
  }
  return outcome;
}

Result<std::vector<std::string>> DescribeMovementFile(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return Error{"Cannot open transfer file " + path};
  // Reads only the header, enough for the description.
  auto h = DecodeTransferHeader(*bytes);
  // The decoder returns the reason alone; kCorrupted is put in front of it here.
  if (!h) return Error{kCorrupted + h.error()};
  return std::vector<std::string>{
      "IMPORTANT - Please read carefully!\n",
      "Account movements voucher from the " + h->office_name + " office.\n",
      fmt::format("Accounting period: {}, {}\n", accounting::PeriodName(h->month), h->year),
      "File prepared by " + h->user_id + " at " + CreationText(h->created) + "\n",
      fmt::format("This voucher contains {} transactions.", h->record_count),
  };
}

std::string ImportSuccessText() {
  return "Successfully imported account movements.\n\nNow you may PRINT a copy of the imported data,\n"
         "to use as a voucher in YOUR voucher binder.";
}

Result<void> MayImportMovements(const accounting::Accounting& acc) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{"Importing movements needs the right to add and edit accounts."};
  const auto* office = OwnOffice(acc);
  if (!office || !office->AllowsImport()) return Error{"This office does not import movements from other offices."};
  return {};
}

Result<ImportOutcome> ImportMovements(accounting::Accounting& acc, const std::string& path,
                                      const ImportOptions& options) {
  if (auto may = MayImportMovements(acc); !may) return Error{may.error()};
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return Error{"Cannot open transfer file " + path};
  acc.progress().Start("Extracting import information...", 0);
  acc.progress().Step(0, "Checking integrity... ");
  auto decoded = DecodeTransferFile(*bytes);
  acc.progress().Finish();
  if (!decoded) return Error{kCorrupted + decoded.error()};
  const auto& file = *decoded;
  const auto& h = file.header;
  // A file that decodes correctly but holds no records is refused.
  if (file.records.empty()) return Error{"The file holds no movements: there is nothing to import."};
  if (auto office = CheckSendingOffice(acc, h.office_position); !office) return Error{office.error()};

  double debit = 0.0, credit = 0.0;
  // Each record adds its amount to the debit or credit total, depending on its debit bit.
  for (const auto& r : file.records) (r.options & kOptionDebit ? debit : credit) += r.amount;
  const int decimals = NativeDecimals(acc);
  // The rounded difference must be zero: debits of 100.10 against credits of 100.10 pass.
  if (money::RoundTo(debit - credit, decimals) != 0.0)
    return Error{fmt::format("The movements of this file do not balance: debits {:.{}f}, credits {:.{}f}.", debit,
                             decimals, credit, decimals)};
  // With options.month not 0, the month in the header must match it.
  if (options.month != 0 && h.month != options.month)
    return Error{fmt::format("The file holds the movements of {}, not of {}.", accounting::PeriodName(h.month),
                             accounting::PeriodName(options.month))};
  if (!text::EqualsNoCase(h.organisation, acc.profile().code))
    return Error{"The file comes from organisation " + h.organisation + ", not from " + acc.profile().code + "."};
  if (h.year != acc.state.year)
    return Error{fmt::format("The file holds movements of {}; this accounting's year is {}.", h.year, acc.state.year)};
  // Only months after locked_until can receive the movements.
  if (h.month <= acc.state.locked_until)
    return Error{fmt::format("{} is locked here; movements are only imported into open months.",
                             accounting::PeriodName(h.month))};

  // Checked before the fingerprint, so an import that cannot go through gives this reason first.
  if (auto exist = CheckRecordsExist(acc, file.records); !exist) return Error{exist.error()};

  // Remembered with the voucher, in its transaction, so a second import of
  // the same bytes is recognised.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // FNV-1a over every byte of the file, so any changed byte gives another key.
  for (auto b : *bytes) hash = (hash ^ b) * 0x100000001b3ULL;
  // The key includes the prefix, so the same file is tracked separately in each accounting.
  const std::string origin_key = fmt::format("movement-file/{}/{:016x}", acc.prefix(), hash);
  // An earlier import blocks only while its voucher is still booked as imported; options.force
  // skips this check.
  if (const auto before = acc.database().GetMeta(origin_key);
      before && !options.force && StillBookedAsImported(acc, *before))
    return Error{"This file was imported before, as voucher #" + *before + "; it is not booked twice."};

  // Written before posting, so the CSV exists even when posting fails.
  if (!options.debug_folder.empty()) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < file.records.size(); ++k)
      lines.push_back(DebugLine(acc, fmt::format(" Transaction #{:>3}", k + 1), file.records[k]));
    std::string debug_path;
    if (auto written = WriteDebugFile(options.debug_folder, "IMPORT.CSV", lines, &debug_path); !written)
      return Error{written.error()};
    acc.messages().Information("Import test mode. Debugging text file " + debug_path + " written");
  }

  const int month = h.month;
  vouchers::VoucherDraft draft;
  draft.period = month;
  // The voucher is dated the last day of the file's month in the file's year.
  draft.date = accounting::MakeDayMonth(money::DaysInPeriod(h.year, month), month);
  draft.origin_key = origin_key;
  draft.debit_total = money::RoundTo(debit, decimals);
  vouchers::PostingSession session;
  // Starts as an error and is replaced by the result of PostVoucher inside the block.
  Result<vouchers::PostResult> posted = Error{""};
  {
    // Text registration and the voucher share one transaction; a failed post returns before
    // Commit.
    db::Transaction tx(acc.database());
    std::vector<std::int64_t> text_numbers;
    // One number per text, in file order, so a record's text_index selects its text's number.
    for (const auto& t : file.texts) text_numbers.push_back(acc.text_register().TextNumberFor(t));
    for (const auto& r : file.records) {
      vouchers::DraftLine line;
      line.acc_no = r.acc_no;
      for (int i = 0; i < 4; ++i)
        if (r.dims[i] != kNoDimension) line.dims[i] = r.dims[i];
      line.text_no = text_numbers[r.text_index];
      // A text number of 0 marks the line as having no text.
      line.text_empty = line.text_no == 0;
      line.sum = r.amount;
      // Every line gets kImportedBit, which StillBookedAsImported looks for on a later import.
      line.options = r.options | vouchers::kImportedBit;
      draft.lines.push_back(line);
    }
    // The draft is posted in insert mode with its origin key and its rounded debit total.
    posted = vouchers::PostVoucher(acc, session, draft, accounting::TableMode::tmInsert);
    if (!posted) return Error{"Errors encountered during movement import.\n" + posted.error()};
    tx.Commit();
  }
  ImportOutcome outcome;
  outcome.voucher_no = posted->voucher_no;
  outcome.lines = static_cast<int>(file.records.size());
  outcome.office_name = h.office_name;
  outcome.month = month;
  return outcome;
}

}  // namespace qv::transfer
