/*
 * Holds the command line's session: global options, settings, the remembered choice, the database
 * connection and the open accounting. ParseOptions runs first and fills Options. The session then
 * works lazily in a chain: Connect makes the connection once and keeps it in db_, Prepare uses it
 * to choose the profile, office and year and builds a fresh accounting in acc_, and Open runs the
 * login gate on that accounting. After a successful login Open stores the choice in the remembered
 * file. The destructor closes the open accounting, and any failure there is only reported.
 */
#include "session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "accounting/opening.h"
#include "base/file_modes.h"
#include "base/input_file.h"
#include "base/text.h"
#include "connection/connection.h"
#include "fmt/format.h"
#include "profiles/profile_store.h"

namespace qv::cli {
namespace {

// Only the first line is used; a trailing carriage return is dropped, so a file saved with CRLF
// line ends gives the same password. An empty file gives an empty password.
Result<std::string> ReadPasswordFile(const std::string& path) {
  if (const auto problem = InputFileProblem(path); !problem.empty())
    return Error{"cannot read the password file: " + problem};
  std::ifstream in(path);
  if (!in) return Error{"cannot read the password file " + path};
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

Result<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing i, and gives nullopt when none is left.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    // Once the first command word is seen, every later argument goes to the command unparsed,
    // including dashed ones, so "--office" after the command reaches the command's own parser.
    if (!o.args.empty()) {
      o.args.push_back(arg);
      continue;
    }
    if (arg == "--help" || arg == "-h") o.help = true;
    else if (arg == "--version") o.version = true;
    else if (arg == "--yes") o.answer = 'y';
    else if (arg == "--no") o.answer = 'n';
    else if (arg == "--client") o.client = true;
    else if (arg == "--data" || arg == "--server" || arg == "--settings" || arg == "--org" || arg == "--office" ||
             arg == "--year" || arg == "--user" || arg == "--password-file" || arg == "--password" ||
             arg == "--prefix") {
      if (!(v = value(arg.c_str()))) return Error{"option " + arg + " needs a value"};
      if (arg == "--data") o.data_folder = *v;
      else if (arg == "--server") o.server = *v;
      else if (arg == "--settings") o.settings_file = *v;
      else if (arg == "--org") o.organisation = text::Upper(*v);
      else if (arg == "--office") o.office = *v;
      else if (arg == "--user") o.user = *v;
      else if (arg == "--password-file") o.password_file = *v;
      else if (arg == "--password") o.password = *v;
      else if (arg == "--prefix") {
        // Example: "--prefix xyz0104" gives prefix "XYZ0104", organisation "XYZ" and office "01",
        // and the year is derived from the last two characters.
        if (v->size() != 7) return Error{"--prefix needs the 7-character accounting prefix, such as XYZ0104"};
        o.prefix = text::Upper(*v);
        o.organisation = o.prefix.substr(0, 3);
        o.office = o.prefix.substr(3, 2);
        o.year = accounting::YearFromPrefix(o.prefix);
        if (o.year == 0) return Error{"the last two characters of --prefix must be the year's digits"};
      } else {
        auto year = text::ParseInt(*v);
        // Example: "--year 1979" or "--year 20x4" is rejected; the range is checked after parsing.
        if (!year || *year < 1980 || *year > 2079) return Error{"--year needs a year from 1980 to 2079"};
        o.year = static_cast<int>(*year);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Error{"unknown option " + arg};
    } else {
      o.args.push_back(arg);
    }
  }
  return o;
}

// The remembered choice is kept in a file beside the settings file, whichever settings path is
// used.
std::string RememberedChoicePath(const std::string& settings_file) {
  return (std::filesystem::path(settings_file).parent_path() / kRememberedChoiceFile).string();
}

// remembered_ is built from settings_'s path, so settings_ must be initialised before it.
Session::Session(Options options)
    : options_(std::move(options)),
      settings_(options_.settings_file.empty() ? Settings::DefaultPath() : options_.settings_file),
      remembered_(RememberedChoicePath(settings_.path())),
      messages_(options_.answer) {
  for (const auto* file : {&settings_, &remembered_})
    if (auto note = MakePrivateFile(file->path())) std::cerr << "note: " << *note << "\n";
}

Session::~Session() {
  // Runs while an engine failure unwinds too: a second exception here would
  // end the program with an abort instead of the first failure's message.
  try {
    Close();
  } catch (const std::exception& e) {
    std::cerr << "quorvant-cli: the accounting's saved state was not written: " << e.what() << "\n";
  }
}

// The embedded engine is used when no server is given. On a server whose alias database is
// missing, the database is created only when create_alias allows it, then connected to once more.
// Without that permission the error suggests the create command. Connection notes are printed even
// when the connection fails.
Result<std::unique_ptr<db::Database>> ConnectAlias(const std::string& folder, const std::string& server,
                                                   const std::string& collation, bool create_alias) {
  accounting::Connected connected;
  if (server.empty()) {
    connected = accounting::ConnectEmbedded(folder, collation);
  } else {
    auto address = accounting::ParseServerName(server);
    if (!address) return Error{address.error()};
    connected = accounting::ConnectServer(*address, collation);
    if (connected.failure == accounting::ConnectFailure::AliasMissing) {
      if (!create_alias)
        return Error{connected.message + "\n`quorvant-cli --server " + server +
                     " create` makes it when your role may create databases."};
      auto created = accounting::CreateAliasDatabase(*address);
      if (!created) return Error{created.error()};
      if (!created->empty()) std::cerr << *created << "\n";
      connected = accounting::ConnectServer(*address, collation);
    }
  }
  for (const auto& note : connected.notes) std::cerr << "note: " << note << "\n";
  if (!connected.db) return Error{connected.message};
  return std::move(connected.db);
}

Result<db::Database*> Session::Connect() {
  // Cached: later calls return the same connection without reconnecting or reading the settings
  // again.
  if (db_) return db_.get();
  std::string server = options_.server;
  // --client takes the server from the settings only when --server was not given.
  if (server.empty() && options_.client) server = settings_.Get(setting::kServerName, "");
  if (options_.client && server.empty()) return Error{"no server given: use --server name@host[:port]"};
  const std::string folder = options_.data_folder.empty() ? DefaultDataFolder(settings_) : options_.data_folder;
  auto connected = ConnectAlias(folder, server, settings_.Get(setting::kCollation, ""), options_.create_alias);
  if (!connected) return Error{connected.error()};
  db_ = std::move(*connected);
  // Runs only on the first successful connect, before any profile is listed or loaded.
  accounting::EnsureDemoProfile(*db_);
  return db_.get();
}

// The code is taken from --org, then from the remembered choice, then from the first stored
// profile. A remembered code whose profile is gone is dropped quietly, but an explicit --org
// naming no stored profile is an error. Needs Connect to have set db_.
Result<accounting::OrganisationProfile> Session::ChooseProfile() {
  const auto all = accounting::ListProfiles(*db_);
  auto stored = [&](const std::string& code) {
    return std::any_of(all.begin(), all.end(), [&](const auto& p) { return p.code == code; });
  };
  std::string code = options_.organisation;
  if (code.empty()) {
    code = remembered_.Get(setting::kCliOrganisation, "");
    // The remembered organisation may have been deleted since.
    if (!stored(code)) code.clear();
  }
  if (code.empty()) {
    if (all.empty())
      return Error{"no organisation profile is stored: import one with `quorvant-cli profile-import FILE`"};
    code = all.front().code;
  }
  if (!stored(code))
    return Error{
        fmt::format("No profile is stored for the organisation \"{}\": import it with "
                    "`quorvant-cli profile-import FILE`",
                    code)};
  return accounting::LoadProfile(*db_, code);
}

// RunGate calls this with the previous login result. The counter is reset in Open, and more than
// three calls end the login. The first administrator, --password, --password-file and
// $QUORVANT_PASSWORD get only one try each, because a repeated answer would fail the same way;
// only terminal input is asked again.
std::optional<accounting::Credentials> Session::AskCredentials(accounting::LoginCode last, bool as_first_admin) {
  if (last != accounting::LoginCode::kNoUserId) messages_.Error(accounting::LoginErrorText(last));
  if (++login_attempts_ > 3) return std::nullopt;
  accounting::Credentials c;
  if (as_first_admin) {
    if (login_attempts_ > 1) return std::nullopt;
    c.user_id = std::string(accounting::kFirstAdminId);
    c.password = settings_.Get(setting::kFirstAdminPassword, setting::kDefaultFirstAdminPassword);
    return c;
  }
  c.user_id = options_.user.empty() ? std::string(accounting::kFirstAdminId) : options_.user;
  if (options_.password) {
    if (login_attempts_ > 1) return std::nullopt;
    c.password = *options_.password;
  } else if (!options_.password_file.empty()) {
    if (login_attempts_ > 1) return std::nullopt;
    auto pw = ReadPasswordFile(options_.password_file);
    if (!pw) {
      messages_.Error(pw.error());
      return std::nullopt;
    }
    c.password = *pw;
  } else if (const char* env = std::getenv("QUORVANT_PASSWORD")) {
    if (login_attempts_ > 1) return std::nullopt;
    c.password = env;
  } else if (auto typed = ReadPasswordFromTerminal("Password for " + c.user_id + ": ")) {
    c.password = *typed;
  } else {
    messages_.Error("no password: set QUORVANT_PASSWORD, use --password-file or run on a terminal");
    return std::nullopt;
  }
  return c;
}

// An explicit --office or --year the profile lacks is an error. A remembered value the profile
// lacks falls back without a word: the office to the profile's first office, and the year to the
// current year when the profile has it, else its last year. An empty list gives an empty office or
// year 0.
Result<Session::Prepared> Session::Prepare() {
  auto connected = Connect();
  if (!connected) return Error{connected.error()};
  auto profile = ChooseProfile();
  if (!profile) return Error{profile.error()};
  std::string office = options_.office;
  if (office.empty()) office = remembered_.Get(setting::kCliOffice, "");
  if (office.empty() || !profile->FindOffice(office)) {
    if (!options_.office.empty()) return Error{"the organisation " + profile->code + " has no office " + office};
    office = profile->offices.empty() ? "" : profile->offices.front().code;
  }
  int year = options_.year;
  if (year == 0) year = static_cast<int>(text::ParseInt(remembered_.Get(setting::kCliYear, "")).value_or(0));
  if (year == 0 || !profile->HasYear(year)) {
    if (options_.year != 0) return Error{fmt::format("the organisation {} has no year {}", profile->code, year)};
    const int this_year =
        static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(db::Now())).year());
    // Example: profile years 2022 and 2023, today in 2025 and no --year or remembered year give
    // 2023.
    year = profile->HasYear(this_year) ? this_year : profile->years.empty() ? 0 : profile->years.back();
  }

  // The profile is set on the new accounting before Open hands it to the login gate.
  acc_ = std::make_unique<accounting::Accounting>(*db_, messages_, progress_);
  acc_->first_admin_password = settings_.Get(setting::kFirstAdminPassword, setting::kDefaultFirstAdminPassword);
  acc_->SetProfile(*profile);
  return Prepared{acc_.get(), office, year};
}

Result<accounting::Accounting*> Session::Open(bool as_first_admin) {
  auto prepared = Prepare();
  if (!prepared) return Error{prepared.error()};
  const std::string office = prepared->office;
  const int year = prepared->year;
  const auto& profile = acc_->profile();
  login_attempts_ = 0;
  auto gate = accounting::RunGate(*acc_, office, year,
                                  [&](accounting::LoginCode last) { return AskCredentials(last, as_first_admin); });
  for (const auto& warning : gate.opened.warnings) std::cerr << "warning: " << warning << "\n";
  switch (gate.outcome) {
    case accounting::GateOutcome::kOpened: break;
    case accounting::GateOutcome::kBadSelection: return Error{"no proper organisation, office and year selected"};
    case accounting::GateOutcome::kNotCreated: return Error{"the accounting's tables were not created"};
    case accounting::GateOutcome::kNotLoggedIn: return Error{"nobody is logged in"};
  }
  // The choice is remembered only after kOpened; other outcomes have already returned. A file that
  // cannot be written gives just a warning.
  remembered_.Set(setting::kCliOrganisation, profile.code);
  remembered_.Set(setting::kCliOffice, office);
  remembered_.Set(setting::kCliYear, std::to_string(year));
  if (!remembered_.Save()) std::cerr << "warning: cannot write " << remembered_.path() << "\n";
  return acc_.get();
}

void Session::Close() {
  // Taken out first, so a failed close never leaves a half-closed module behind.
  const auto acc = std::move(acc_);
  // Only an accounting that was actually opened is closed; one left merely prepared is just
  // destroyed.
  if (acc && acc->opened) accounting::CloseAccounting(*acc);
}

}  // namespace qv::cli
