// quorvant-cli: every core operation of Quorvant Accounts, scriptable, with
// the same login and rights as the desktop program.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "accounting/amount_format.h"
#include "accounting/opening.h"
#include "base/input_file.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "cli_io.h"
#include "command_registry.h"
#include "demo/demo_data.h"
#include "exchange/data_exchange.h"
#include "exchange/record_json.h"
#include "fmt/format.h"
#include "integrity_check.h"
#include "nlohmann/json.hpp"
#include "profiles/profile_store.h"
#include "session.h"

namespace qv::cli {
namespace {

using json = nlohmann::ordered_json;

// Printed before the list of registered commands, which follows the "Commands:" line.
constexpr const char* kUsageText = R"(usage: quorvant-cli [options] COMMAND [ARGS]
       quorvant-cli COMMAND --help     the usage of one command

Options:
  --data DIR             folder of the embedded database
  --server NAME@HOST[:PORT]
                         the alias database on a PostgreSQL server
  --client               the server of the UseServerName setting
  --settings FILE        settings file (default ~/.config/Quorvant/Accounts.conf)
  --prefix XYZ0104       the accounting by its prefix, or
  --org CODE --office CODE --year YYYY
                         (default: the remembered choice)
  --user ID              user to log in as (default ADMIN); the password comes from
                         --password TEXT, --password-file FILE, $QUORVANT_PASSWORD
                         or the terminal
  --yes | --no           answer every question
  --help | -h            this text
  --version              the program's version

Commands:
)";

using exit_code::kDone;
using exit_code::kRefused;
using exit_code::kUsage;

// Builds the JSON that both info and demo print. The office code is characters 3 and 4 of the
// prefix, so "XYZ0104" gives office "01"; the office name is empty when the profile has no such
// office.
json InfoJson(accounting::Accounting& acc) {
  const auto& p = acc.profile();
  const std::string office_code = acc.prefix().substr(3, 2);
  const auto* office = p.FindOffice(office_code);
  json info;
  info["prefix"] = acc.prefix();
  info["organisation"] = {{"code", p.code}, {"name", p.name}};
  info["office"] = {{"code", office_code}, {"name", office ? office->name : ""}};
  info["year"] = acc.state.year;
  info["database"] = acc.database().Location();
  info["user"] = {{"id", acc.login.user_id},
                  {"number", acc.login.user_no},
                  {"rights_level", acc.login.rights_level},
                  {"rights", accounting::RightsLevelText(acc.login.rights_level)}};
  info["dimension_levels"] = p.dim_level_count;
  json tables = json::array();
  // Only active tables are counted; any other table reports 0 records.
  for (auto* t : acc.taking_part()) {
    const auto* entry = catalogue::ByTableName(t->name());
    tables.push_back({{"name", t->name()},
                      {"component", entry->component},
                      {"description", entry->description},
                      {"records", t->active() ? t->RecordCount() : 0}});
  }
  info["tables"] = tables;
  // The first record of tblSave is converted to JSON text and parsed back, so it nests as an
  // object; an empty table gives null.
  auto& save = acc.table("tblSave");
  save.First();
  info["saved_state"] = save.IsEmpty() ? json(nullptr) : json::parse(accounting::RecordToJson(save.record()));
  return info;
}

// Serves four commands by checking args[0]; WithArgs has already made sure that args[1] exists for
// the one-argument verbs. Codes are upper-cased for show and delete, but import takes its file
// path as given. Any verb other than the first three deletes a profile.
int ProfileCommand(Session& session, const std::vector<std::string>& args) {
  const std::string& verb = args[0];
  auto db = session.Connect();
  if (!db) return Fail(db.error(), kUsage);
  if (verb == "profiles") {
    for (const auto& p : accounting::ListProfiles(**db))
      std::cout << p.code << "  " << (p.error.empty() ? p.name : "(unreadable: " + p.error + ")") << "\n";
    return kDone;
  }
  if (verb == "profile-show") {
    auto profile = accounting::LoadProfile(**db, text::Upper(args[1]));
    if (!profile) return Fail(profile.error(), kUsage);
    std::cout << accounting::WriteProfile(*profile);
    return kDone;
  }
  if (verb == "profile-import") {
    auto profile = accounting::ImportProfileFile(**db, args[1]);
    if (!profile) return Fail(profile.error(), kUsage);
    std::cout << "Stored the profile of " << profile->code << " " << profile->name << "\n";
    return kDone;
  }
  auto done = accounting::DeleteProfile(**db, text::Upper(args[1]));
  return done ? kDone : Fail(done.error(), kUsage);
}

// Prepare connects and picks the organisation, office and year without logging in, so the tables
// can be checked before the accounting is opened. In check mode the missing tables are listed and
// the status is refused if any are missing. In create mode the missing tables are created and then
// the accounting is opened with login.
int CheckOrCreate(Session& session, bool create) {
  auto prepared = session.Prepare();
  if (!prepared) return Fail(prepared.error(), kUsage);
  auto& acc = *prepared->acc;
  // The prefix is built from the prepared office and year, not from the accounting object.
  const auto check = accounting::CheckAccountingTables(acc, acc.profile().Prefix(prepared->office, prepared->year));
  if (!check.checked) return Fail("no proper organisation, office and year selected", kUsage);
  if (!create) {
    for (const auto& name : check.missing) std::cout << name << "\n";
    std::cout << check.missing.size() << " of " << check.in_use.size() << " tables missing\n";
    return check.missing.empty() ? kDone : kRefused;
  }
  if (!check.missing.empty()) {
    accounting::CreateMissingTables(acc, check.missing);
    std::cout << "Created " << check.missing.size() << " table(s) of " << acc.prefix() << "\n";
  }
  // Opening makes a fresh module: `acc` is gone after this.
  auto opened = session.Open();
  if (!opened) return Fail(opened.error(), kUsage);
  std::cout << "The accounting " << (*opened)->prefix() << " is open with all " << check.in_use.size() << " tables\n";
  return kDone;
}

// `demo --with-data`: fills the demo accounting when it is still empty.
int WriteDemoData(accounting::Accounting& acc) {
  // Any other organisation is refused with the usage status.
  if (!demo::IsDemoOrganisation(acc.profile()))
    return Fail("--with-data fills only the demo organisation, not " + acc.profile().code, kUsage);
  // An accounting that already holds data is not an error: the status stays done, so the caller
  // still prints the info.
  if (!demo::IsEmptyAccounting(acc)) {
    std::cerr << "The demo accounting " << acc.prefix() << " already holds data; nothing was written.\n";
    return kDone;
  }
  auto written = demo::WriteDemoData(acc);
  if (!written) return Fail(written.error(), kRefused);
  const auto& w = *written;
  // Statistics go to standard error so that standard output holds only the info JSON.
  std::cerr << fmt::format(
      "Demo data written in {:.1f} s: {} accounts, {} debtors/creditors, {} dimension records, {} exchange rates, "
      "{} favourite texts, {} vouchers with {} lines, {} budgets with {} items; locked until {}\n",
      w.seconds, w.accounts, w.debcreds, w.dim_records, w.rates, w.favourites, w.vouchers, w.lines, w.budgets,
      w.budget_items, accounting::PeriodName(w.locked_until));
  return kDone;
}

int Check(Session& session, const std::vector<std::string>& args) {
  // Only the exact form "check --integrity" gets here with two arguments, because WithArgs(0) lets
  // through no other extra argument.
  if (args.size() == 2 && args[1] == "--integrity") return CheckIntegrity(session);
  return CheckOrCreate(session, false);
}

int Create(Session& session, const std::vector<std::string>&) { return CheckOrCreate(session, true); }

// For demo, Open logs in as the first administrator with the password from the settings. Two
// arguments reach here only as "demo --with-data"; "info" with an extra argument is stopped by
// WithArgs.
int DemoOrInfo(Session& session, const std::vector<std::string>& args) {
  auto acc = session.Open(args[0] == "demo");
  if (!acc) return Fail(acc.error(), kUsage);
  if (args.size() == 2) {
    // A nonzero status stops before the info is printed; zero, including the already-filled case,
    // goes on to print it.
    if (const int status = WriteDemoData(**acc); status != 0) return status;
  }
  std::cout << InfoJson(**acc).dump(2) << "\n";
  return kDone;
}

int Dump(Session& session, const std::vector<std::string>& args) {
  auto acc = session.Open();
  if (!acc) return Fail(acc.error(), kUsage);
  // The table is resolved and the user's right to dump it checked before any output, so a refused
  // dump writes nothing to standard output.
  auto table = accounting::ResolveTable(**acc, args[1]);
  if (!table) return Fail(table.error(), kUsage);
  if (auto allowed = accounting::MayDump(**acc, **table); !allowed) return Fail(allowed.error(), kRefused);
  auto count = accounting::DumpTable(**acc, args[1], std::cout);
  return count ? kDone : Fail(count.error(), kUsage);
}

int Load(Session& session, const std::vector<std::string>& args) {
  auto acc = session.Open();
  if (!acc) return Fail(acc.error(), kUsage);
  // Rights are checked before the input file is inspected, so a user without the right gets
  // refused even when the file is also bad.
  if (auto allowed = accounting::MayLoad(**acc); !allowed) return Fail(allowed.error(), kRefused);
  if (const auto problem = InputFileProblem(args[2]); !problem.empty()) return Fail("cannot read " + problem, kUsage);
  std::ifstream in(args[2]);
  if (!in) return Fail("cannot read " + args[2], kUsage);
  auto count = accounting::LoadTable(**acc, args[1], in);
  if (!count) return Fail(count.error(), kUsage);
  std::cout << "Loaded " << *count << " record(s) into " << args[1] << "\n";
  return kDone;
}

// The commands of this file take a fixed number of arguments (besides
// `check --integrity` and `demo --with-data`); anything else is a usage error
// before any work.
CommandFn WithArgs(size_t count, CommandFn run) {
  // Captures the count and the function by value. Example: dump uses WithArgs(1), so "dump tblX"
  // (two args) runs and "dump" alone is a usage error; "load" needs exactly three args.
  return [count, run](Session& session, const std::vector<std::string>& args) {
    // The exception covers only these exact two-element forms; "check --integrity x" fails the
    // count.
    const bool flag = args.size() == 2 && ((args[0] == "check" && args[1] == "--integrity") ||
                                           (args[0] == "demo" && args[1] == "--with-data"));
    if (args.size() != count + 1 && !flag) return UsageError(args[0]);
    return run(session, args);
  };
}

const CommandRegistrar kDemo("demo",
                             {WithArgs(0, DemoOrInfo), "demo [--with-data]",
                              "store the demo organisation when no profile is stored, create its "
                              "accounting when missing, log in as the first administrator and print its "
                              "info; with --with-data, fill an empty demo accounting with a year of demo data"});
const CommandRegistrar kCreate("create", {WithArgs(0, Create), "create",
                                          "create the missing tables, open and seed the accounting (on a server, "
                                          "create the alias database first when it is missing)"});
const CommandRegistrar kInfo("info", {WithArgs(0, DemoOrInfo), "info", "the open accounting as JSON"});
const CommandRegistrar kCheck("check", {WithArgs(0, Check), "check [--integrity]",
                                        "list the tables of the accounting that do not exist; with --integrity, "
                                        "check the database and the ledger, status 1 on any finding"});
const CommandRegistrar kDump("dump", {WithArgs(1, Dump), "dump TABLE", "every record of a table as JSON lines"});
const CommandRegistrar kLoad("load", {WithArgs(2, Load), "load TABLE FILE",
                                      "insert JSON lines into a table (administrators only)"});
const CommandRegistrar kProfiles("profiles",
                                 {WithArgs(0, ProfileCommand), "profiles", "list the stored organisation profiles"});
const CommandRegistrar kProfileImport("profile-import", {WithArgs(1, ProfileCommand), "profile-import FILE",
                                                         "check and store a profile file"});
const CommandRegistrar kProfileShow("profile-show", {WithArgs(1, ProfileCommand), "profile-show CODE",
                                                     "print a stored profile in its file format"});
const CommandRegistrar kProfileDelete("profile-delete",
                                      {WithArgs(1, ProfileCommand), "profile-delete CODE", "remove a stored profile"});

// Scans from index 1, so "--help" or "-h" anywhere after the command name shows the usage and the
// command does not run.
bool AsksForHelp(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "-h") return true;
  return false;
}

int Run(Session& session) {
  const auto& options = session.options();
  const auto& args = options.args;
  if (args.empty() || args[0] == "help") {
    // `help COMMAND` is the same as `COMMAND --help`.
    if (args.size() == 2) return PrintCommandUsage(args[1]);
    if (args.size() > 2) return UsageError("help");
    std::cout << kUsageText;
    // A long usage gets its own line, the help text goes below it.
    for (const auto& [name, command] : Commands()) {
      // 22 is the width of the usage column; a longer usage gets its own line, and the help text
      // goes on the next line with an empty column.
      const bool long_usage = command.usage.size() > 22;
      if (long_usage) std::cout << "  " << command.usage << "\n";
      std::cout << fmt::format("  {:<22} {}\n", long_usage ? "" : command.usage, command.help);
    }
    // A bare call with no command prints the help but exits with usage status unless --help was
    // given; "help" itself exits done.
    return args.empty() && !options.help ? kUsage : kDone;
  }
  auto it = Commands().find(args[0]);
  if (it == Commands().end()) return Fail("unknown command " + args[0] + " (see quorvant-cli help)", kUsage);
  // The command is looked up first, so an unknown name with --help still fails as unknown.
  if (options.help || AsksForHelp(args)) return PrintCommandUsage(args[0]);
  return it->second.run(session, args);
}

}  // namespace
}  // namespace qv::cli

// Options are parsed and --version answered before a Session exists, so neither needs the settings
// or a database. Everything else runs inside the try block, so each failure ends as a message and
// an exit status.
int main(int argc, char** argv) {
  auto options = qv::cli::ParseOptions(argc, argv);
  if (!options) return qv::cli::Fail(options.error(), qv::cli::exit_code::kUsage);
  if (options->version) {
    std::cout << "quorvant-cli (Quorvant Accounts) " QV_VERSION "\n";
    return qv::cli::exit_code::kDone;
  }
  try {
    // The demo creates its accounting without asking.
    const std::string command = options->args.empty() ? "" : options->args[0];
    // 0 means neither --yes nor --no was given, so an explicit --no still holds for demo.
    if (command == "demo" && options->answer == 0) options->answer = 'y';
    // Read when connecting to a server: only these two commands may create a missing alias
    // database.
    options->create_alias = command == "demo" || command == "create";
    qv::cli::Session session(*options);
    return qv::cli::Run(session);
  } catch (const qv::ProgramEnd& e) {
    return qv::cli::Fail(e.what(), qv::cli::exit_code::kUsage);
  } catch (const qv::EngineError& e) {
    // What was committed before the failure stays; the message says why the rest was not.
    return qv::cli::Fail(fmt::format("engine error {}: {}", e.code(), e.what()), qv::cli::exit_code::kEngine);
  } catch (const std::exception& e) {
    // A fault of the program itself: reported, never an abort.
    return qv::cli::Fail(fmt::format("internal error: {}", e.what()), qv::cli::exit_code::kEngine);
  }
}
