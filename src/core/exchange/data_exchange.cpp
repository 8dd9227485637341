/*
 * Resolves a table named by letter or component, checks the caller's rights, then either writes
 * each stored record as one JSON line or reads JSON lines into new records. LoadTable works in two
 * phases: every non-blank line is converted and passed through CheckLoadedRecord into an in-memory
 * vector, and only when all lines pass are the records appended inside one database transaction. A
 * non-empty load marks the accounting as needing recalculation. DumpTable reads through a fresh
 * cursor on the resolved table's name and definition instead of the resolved cursor itself.
 */
#include "exchange/data_exchange.h"

#include <vector>

#include "accounting/line_rules.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "exchange/record_json.h"
#include "fmt/format.h"
#include "money/rounding.h"
#include "users/users.h"

namespace qv::accounting {
namespace {

// Amount fields of the registers: bounded like typed amounts, at native decimals.
const char* const kAmountFields[] = {"OpenBalance", "ForOpenBalance", "Bud1",   "Bud2",      "Bud3",
                                     "Bud4",        "LastTransSum",   "Result", "ForResult", "ExchangedSum"};

// The checks a record passes before it is stored, above what the field types
// enforce: the record's key present, required fields filled, amounts within
// 15 digits, transaction lines and dimension numbers by the shared rules.
Result<void> CheckLoadedRecord(Accounting& acc, const db::Table& table, const db::Record& record) {
  const auto& def = table.def();
  // Only the first field of the idxNo index is treated as the key; a table without that index
  // skips this check.
  if (const auto* key = def.Index("idxNo"); key && !key->fields.empty() && record.IsNull(key->fields.front()))
    return Error{fmt::format("field {}: missing (the record's key)", key->fields.front())};
  for (const auto& field : def.fields)
    if (field.required && record.IsNull(field.name)) return Error{fmt::format("field {}: missing", field.name)};
  const int decimals = acc.profile().CurrencyDecimals(0);
  // A listed amount field is checked only when this table defines it and the record holds a value
  // for it.
  for (const char* name : kAmountFields)
    if (def.FieldIndex(name) >= 0 && !record.IsNull(name) &&
        !money::AmountFits(std::get<double>(record.Get(name)), decimals))
      return Error{fmt::format("field {}: {}", name, money::AmountBoundText(decimals))};
  // The extra checks are chosen by the table's catalogue component, not by its stored name.
  const std::string component = catalogue::ByTableName(table.name())->component;
  if (component == "tblTrans") {
    if (auto fits = CheckStoredLine(acc, record); !fits) return fits;
    // A transaction line must also pass the shared line rules and lie in a period the lock in
    // force leaves open; a non-empty problem text is the refusal.
    const auto problem =
        LockedPeriodProblem(static_cast<int>(std::get<std::int64_t>(record.Get("Period"))), LockedUntilInForce(acc));
    if (!problem.empty()) return Error{problem};
    return Ok();
  }
  const char* const dim_components[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
  int level = 0;
  // Maps tblDept to level 2 and tblDim1..tblDim3 to levels 3..5; e.g. tblDim2 is index 2, so level
  // 4. Any other table keeps level 0 and skips the dimension check.
  for (int i = 0; i < 4; ++i)
    if (component == dim_components[i]) level = i + 2;
  if (level >= 2 && !record.IsNull("No")) {
    if (auto fits = CheckDimNumber(acc, level, std::get<std::int64_t>(record.Get("No"))); !fits)
      return Error{"field No: " + fits.error()};
  }
  return Ok();
}

}  // namespace

Result<db::Table*> ResolveTable(Accounting& acc, const std::string& name) {
  const catalogue::TableSpec* entry = nullptr;
  // A one-character name is tried as a table letter first, upper-cased so "a" finds "A"; if no
  // letter matches, the loop still tries it as a component name.
  if (name.size() == 1) entry = catalogue::ByLetter(text::Upper(name)[0]);
  for (const auto& s : catalogue::Tables())
    if (!entry && text::EqualsNoCase(s.component, name)) entry = &s;
  if (!entry) return Error{"unknown table " + name + " (give a table letter or a name such as tblAccount)"};
  db::Table& table = acc.table(entry->component);
  // A table the accounting does not use with its number of dimension levels is refused before the
  // open check.
  if (!acc.TakesPart(table))
    return Error{
        fmt::format("the table {} is not used with {} dimension levels", entry->component, acc.dim_level_count())};
  if (!table.active()) return Error{"the table " + table.name() + " is not open"};
  return &table;
}

Result<void> MayDump(const Accounting& acc, const db::Table& table) {
  // A table with a Password field needs administration rights; any other needs at least browse
  // rights, which any login has.
  const int needed = table.def().FieldIndex("Password") >= 0 ? kAdministration : kBrowseOnly;
  if (acc.login.rights_level < needed)
    return Error{needed == kAdministration ? "only an administrator may dump the users table"
                                           : "you must be logged in to dump a table"};
  return Ok();
}

Result<void> MayLoad(const Accounting& acc) {
  if (acc.login.rights_level < kAdministration) return Error{"only an administrator may load records"};
  return Ok();
}

Result<long long> DumpTable(Accounting& acc, const std::string& name, std::ostream& out) {
  auto table = ResolveTable(acc, name);
  if (!table) return Error{table.error()};
  if (auto allowed = MayDump(acc, **table); !allowed) return Error{allowed.error()};
  // The separate cursor leaves the resolved cursor's position untouched while every stored record
  // is walked.
  db::Table cursor(acc.database(), (*table)->name(), (*table)->def());
  cursor.Open();
  long long count = 0;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    out << RecordToJson(cursor.record()) << '\n';
    ++count;
  }
  return count;
}

Result<long long> LoadTable(Accounting& acc, const std::string& name, std::istream& in) {
  auto resolved = ResolveTable(acc, name);
  if (!resolved) return Error{resolved.error()};
  if (auto allowed = MayLoad(acc); !allowed) return Error{allowed.error()};
  db::Table& table = **resolved;

  std::vector<db::Record> records;
  std::string line;
  // line_no counts blank lines too, so an error names the line's real position in the input.
  for (int line_no = 1; std::getline(in, line); ++line_no) {
    if (text::Trim(line).empty()) continue;
    db::Record record(&table.def());
    auto filled = RecordFromJson(line, record);
    // A conversion error and a failed content check both end the load at the first bad line,
    // before anything is written.
    if (filled) filled = CheckLoadedRecord(acc, table, record);
    if (!filled) return Error{fmt::format("line {}: {}", line_no, filled.error())};
    records.push_back(std::move(record));
  }
  // Only a read failure is an error; reaching end of input after the last line is the normal end
  // of the loop.
  if (in.bad()) return Error{"the input could not be read"};

  db::Transaction transaction(acc.database());
  for (const auto& record : records) {
    table.Append();
    // Only non-null values are copied, so fields the line did not name keep what Append gives the
    // new record.
    for (size_t i = 0; i < record.values().size(); ++i)
      if (!db::IsNull(record.At(static_cast<int>(i))))
        table.Set(table.def().fields[i].name, record.At(static_cast<int>(i)));
    acc.services().StampRecord(table, acc.login.user_no, true);
    table.Post();
  }
  // Plain passwords are hashed after all records are posted but before the commit, so the hashing
  // is part of the same transaction.
  if (table.HasField("Password")) HashPlainPasswords(table);
  transaction.Commit();
  // Loaded records may carry figures and references the balances do not show yet.
  if (!records.empty()) acc.recalc_mark().MarkNeedRecalc();
  return static_cast<long long>(records.size());
}

}  // namespace qv::accounting
