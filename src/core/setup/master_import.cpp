/*
 * Imports master records from a delimited text file into one table of the open accounting, in two
 * passes. LineChecker first turns every line after the heading into a CheckedLine holding a key
 * and a ready record, or a problem, and ImportMasters collects these before touching the database.
 * Only when no line is bad, or skip_bad is set, does it open one transaction, optionally empty the
 * table, load the stored keys into ExistingKeys and append the new records in chunks. kTargets
 * ties each ImportTarget to its component, CLI name, caption and dimension level for the small
 * lookup functions. CleanUpExportGroups deletes neighbouring export groups that share a number.
 */
#include "setup/master_import.h"

#include <fmt/format.h>

#include <set>

#include "accounting/codes.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "db/database.h"
#include "setup/import_file.h"
#include "setup/rights.h"

namespace qv::setup {
namespace {

constexpr long long kProgressEvery = 10;
// Records reach AppendRecords in batches of at most this many: 450 new records go as 200, 200 and
// 50.
constexpr size_t kWriteChunk = 200;
// The key of a line that is skipped. A column 0 that parses to exactly -1 is also taken as this,
// so such a line is skipped rather than stored.
constexpr long long kNoKey = -1;

struct TargetTable {
  ImportTarget target;
  const char* component;
  const char* name;
  const char* caption;  // "" for the dimensions, named by their level
  int level;            // dimension level of the dimension tables, else -1
};

// The row order is the order AllImportTargets returns; the dimension rows carry levels 3 to 5,
// which ImportTargetInUse compares with the accounting's dimension level count.
constexpr TargetTable kTargets[] = {
    {ImportTarget::kAccounts, "tblAccount", "accounts", " Import &Accounts Table", -1},
    {ImportTarget::kDebCred, "tblDebCrd", "debcred", " Import &Debtors/Creditors Table", -1},
    {ImportTarget::kDim1, "tblDim1", "dim1", "", 3},
    {ImportTarget::kDim2, "tblDim2", "dim2", "", 4},
    {ImportTarget::kDim3, "tblDim3", "dim3", "", 5},
    {ImportTarget::kExportGroups, "tblExpGrp", "export-groups", "Import &Export group table", -1},
    {ImportTarget::kCorporate, "tblCorporate", "corporate", "Import &Corporate accounts plan ", -1},
};

// A target missing from kTargets throws instead of returning a default row.
const TargetTable& TableOf(ImportTarget target) {
  for (const auto& s : kTargets)
    if (s.target == target) return s;
  throw std::logic_error("unknown import target");
}

// A code packs losslessly only when made of visible single-byte characters.
bool PackableCode(std::string_view code) {
  // "AB-1" packs; "AB 1" fails on the space (32), and any non-ASCII letter fails because its UTF-8
  // bytes are above 126.
  for (unsigned char c : code)
    if (c <= 32 || c >= 127) return false;
  return true;
}

// One line of the file as it will be written: its key and its fields, or
// the reason it cannot be stored.
struct CheckedLine {
  long long line = 0;
  long long key = kNoKey;
  std::string code;  // the key text on a code table
  db::Record record;
  std::string problem;
};

// Judges one line at a time against the target table's definition; whether keys are codes or
// numbers is decided once, from the codes' alpha level of the component.
class LineChecker {
 public:
  LineChecker(accounting::Accounting& acc, const TargetTable& table, const db::TableDef& def)
      : acc_(acc), table_(table), def_(def), code_table_(acc.codes().IsAlphaLevel(table.component)) {}

  bool code_table() const { return code_table_; }

  // The key is checked first: a key problem or a line without key returns at once with an empty
  // record, so the other columns of such lines are never looked at.
  CheckedLine Check(long long line, const std::vector<std::string>& columns, long long previous_key) {
    CheckedLine out;
    out.line = line;
    out.record = db::Record(&def_);
    // Missing trailing columns read as empty, so a line holding only a key is still checked.
    const auto column = [&](size_t i) { return i < columns.size() ? columns[i] : std::string(); };
    if (auto problem = KeyOf(column(0), out)) {
      out.problem = *problem;
      return out;
    }
    if (out.key == kNoKey) return out;

    // A line opens a section when the line before it had no key. ImportMasters starts previous_key
    // at 0, so the first data line does not, and a line with key 0 never does.
    const bool heading = out.key != 0 && previous_key == kNoKey;
    SetKeyFields(out);
    SetText(out, "Name", column(1), 2);
    SetText(out, "NativeName", column(1), 2);
    SetText(out, "ForeignName", column(2), 3);
    SetText(out, "OriginalName", column(2), 3);
    // The heading is required by the table but empty on all but the first
    // line of a section, so it is kept as an empty text rather than none.
    SetText(out, "NativeHeader", heading ? column(1) : "", 2, true);
    SetText(out, "ForeignHeader", heading ? column(2) : "", 3);
    if (def_.Field("ExportCodeInt")) SetExportNumber(out, column(3));
    // A required field that is still null gives a problem naming column 1 for No and column 2 for
    // any other field; an earlier problem is kept instead.
    for (const auto& f : def_.fields)
      if (f.required && db::IsNull(out.record.Get(f.name)) && out.problem.empty())
        out.problem = fmt::format("{} is required and column {} is empty", f.name, f.name == "No" ? 1 : 2);
    // Only good lines are stamped, all with the same now_.
    if (out.problem.empty() && def_.Field("DateAdded")) {
      out.record.Set("DateAdded", now_);
      out.record.Set("AddedUser", std::int64_t{acc_.login.user_no});
    }
    return out;
  }

 private:
  // The key of column 0: the packed code on a code table, else the number;
  // kNoKey for a line that is not imported. A problem for a key that the
  // table cannot hold as it is.
  std::optional<std::string> KeyOf(const std::string& text, CheckedLine& out) {
    // An empty column 0 is a line without key, not a problem.
    if (text.empty()) return std::nullopt;
    if (code_table_) {
      if (text::Length(text) > accounting::kMaxCodeMaskWidth)
        return fmt::format("the code \"{}\" is longer than {} characters", text, accounting::kMaxCodeMaskWidth);
      if (!PackableCode(text))
        return fmt::format("the code \"{}\" may hold only letters, digits and signs of the ASCII set", text);
      // The code is upper-cased before packing, so "ab1" and "AB1" give the same key.
      out.code = text::Upper(text);
      out.key = accounting::PackCode(out.code);
      return DimensionProblem(out.key);
    }
    std::optional<long long> number = text::ParseInt(text);
    // Debtors/creditors may be written as they are shown: *1234 for -1234.
    const bool shown_form = table_.target == ImportTarget::kDebCred && text.starts_with('*') && text.size() > 1 &&
                            text[1] != '-' && text[1] != '+';
    if (!number && shown_form)
      if (const auto shown = text::ParseInt(text.substr(1))) number = -*shown;
    // A number too large even for 64 bits is a number all the same, not a
    // line without a key.
    if (!number && IsWholeNumber(shown_form ? text.substr(1) : text))
      return fmt::format("the number {} is outside the range of a record number", text);
    if (!number || *number == kNoKey) return std::nullopt;
    // Keys must fit 32 bits even though CheckedLine stores them in 64.
    if (*number < INT32_MIN || *number > INT32_MAX)
      return fmt::format("the number {} is outside the range of a record number", *number);
    out.key = *number;
    if (table_.target == ImportTarget::kAccounts && out.key <= 0)
      return fmt::format("the account number {} is not above 0", out.key);
    if (table_.target == ImportTarget::kDebCred && out.key >= 0)
      return fmt::format("the debtor/creditor number {} is not stored negative (write -{} or *{})", out.key, out.key,
                         out.key);
    if (auto problem = MaskProblem(out.key)) return problem;
    return DimensionProblem(out.key);
  }

  static bool IsWholeNumber(std::string_view text) {
    const std::size_t from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.size() > from && text.find_first_not_of("0123456789", from) == std::string_view::npos;
  }

  // The account and debtor/creditor windows take numbers of the width their
  // mask gives: an account has as many digits as the mask, a debtor/creditor
  // (shown with its asterisk in the mask's width) at most one fewer.
  std::optional<std::string> MaskProblem(long long key) const {
    if (table_.target != ImportTarget::kAccounts && table_.target != ImportTarget::kDebCred) return std::nullopt;
    const bool accounts = table_.target == ImportTarget::kAccounts;
    const std::string& mask = acc_.profile().NumberMask(accounts ? 0 : 1);
    if (mask.empty()) return std::nullopt;
    // The sign does not count as a digit.
    const std::size_t digits = std::to_string(key < 0 ? -key : key).size();
    if (accounts && digits != mask.size())
      return fmt::format("the account number {} does not have {} digits", key, mask.size());
    if (!accounts && digits > mask.size() - 1)
      return fmt::format("the debtor/creditor number {} has more than {} digits", key, mask.size() - 1);
    return std::nullopt;
  }

  // Only the dimension tables (level 0 or above) are checked; CheckDimNumber's error text becomes
  // the line's problem.
  std::optional<std::string> DimensionProblem(long long key) const {
    if (table_.level < 0) return std::nullopt;
    if (auto fits = accounting::CheckDimNumber(acc_, table_.level, key); !fits) return fits.error();
    return std::nullopt;
  }

  // No is always set. Code, where the table has it, gets the upper-cased code on a code table or
  // the decimal text of the number; if that is too long, the line gets a problem and Code stays
  // unset.
  void SetKeyFields(CheckedLine& out) {
    out.record.Set("No", std::int64_t{out.key});
    if (!def_.Field("Code")) return;
    const std::string code = code_table_ ? out.code : std::to_string(out.key);
    if (auto fits = accounting::CheckFieldText("Code", code, def_.Field("Code")->size); !fits) {
      Note(out,
           fmt::format("the number {} does not fit the {}-character code field", out.key, def_.Field("Code")->size));
      return;
    }
    out.record.Set("Code", code);
  }

  // A text column into `field` where the table has it: empty stays none
  // unless `keep_empty`.
  void SetText(CheckedLine& out, const char* field, const std::string& value, int column, bool keep_empty = false) {
    const auto* f = def_.Field(field);
    if (!f) return;
    if (value.empty()) {
      if (keep_empty) out.record.Set(field, std::string());
      return;
    }
    if (auto fits = accounting::CheckFieldText(field, value, f->size); !fits) {
      Note(out, fmt::format("column {}: {}", column, fits.error()));
      return;
    }
    out.record.Set(field, value);
  }

  // An empty column 4 leaves ExportCodeInt null; anything else must be a whole number from 0 to
  // UINT32_MAX.
  void SetExportNumber(CheckedLine& out, const std::string& value) {
    if (value.empty()) return;
    const auto number = text::ParseInt(value);
    if (!number) {
      Note(out, fmt::format("column 4: \"{}\" is not a whole number", value));
      return;
    }
    if (*number < 0 || *number > UINT32_MAX) {
      Note(out, fmt::format("column 4: {} is outside 0 to {}", *number, UINT32_MAX));
      return;
    }
    out.record.Set("ExportCodeInt", std::int64_t{*number});
  }

  // The first problem found wins, so a line is reported with only one message.
  static void Note(CheckedLine& out, std::string problem) {
    if (out.problem.empty()) out.problem = std::move(problem);
  }

  accounting::Accounting& acc_;
  const TargetTable& table_;
  const db::TableDef& def_;
  const bool code_table_;
  // Taken once, when the checker is built, so every record of one import has the same DateAdded.
  const db::DateTime now_ = db::Now();
};

// The keys the table holds: numbers, or upper-cased codes for the export
// groups, whose index "idxNo" orders by code.
struct ExistingKeys {
  bool by_code = false;
  std::set<long long> numbers;
  std::set<std::string> codes;

  bool Contains(const CheckedLine& l) const { return by_code ? codes.contains(l.code) : numbers.contains(l.key); }
  void Add(const CheckedLine& l) {
    if (by_code) codes.insert(l.code);
    else numbers.insert(l.key);
  }
};

// Stored codes are trimmed and upper-cased so that they compare with CheckedLine::code, which
// KeyOf upper-cases.
ExistingKeys ReadExistingKeys(db::Table& cursor, bool by_code) {
  ExistingKeys keys;
  keys.by_code = by_code;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    if (by_code) keys.codes.insert(text::Upper(text::Trim(cursor.AsString("Code"))));
    else keys.numbers.insert(cursor.AsInt("No"));
  }
  return keys;
}

void EmptyTable(db::Table& cursor) {
  // The loop never calls Next; it deletes at the cursor until Eof.
  for (cursor.First(); !cursor.Eof();) cursor.Delete();
}

}  // namespace

const std::vector<ImportTarget>& AllImportTargets() {
  // Built on the first call from kTargets, in its row order.
  static const std::vector<ImportTarget> all = [] {
    std::vector<ImportTarget> v;
    for (const auto& s : kTargets) v.push_back(s.target);
    return v;
  }();
  return all;
}

std::string ImportComponent(ImportTarget target) { return TableOf(target).component; }
std::string ImportTargetName(ImportTarget target) { return TableOf(target).name; }

std::optional<ImportTarget> ImportTargetFromName(std::string_view name) {
  for (const auto& s : kTargets)
    if (text::EqualsNoCase(name, s.name) || text::EqualsNoCase(name, s.component)) return s.target;
  return std::nullopt;
}

bool ImportTargetInUse(const accounting::Accounting& acc, ImportTarget target) {
  const int level = TableOf(target).level;
  // Non-dimension targets are always in use; with a count of 4, dim1 (level 3) is in use but dim2
  // (4) and dim3 (5) are not.
  return level < 0 || level < acc.dim_level_count();
}

std::string ImportButtonCaption(accounting::Accounting& acc, ImportTarget target) {
  const auto& table = TableOf(target);
  if (table.level < 0) return table.caption;
  return "Import " + acc.codes().LevelCaption(acc.state.prog_lang, table.level, false) + " Table";
}

std::string ImportedText(long long count) { return fmt::format("Successfully imported {} records.", count); }

Result<ImportReport> ImportMasters(accounting::Accounting& acc, ImportTarget target, const std::string& path,
                                   const ImportOptions& options, const ImportProgressFn& progress) {
  // Every refusal comes before the file is read or a cursor is opened, so a refused import touches
  // nothing.
  if (auto allowed = RequireAdministrator(acc, "import master data"); !allowed) return Error{allowed.error()};
  const auto& table = TableOf(target);
  if (!ImportTargetInUse(acc, target))
    return Error{fmt::format("The {} table is not in use in this accounting.", table.component)};
  auto& database = acc.database();
  if (!database.TableExists(acc.prefix() + catalogue::ByComponent(table.component)->letter))
    return Error{fmt::format("The {} table of {} does not exist.", table.component, acc.prefix())};
  auto read = ReadImportText(path);
  if (!read) return Error{read.error()};

  auto cursor = acc.codes().Cursor(table.component, "idxNo");
  LineChecker checker(acc, table, cursor->def());
  const char separator = ImportSeparator(path);

  ImportReport report;
  report.read_as_windows1252 = read->read_as_windows1252;
  std::vector<CheckedLine> lines;
  long long previous_key = 0;
  for (size_t i = 1; i < read->lines.size(); ++i) {
    auto checked = checker.Check(static_cast<long long>(i + 1), ImportColumns(read->lines[i], separator), previous_key);
    // Updated for bad lines too, so a bad line can still open the next section.
    previous_key = checked.key;
    ++report.lines;
    if (!checked.problem.empty()) {
      ++report.bad;
      report.errors.push_back({checked.line, checked.problem});
    } else if (checked.key == kNoKey) {
      ++report.without_key;
    } else {
      lines.push_back(std::move(checked));
    }
  }
  // Nothing is written and the erase question is never asked; `imported` stays 0.
  if (report.bad > 0 && !options.skip_bad) return report;

  report.erased = options.erase == ImportErase::kYes ||
                  (options.erase == ImportErase::kAsk && acc.messages().Confirm(kEraseQuestion));
  // The erase, the key reading, the appends and the recalculation mark all run inside tx; leaving
  // by a throw from progress or the engine skips Commit.
  db::Transaction tx(database);
  if (report.erased) EmptyTable(*cursor);
  // Keys are read after any erase, so on an emptied table only repeats within the file count as
  // existing.
  auto existing = ReadExistingKeys(*cursor, target == ImportTarget::kExportGroups);
  std::vector<db::Record> pending;
  const auto flush = [&] {
    if (pending.empty()) return;
    cursor->AppendRecords(pending);
    report.imported += static_cast<long long>(pending.size());
    pending.clear();
  };
  const long long total = static_cast<long long>(read->lines.size());
  for (auto& l : lines) {
    // For a key repeated in the file, the first line is written and later ones are counted as
    // existing.
    if (existing.Contains(l)) {
      ++report.existing;
      continue;
    }
    existing.Add(l);
    pending.push_back(std::move(l.record));
    if (pending.size() >= kWriteChunk) flush();
    // `total` counts every line, heading included, while only written lines report progress.
    if (progress && l.line % kProgressEvery == 0) progress(l.line, total, fmt::format("Processing item #{}", l.line));
  }
  // Writes the last batch, which is smaller than kWriteChunk.
  flush();
  // Recalculation is flagged only when at least one record was written.
  if (report.imported > 0) acc.recalc_mark().MarkNeedRecalc();
  tx.Commit();

  // An open module table is refreshed so that it shows the new records.
  auto& module_table = acc.table(table.component);
  if (module_table.active()) module_table.Refresh();
  if (report.imported > 0) acc.messages().Information(ImportedText(report.imported));
  return report;
}

std::string ExportGroupCleanupText(const ExportGroupCleanup& result) {
  return fmt::format(
      "Export group table purged!\n\n{} excess Export Groups deleted.\n{} unique Export Groups remaining.",
      result.deleted, result.remaining);
}

Result<ExportGroupCleanup> CleanUpExportGroups(accounting::Accounting& acc) {
  if (auto allowed = RequireAdministrator(acc, "clean up the export groups"); !allowed) return Error{allowed.error()};
  auto cursor = acc.codes().Cursor("tblExpGrp", "idxNo");
  ExportGroupCleanup result;
  db::Transaction tx(acc.database());
  const long long before = cursor->RecordCount();
  long long previous = -1;
  // The cursor moves on only when it keeps a record; after a delete it is read again in place.
  // Numbers 5, 5, 5, 7 give two deletions.
  for (cursor->First(); !cursor->Eof();) {
    const long long no = cursor->AsInt("No");
    if (no == previous) {
      cursor->Delete();
      ++result.deleted;
    } else {
      cursor->Next();
    }
    previous = no;
  }
  tx.Commit();
  // Counted from the record count taken before any deletion.
  result.remaining = before - result.deleted;
  auto& module_table = acc.table("tblExpGrp");
  if (module_table.active()) module_table.Refresh();
  acc.messages().Information(ExportGroupCleanupText(result));
  return result;
}

}  // namespace qv::setup
