/*
 * Imports the grouping category and code of existing accounts from a delimited text file in two
 * passes. The first pass reads each line after the heading. It looks the account number up in
 * tblAccount through the idxNo index and collects the line's checked texts per account, counting
 * empty and bad lines in the report. When a line is bad and `skip_bad` is false, the report comes
 * back before anything is written. Otherwise the second pass updates, inside one transaction, each
 * collected account whose stored texts differ, and the shared accounts table is refreshed
 * afterwards.
 */
#include "setup/grouping_import.h"

#include <map>

#include <fmt/format.h>

#include "base/text.h"
#include "db/database.h"
#include "setup/import_file.h"
#include "setup/rights.h"

namespace qv::setup {
namespace {

// One accepted line: its line number in the file and the two trimmed texts to store.
struct Grouping {
  long long line = 0;
  std::string category, code;
};

}  // namespace

Result<ImportReport> ImportGrouping(accounting::Accounting& acc, const std::string& path, bool skip_bad) {
  if (auto allowed = RequireAdministrator(acc, "import the grouping of accounts"); !allowed)
    return Error{allowed.error()};
  auto read = ReadImportText(path);
  if (!read) return Error{read.error()};
  ImportReport report;
  report.read_as_windows1252 = read->read_as_windows1252;

  auto& accounts = acc.table("tblAccount");
  // A cursor of its own on the accounts table, so seeking and editing do not move `accounts`,
  // which is only refreshed at the end.
  db::Table cursor(acc.database(), accounts.name(), accounts.def());
  cursor.SetIndex("idxNo");
  cursor.Open();
  const auto width = [&](const char* field) { return accounts.def().Field(field)->size; };
  const char separator = ImportSeparator(path);
  std::map<long long, Grouping> wanted;
  for (size_t i = 1; i < read->lines.size(); ++i) {
    const long long line = static_cast<long long>(i + 1);
    const auto columns = ImportColumns(read->lines[i], separator);
    ++report.lines;
    if (columns.empty() || columns[0].empty()) {
      ++report.without_key;
      continue;
    }
    const auto bad = [&](std::string message) {
      ++report.bad;
      report.errors.push_back({line, std::move(message)});
    };
    const auto no = text::ParseInt(columns[0]);
    if (!no || *no <= 0 || !cursor.FindKey({db::Value(std::int64_t{*no})})) {
      bad(fmt::format("column 1: \"{}\" is no account of this accounting", columns[0]));
      continue;
    }
    Grouping g{line, columns.size() > 1 ? columns[1] : "", columns.size() > 2 ? columns[2] : ""};
    if (g.category.empty() || g.code.empty()) {
      bad("columns 2 and 3 must hold the grouping category and code");
      continue;
    }
    if (auto problem = text::PlainTextProblem(g.category + g.code); !problem.empty()) {
      bad(problem);
      continue;
    }
    if (text::Length(g.category) > static_cast<size_t>(width("GroupingCategory")) ||
        text::Length(g.code) > static_cast<size_t>(width("GroupingCode"))) {
      bad(fmt::format("the category takes at most {} characters and the code {}", width("GroupingCategory"),
                      width("GroupingCode")));
      continue;
    }
    // A later line for the same account replaces an earlier one, and the map hands the accounts to
    // the update pass in ascending number order.
    wanted[*no] = std::move(g);
  }
  // The errors come back with nothing written.
  if (report.bad > 0 && !skip_bad) return report;

  db::Transaction tx(acc.database());
  for (const auto& [no, g] : wanted) {
    // An account no longer found is skipped without being counted.
    if (!cursor.FindKey({db::Value(std::int64_t{no})})) continue;
    // Stored texts are trimmed before comparing, as the imported columns were trimmed too, so only
    // a real difference is written and stamped.
    if (text::Trim(cursor.AsString("GroupingCategory")) == g.category &&
        text::Trim(cursor.AsString("GroupingCode")) == g.code) {
      ++report.existing;
      continue;
    }
    cursor.Edit();
    cursor.Set("GroupingCategory", g.category);
    cursor.Set("GroupingCode", g.code);
    acc.services().StampRecord(cursor, acc.login.user_no, false);
    cursor.Post();
    ++report.imported;
  }
  tx.Commit();
  if (accounts.active()) accounts.Refresh();
  if (report.imported > 0) acc.messages().Information(fmt::format("The grouping of {} account(s) was imported.",
                                                                  report.imported));
  return report;
}

}  // namespace qv::setup
