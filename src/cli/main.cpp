// quorvant-cli: every core operation of Quorvant Accounts, scriptable, with
// the same login and rights as the desktop program.
#include <fstream>
#include <iostream>

#include "accounting/opening.h"
#include "accounting/profile_store.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "fmt/chrono.h"
#include "fmt/format.h"
#include "session.h"

namespace qv::cli {
namespace {

constexpr const char* kUsage = R"(usage: quorvant-cli [options] COMMAND [ARGS]

Commands:
  demo                   store the demo organisation when no profile is stored,
                         create its accounting when missing, log in as the first
                         administrator and show the accounting
  info                   show the open accounting
  check                  list the tables of the accounting that do not exist
  create                 create the missing tables (asks unless --yes)
  profile list           list the stored organisation profiles
  profile show CODE      print a stored profile in its file format
  profile import FILE    check and store a profile file
  profile delete CODE    remove a stored profile

Options:
  --data DIR             folder of the embedded database
  --server NAME@HOST[:PORT]
                         use the alias database on a PostgreSQL server
  --client               use the server of the UseServerName setting
  --settings FILE        settings file (default ~/.config/Quorvant/Accounts.conf)
  --org CODE  --office CODE  --year YYYY
                         the accounting (default: the remembered choice)
  --user ID              user to log in as (default ADMIN); the password comes
                         from --password-file FILE, $QUORVANT_PASSWORD or the terminal
  --yes | --no           answer every question
)";

std::string YesNo(bool b) { return b ? "yes" : "no"; }

void PrintInfo(accounting::Accounting& acc) {
  const auto& p = acc.profile();
  const std::string office_code = acc.prefix().substr(3, 2);
  const auto* office = p.FindOffice(office_code);
  std::cout << "Organisation:       " << p.code << " " << p.name << "\n"
            << "Office:             " << office_code << " " << (office ? office->name : "") << "\n"
            << "Year:               " << acc.state.year << "\n"
            << "Accounting prefix:  " << acc.prefix() << "\n"
            << "Database:           " << acc.database().Location() << "\n"
            << fmt::format("Current user: \"{}\".   (Rights: {})\n", acc.login.user_id,
                           accounting::RightsLevelText(acc.login.rights_level));
  std::cout << "Dimension levels:   " << p.dim_level_count << " (";
  for (int level = 0; level < p.dim_level_count; ++level)
    std::cout << (level ? ", " : "") << p.LevelCaption(level, 0) << (p.IsAlphanumeric(level) ? " [code]" : "");
  std::cout << ")\nCurrencies:         ";
  for (size_t i = 0; i < p.currencies.size(); ++i)
    std::cout << (i ? ", " : "") << p.currencies[i].code << " " << p.currencies[i].picture;
  std::cout << "\nTables:\n";
  for (auto* t : acc.tables()) {
    if (!t->takes_part) continue;
    const auto* spec = catalogue::ByTableName(t->name());
    std::cout << fmt::format("  {:<9} {:<24} {:>9} records\n", t->name(), spec->description, t->active() ? t->RecordCount() : 0);
  }
  auto& save = acc.table("tblSave");
  save.First();
  if (!save.IsEmpty() && !save.IsNull("LastUsed"))
    std::cout << "Last used the " << fmt::format("{:%d.%m.%Y %H:%M}", std::get<db::DateTime>(save.Get("LastUsed")))
              << " by " << save.AsString("LastUser") << "\n";
  std::cout << "Total number of transactions: " << acc.table("tblTrans").RecordCount() << " - "
            << (acc.state.locked_until > 0 ? fmt::format("The accounts are locked until period {}", acc.state.locked_until)
                                           : std::string("No period is yet locked in these accounts"))
            << "\n"
            << (acc.state.backed_up ? "The current accounting has been backed up to diskettes"
                                    : "The last amendments have not been backed up to diskettes")
            << "\nNeeds recalculation: " << YesNo(accounting::NeedsRecalc(acc)) << "\n";
}

int Fail(const std::string& message) {
  std::cerr << "quorvant-cli: " << message << "\n";
  return 2;
}

int ProfileCommand(Session& session) {
  const auto& args = session.options().args;
  if (args.size() < 2) return Fail("profile needs list, show, import or delete");
  auto db = session.Connect();
  if (!db) return Fail(db.error());
  const std::string& verb = args[1];
  if (verb == "list") {
    for (const auto& p : accounting::ListProfiles(**db))
      std::cout << p.code << "  " << (p.error.empty() ? p.name : "(unreadable: " + p.error + ")") << "\n";
    return 0;
  }
  if (args.size() < 3) return Fail("profile " + verb + " needs an argument");
  if (verb == "show") {
    auto profile = accounting::LoadProfile(**db, text::Upper(args[2]));
    if (!profile) return Fail(profile.error());
    std::cout << accounting::WriteProfile(*profile);
    return 0;
  }
  if (verb == "import") {
    auto profile = accounting::ImportProfileFile(**db, args[2]);
    if (!profile) return Fail(profile.error());
    std::cout << "Stored the profile of " << profile->code << " " << profile->name << "\n";
    return 0;
  }
  if (verb == "delete") {
    auto done = accounting::DeleteProfile(**db, text::Upper(args[2]));
    if (!done) return Fail(done.error());
    return 0;
  }
  return Fail("unknown profile command " + verb);
}

int Run(Session& session) {
  const auto& args = session.options().args;
  if (args.empty() || args[0] == "help") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  if (command == "profile") return ProfileCommand(session);
  if (command == "demo" || command == "info") {
    auto acc = session.Open(command == "demo");
    if (!acc) return Fail(acc.error());
    PrintInfo(**acc);
    return 0;
  }
  if (command == "check" || command == "create") {
    auto prepared = session.Prepare();
    if (!prepared) return Fail(prepared.error());
    auto& acc = *prepared->acc;
    const auto check = accounting::CheckAccountingTables(acc, acc.profile().Prefix(prepared->office, prepared->year));
    if (!check.checked) return Fail("no proper organisation, office and year selected");
    if (command == "check") {
      for (const auto& name : check.missing) std::cout << name << "\n";
      std::cout << check.missing.size() << " of " << check.in_use.size() << " tables missing\n";
      return check.missing.empty() ? 0 : 1;
    }
    const auto* office = acc.profile().FindOffice(prepared->office);
    if (!accounting::OfferToCreateTables(acc, check, {acc.profile().name, office ? office->name : "", prepared->year}))
      return Fail("no tables were created");
    std::cout << "All " << check.in_use.size() << " tables of " << acc.prefix() << " exist\n";
    return 0;
  }
  return Fail("unknown command " + command + " (see quorvant-cli help)");
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) {
  auto options = qv::cli::ParseOptions(argc, argv);
  if (!options) return qv::cli::Fail(options.error());
  try {
    // The demo creates its accounting without asking.
    if (!options->args.empty() && options->args[0] == "demo" && options->answer == 0) options->answer = 'y';
    qv::cli::Session session(*options);
    return qv::cli::Run(session);
  } catch (const qv::ProgramEnd& e) {
    return qv::cli::Fail(e.what());
  } catch (const qv::EngineError& e) {
    return qv::cli::Fail(fmt::format("engine error {}: {}", e.code(), e.what()));
  }
}
