// The setup window's services for scripts: import-masters,
// clean-export-groups and options; and migrate, which moves the alias
// database to another engine, and server, which runs the managed server of
// the "TCP-IP" mode.
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "base/settings.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "session.h"
#include "setup/grouping_import.h"
#include "setup/managed_server.h"
#include "setup/master_import.h"
#include "setup/preferences.h"
#include "setup/rights.h"
#include "setup/server_mode.h"
#include "transfer/engine_migration.h"

namespace qv::cli {
namespace {

using exit_code::kDone;
using exit_code::kRefused;
using exit_code::kUsage;

// A comma-separated list of the import target names, used in the error for an unknown table.
std::string TargetNames() {
  std::string names;
  for (auto t : setup::AllImportTargets()) names += (names.empty() ? "" : ", ") + setup::ImportTargetName(t);
  return names;
}

// `import-masters grouping FILE`: the grouping of existing accounts.
int ImportGroupingFile(Session& session, const std::string& file, const setup::ImportOptions& options) {
  // Erasing is refused for the grouping; only the plain table imports accept --erase.
  if (options.erase != setup::ImportErase::kNo) return Fail("--erase does not apply to the grouping", kUsage);
  std::error_code ec;
  // Checked before the accounting is opened. The error_code overload keeps filesystem failures
  // from throwing, and a directory or missing path both give "no such file".
  if (!std::filesystem::is_regular_file(file, ec)) return Fail(fmt::format("{}: no such file", file), kUsage);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto imported = setup::ImportGrouping(**opened, file, options.skip_bad);
  if (!imported) return Fail(imported.error(), kRefused);
  // Every line error is printed as file:line: message before the outcome is decided.
  for (const auto& e : imported->errors) std::cerr << fmt::format("{}:{}: {}\n", file, e.line, e.message);
  // Without --skip-bad, any bad line refuses the whole run.
  if (imported->bad > 0 && !options.skip_bad)
    return Fail(fmt::format("Nothing was imported: {} line(s) cannot be stored (--skip-bad imports the others).",
                            imported->bad),
                kRefused);
  std::cout << fmt::format("grouping: {} account(s) changed, {} unchanged, {} without a key, {} bad\n",
                           imported->imported, imported->existing, imported->without_key, imported->bad);
  return kDone;
}

// Flags may appear anywhere among the arguments. --yes answers the session's questions with 'y',
// which is what lets the --erase question be confirmed. Apart from the flags, exactly TABLE and
// FILE must remain.
int ImportMasters(Session& session, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  setup::ImportOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--erase") options.erase = setup::ImportErase::kAsk;
    else if (args[i] == "--skip-bad") options.skip_bad = true;
    else if (args[i] == "--yes") session.messages().SetAnswer('y');
    else if (args[i].starts_with("--")) return UsageError(args[0]);
    else positional.push_back(args[i]);
  }
  if (positional.size() != 2) return UsageError(args[0]);
  // "grouping" is matched, ignoring case, before the import target names, so it takes priority
  // over them.
  if (text::EqualsNoCase(positional[0], "grouping")) return ImportGroupingFile(session, positional[1], options);
  const auto target = setup::ImportTargetFromName(positional[0]);
  if (!target) return Fail(fmt::format("{} is not a table to import into ({})", positional[0], TargetNames()), kUsage);

  std::error_code ec;
  if (!std::filesystem::is_regular_file(positional[1], ec))
    return Fail(fmt::format("{}: no such file", positional[1]), kUsage);

  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  // Targets that are not in use in the opened accounting are rejected as usage errors.
  if (!setup::ImportTargetInUse(acc, *target))
    return Fail(fmt::format("{} is not in use in this accounting", positional[0]), kUsage);
  auto imported = setup::ImportMasters(acc, *target, positional[1], options);
  if (!imported) return Fail(imported.error(), kRefused);
  const auto& report = *imported;
  for (const auto& e : report.errors) std::cerr << fmt::format("{}:{}: {}\n", positional[1], e.line, e.message);
  if (report.read_as_windows1252) std::cerr << "The file is not UTF-8; it was read as Windows-1252.\n";
  if (report.bad > 0 && !options.skip_bad)
    return Fail(
        fmt::format("Nothing was imported: {} line(s) cannot be stored (--skip-bad imports the others).", report.bad),
        kRefused);
  std::cout << fmt::format("{}: {} imported, {} skipped as existing, {} without a key, {} bad{}\n",
                           setup::ImportComponent(*target), report.imported, report.existing, report.without_key,
                           report.bad, report.erased ? "; the table was emptied first" : "");
  // The question was asked but the table was kept. This is only a notice on standard error; the
  // exit status stays done.
  if (options.erase == setup::ImportErase::kAsk && !report.erased)
    std::cerr << "The table was not emptied (the question was not answered Yes).\n";
  return kDone;
}

int CleanExportGroups(Session& session, const std::vector<std::string>& args) {
  // Takes no arguments besides the command name.
  if (args.size() != 1) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto cleaned = setup::CleanUpExportGroups(**opened);
  if (!cleaned) return Fail(cleaned.error(), kRefused);
  std::cout << fmt::format("{} deleted, {} remaining\n", cleaned->deleted, cleaned->remaining);
  return kDone;
}

// Prints one line per preference: the name padded to 17, the value padded to 10 ("-" when empty),
// and the caption. When the value is a number indexing a non-empty choice, that choice is added;
// for example, value "2" with choices {"", "off", "on"} adds " on".
void PrintPreferences(accounting::Accounting& acc) {
  const auto fields = setup::PreferenceFields(acc);
  for (const auto& v : setup::ReadPreferences(acc, fields)) {
    std::string meaning = v.field->caption;
    const auto n = text::ParseInt(v.text);
    if (n && *n >= 0 && static_cast<size_t>(*n) < v.field->choices.size() && !v.field->choices[*n].empty())
      meaning += " " + v.field->choices[*n];
    std::cout << fmt::format("{:<17} {:<10} {}{}\n", v.field->name, v.text.empty() ? "-" : v.text, meaning,
                             v.field->read_only ? " (read only)" : "");
  }
}

// Accepts both "--set NAME=VALUE" and "--set=NAME=VALUE". "--set" as the last argument, or any
// other word, is a usage error.
int Options(Session& session, const std::vector<std::string>& args) {
  std::vector<std::pair<std::string, std::string>> changes;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string assignment;
    if (args[i] == "--set" && i + 1 < args.size()) assignment = args[++i];
    else if (args[i].starts_with("--set=")) assignment = args[i].substr(6);
    else return UsageError(args[0]);
    // The text is split at the first '=', so the value may contain further '=' signs. The name is
    // trimmed but the value is kept as typed, and an empty name (eq == 0) is refused.
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return Fail("--set needs NAME=VALUE, not " + assignment, kUsage);
    changes.emplace_back(text::Trim(assignment.substr(0, eq)), assignment.substr(eq + 1));
  }
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  auto& acc = **opened;
  // Administrator rights are demanded only when something changes; showing the preferences needs
  // none. The list printed afterwards reflects the changes.
  if (!changes.empty()) {
    if (auto allowed = setup::RequireAdministrator(acc, "change the preferences"); !allowed)
      return Fail(allowed.error(), kRefused);
    auto set = setup::SetPreferences(acc, changes);
    if (!set) return Fail(set.error(), kUsage);
  }
  PrintPreferences(acc);
  return kDone;
}

int Migrate(Session& session, const std::vector<std::string>& args) {
  // Needs exactly one of --to-server NAME or --to-data DIR.
  if (args.size() != 3 || (args[1] != "--to-server" && args[1] != "--to-data")) return UsageError(args[0]);
  auto source = session.Connect();
  if (!source) return Fail(source.error(), kUsage);
  // The target is made when missing, as `create` makes the source.
  const bool to_data = args[1] == "--to-data";
  // The location goes to the data-folder argument for --to-data and to the server argument
  // otherwise. The collation comes from the settings, empty when unset.
  auto target = ConnectAlias(to_data ? args[2] : "", to_data ? "" : args[2],
                             session.settings().Get(setting::kCollation, ""), true);
  if (!target) return Fail(target.error(), kUsage);
  ConsoleProgress progress;
  auto migrated = transfer::MigrateDatabase(**source, **target, progress);
  if (!migrated) return Fail(migrated.error(), kRefused);
  // Every table and the key/value store are reported before the comparison decides the exit
  // status, so a mismatch still prints the full list.
  for (const auto& t : migrated->tables)
    std::cout << fmt::format("{}: {} records, {}\n", t.name, t.records, t.identical ? "identical" : "DIFFERENT");
  std::cout << fmt::format("{} key/value entries, {}\n", migrated->meta_keys,
                           migrated->meta_identical ? "identical" : "DIFFERENT");
  std::string prefixes;
  // Each copied accounting prefix is appended after a space.
  for (const auto& p : migrated->accountings) prefixes += " " + p;
  std::cout << fmt::format("Copied {} accounting(s) to {}:{}\n", migrated->accountings.size(), (*target)->Location(),
                           prefixes);
  if (!migrated->Identical()) return Fail("The copies differ; see the tables marked DIFFERENT.", kRefused);
  return kDone;
}

// The password of the login role, asked once: from the terminal without
// echo, else the first line of standard input.
std::optional<std::string> ReadRolePassword(const std::string& role) {
  // The terminal is tried first. Otherwise one line of standard input is read, a trailing carriage
  // return from CRLF input is removed, and end of input gives nullopt.
  if (auto typed = ReadPasswordFromTerminal("Password of the login role " + role + ": ")) return typed;
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Server(Session& session, const std::vector<std::string>& args) {
  // A verb is required: status, start or stop.
  if (args.size() < 2) return UsageError(args[0]);
  const std::string& verb = args[1];
  // The desktop's server of the same data folder: the settings' port,
  // addresses and role, else those of the last start, unless told otherwise.
  auto configured = setup::ConfiguredServer(session.settings(), session.options().data_folder.empty()
                                                                    ? DefaultDataFolder(session.settings())
                                                                    : session.options().data_folder);
  // An error from ConfiguredServer is a usage failure.
  if (!configured) return Fail(configured.error(), kUsage);
  setup::ManagedServer server = *configured;
  bool force = false;
  // Options are checked per verb: --port, --listen and --role only with start, --force only with
  // stop, and none with status. Anything else is a usage error.
  for (size_t i = 2; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (verb == "start" && args[i] == "--port" && has_value) {
      const auto port = text::ParseInt(args[++i]);
      // The port must be a number from 1 to 65535.
      if (!port || *port < 1 || *port > 65535) return Fail("--port needs a number from 1 to 65535", kUsage);
      server.port = static_cast<int>(*port);
    } else if (verb == "start" && args[i] == "--listen" && has_value) {
      server.listen = args[++i];
    } else if (verb == "start" && args[i] == "--role" && has_value) {
      server.role = args[++i];
    } else if (verb == "stop" && args[i] == "--force") {
      force = true;
    } else {
      return UsageError(args[0]);
    }
  }
  if (verb == "status") {
    auto status = setup::ManagedServerStatus(server);
    if (!status) return Fail(status.error(), exit_code::kEngine);
    std::cout << "The server in " << server.ClusterFolder() << " is " << status->Text() << "\n";
    return kDone;
  }
  if (verb == "start") {
    std::optional<std::string> password;
    auto status = setup::ManagedServerStatus(server);
    // A password is asked only when the status says the server was not created yet. If the status
    // cannot be read, the start proceeds without one.
    if (status && status->state == setup::ServerState::kNotCreated) password = ReadRolePassword(server.role);
    auto started = setup::StartManagedServer(server, password);
    if (!started) return Fail(started.error(), exit_code::kEngine);
    std::cout << *started;
    // The client address is printed only when ServedAddress returns one.
    if (const auto address = setup::ServedAddress(server); !address.empty())
      std::cout << "Clients connect as " << server.role << "@" << address << "\n";
    return kDone;
  }
  if (verb == "stop") {
    // The status is read before stopping because its client count decides the exit status of a
    // failed stop.
    auto status = setup::ManagedServerStatus(server);
    if (!status) return Fail(status.error(), exit_code::kEngine);
    auto stopped = setup::StopManagedServer(server, force);
    // Other clients are a refusal; anything else is the server's failure.
    if (!stopped) return Fail(stopped.error(), status->clients > 0 && !force ? kRefused : exit_code::kEngine);
    std::cout << *stopped;
    return kDone;
  }
  // Any verb other than status, start or stop ends here.
  return UsageError(args[0]);
}

// Each CommandRegistrar constant registers a command with its usage line and description during
// static initialization.
const CommandRegistrar kImportMasters("import-masters",
                                      {ImportMasters, "import-masters TABLE FILE [--erase] [--yes] [--skip-bad]",
                                       "import accounts, debcred, dim1..dim3, export-groups or corporate, or the grouping "
                                       "of existing accounts, from a tab (or .csv: semicolon) separated file"});
const CommandRegistrar kCleanExportGroups("clean-export-groups",
                                          {CleanExportGroups, "clean-export-groups",
                                           "delete export groups that repeat the number of the one before them"});
const CommandRegistrar kOptions("options", {Options, "options [--set NAME=VALUE]...",
                                            "show the accounting's preferences, or change them (administrators)"});
const CommandRegistrar kServer(
    "server", {Server, "server start [--port N] [--listen ADDR] [--role NAME] | stop [--force] | status",
               "run the PostgreSQL server of the data folder that serves the accountings to other workstations"});
const CommandRegistrar kMigrate("migrate",
                                {Migrate, "migrate --to-server NAME@HOST[:PORT] | --to-data DIR",
                                 "copy every accounting of the alias database to another engine and compare"});

}  // namespace
}  // namespace qv::cli
