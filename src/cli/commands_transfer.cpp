// Transfers between offices and backups, for scripts: backup, restore,
// plan-export, plan-import, movements-export, movements-describe and
// movements-import. Questions (overwrite, restore, import) are answered by
// --yes, here or before the command; without it and without a terminal the
// answer is No.
#include <iostream>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "base/settings.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "session.h"
#include "transfer/archives.h"
#include "transfer/movement_file.h"
#include "transfer/movements.h"

namespace qv::cli {
namespace {

using exit_code::kRefused;
using exit_code::kUsage;

// What a command was given after its name.
struct Arguments {
  // Every argument that is not an option or an option's value, in order; each command here accepts
  // exactly one.
  std::vector<std::string> positional;
  std::string office;
  // 0 means --month was not given and -1 means it was given but was not a number from 1 to 13, so
  // a command's `month <= 0` test rejects both.
  int month = 0;
  std::string debug;
  bool force = false;
  // Cleared by any unknown "--" argument, and by a value-taking option left without its value; the
  // caller then reports a usage error.
  bool ok = true;
};

// Starts at index 1 because args[0] is the command name. Options may come in any order, and a
// repeated option keeps its last value. "--office" as the final argument has no value, so it falls
// through to the "--" branch and makes the parse fail. "--yes" changes the session's answer at
// once, even when the parse later fails.
Arguments Parse(Session& session, const std::vector<std::string>& args) {
  Arguments a;
  for (size_t i = 1; i < args.size(); ++i) {
    const auto& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--yes") {
      session.messages().SetAnswer('y');
    } else if (arg == "--force") {
      a.force = true;
    } else if (arg == "--office" && has_value) {
      // Upper-cased here, so "--office ab" and "--office AB" give the same code.
      a.office = text::Upper(args[++i]);
    } else if (arg == "--debug" && has_value) {
      a.debug = args[++i];
    } else if (arg == "--month" && has_value) {
      const auto n = text::ParseInt(args[++i]);
      // Example: "--month 13" gives 13, while "--month 0", "--month 14" and "--month x" all give
      // -1.
      a.month = n && *n >= 1 && *n <= 13 ? static_cast<int>(*n) : -1;
    } else if (arg.rfind("--", 0) == 0) {
      a.ok = false;
    } else {
      a.positional.push_back(arg);
    }
  }
  return a;
}

// Built afresh on each call: the archive password comes from the session's settings and the
// running program from the build's version; the last member is always true here.
transfer::ArchiveOptions Options(Session& session) {
  return {ArchivePassword(session.settings()), transfer::RunningProgram(QV_VERSION), true};
}

// A damaged or missing file is an input error; anything else the core refused.
int Refusal(const std::string& message) {
  // Matched by substring, so any error message containing one of these fragments is reported with
  // the usage status; the first match returns.
  for (const char* input : {transfer::kCorrupted, "Cannot open transfer file", "No valid backup file",
                            "No valid transfer file", "Zip ", "Restore operation from ZIP", "Number of files in archive", " not found in ZIP"})
    if (message.find(input) != std::string::npos) return Fail(message, kUsage);
  return Fail(message, kRefused);
}

// One line per checked table, e.g. "TABLE: 12 records, identical after restoring".
void PrintChecks(const transfer::WriteOutcome& outcome) {
  for (const auto& c : outcome.checks)
    std::cout << fmt::format("{}: {} records, {}\n", c.table, c.records,
                             c.identical ? "identical after restoring" : "DIFFERENT after restoring");
}

// Backup and plan export share parsing, opening and outcome handling; only the core call differs,
// chosen by transfer_plan. A call that succeeds but wrote nothing is reported as refused, not as
// done.
int WriteArchive(Session& session, const std::vector<std::string>& args, bool transfer_plan) {
  const auto a = Parse(session, args);
  if (!a.ok || a.positional.size() != 1) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  auto written = transfer_plan ? transfer::ExportPlan(acc, a.positional[0], Options(session))
                               : transfer::Backup(acc, a.positional[0], Options(session));
  if (!written) return Refusal(written.error());
  if (!written->written) return Fail("Nothing was written.", kRefused);
  PrintChecks(*written);
  std::cout << "Written and verified: " << written->path << "\n";
  return 0;
}

int BackupCommand(Session& session, const std::vector<std::string>& args) { return WriteArchive(session, args, false); }
int PlanExport(Session& session, const std::vector<std::string>& args) { return WriteArchive(session, args, true); }

// The core returns a flag inside its result: an error goes through Refusal, and false means
// nothing was restored, which is reported as refused.
int RestoreCommand(Session& session, const std::vector<std::string>& args) {
  const auto a = Parse(session, args);
  if (!a.ok || a.positional.size() != 1) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto restored = transfer::Restore(**opened, a.positional[0], Options(session));
  if (!restored) return Refusal(restored.error());
  if (!*restored) return Fail("Nothing was restored.", kRefused);
  std::cout << "Restored " << (*opened)->prefix() << " from " << a.positional[0] << "\n";
  return 0;
}

int PlanImport(Session& session, const std::vector<std::string>& args) {
  const auto a = Parse(session, args);
  // plan-import needs --office as well as exactly one DIR.
  if (!a.ok || a.positional.size() != 1 || a.office.empty()) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  // The office is checked against the profile before the archive is touched, so an unknown code is
  // a usage error and no file is read.
  if (!(*opened)->profile().FindOffice(a.office)) return Fail("The organisation has no office " + a.office, kUsage);
  auto imported = transfer::ImportPlan(**opened, a.positional[0], a.office, Options(session));
  if (!imported) return Refusal(imported.error());
  if (!imported->imported) return Fail("Nothing was imported.", kRefused);
  for (const auto& t : imported->tables) std::cout << fmt::format("{}: {} records\n", t.table, t.records);
  return 0;
}

int MovementsExport(Session& session, const std::vector<std::string>& args) {
  const auto a = Parse(session, args);
  // `month <= 0` rejects both a missing and an invalid --month; the --debug folder is passed on as
  // given, empty when absent.
  if (!a.ok || a.positional.size() != 1 || a.month <= 0) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto exported = transfer::ExportMovements(**opened, a.positional[0], a.month, a.debug);
  if (!exported) return Refusal(exported.error());
  std::cout << fmt::format("Successfully exported account movements.\n{} movements written to {}\n", exported->records,
                           exported->path);
  return 0;
}

// Only reads the file: no accounting is opened and nobody logs in, so it works without a
// connection.
int MovementsDescribe(Session& session, const std::vector<std::string>& args) {
  const auto a = Parse(session, args);
  if (!a.ok || a.positional.size() != 1) return UsageError(args[0]);
  auto described = transfer::DescribeMovementFile(a.positional[0]);
  if (!described) return Refusal(described.error());
  // The description's lines are written back to back, with one newline after the last.
  for (const auto& line : *described) std::cout << line;
  std::cout << "\n";
  return 0;
}

// The order matters. The core's permission check comes before the office lookup. The file name
// comes from the accounting's prefix, the office code and the month. The file is described and
// confirmed before anything is booked.
int MovementsImport(Session& session, const std::vector<std::string>& args) {
  const auto a = Parse(session, args);
  if (!a.ok || a.positional.size() != 1 || a.office.empty() || a.month <= 0) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  if (auto may = transfer::MayImportMovements(acc); !may) return Refusal(may.error());
  const auto* office = acc.profile().FindOffice(a.office);
  if (!office) return Fail("The organisation has no office " + a.office, kUsage);
  // The movement file is expected directly inside the DIR argument, under the name
  // MovementFileName derives for that office and month.
  const std::string file =
      a.positional[0] + "/" + transfer::MovementFileName(transfer::OfficePrefix(acc.prefix(), office->code), a.month);
  session.messages().Information("Preparing import from " + office->name + " filename " + file);
  auto described = transfer::DescribeMovementFile(file);
  if (!described) return Refusal(described.error());
  std::string description;
  for (const auto& line : *described) description += line;
  // The description shown to the user is the same text movements-describe prints; a No returns
  // refused before ImportMovements runs.
  if (!session.messages().Confirm(description + "\nOK to import this?")) return Fail("Nothing was imported.", kRefused);
  auto imported = transfer::ImportMovements(acc, file, {.force = a.force, .debug_folder = a.debug, .month = a.month});
  if (!imported) return Refusal(imported.error());
  std::cout << transfer::ImportSuccessText() << "\n"
            << fmt::format("Imported balances from {} for {}.  Voucher #{} ({} lines)\n", imported->office_name,
                           text::Upper(accounting::PeriodName(imported->month)), imported->voucher_no, imported->lines);
  return 0;
}

const CommandRegistrar kBackup("backup", {BackupCommand, "backup DIR [--yes]",
                                          "back up the accounting into DIR as PREFIX!.ZIP, verified by restoring it"});
const CommandRegistrar kRestore("restore", {RestoreCommand, "restore DIR [--yes]",
                                            "replace the accounting by the backup PREFIX!.ZIP in DIR"});
const CommandRegistrar kPlanExport("plan-export", {PlanExport, "plan-export DIR [--yes]",
                                                   "write the account tables for other offices as PREFIX%.ZIP"});
const CommandRegistrar kPlanImport("plan-import", {PlanImport, "plan-import DIR --office CODE [--yes]",
                                                   "replace the account tables by those another office sent"});
const CommandRegistrar kMovementsExport("movements-export",
                                        {MovementsExport, "movements-export --month N DIR [--debug DIR]",
                                         "write a locked month's account movements for the main office"});
const CommandRegistrar kMovementsDescribe("movements-describe", {MovementsDescribe, "movements-describe FILE",
                                                                 "describe a movement transfer file"});
const CommandRegistrar kMovementsImport("movements-import",
                                        {MovementsImport,
                                         "movements-import --office CODE --month N DIR [--yes] [--force] [--debug DIR]",
                                         "book another office's movement file as one voucher"});

}  // namespace
}  // namespace qv::cli
