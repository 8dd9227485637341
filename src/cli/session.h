#pragma once
// A CLI session: command-line options, the settings file (read, never
// written), the CLI's remembered choice, the connection to the alias database
// and the open accounting behind the gate.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/gate.h"
#include "base/settings.h"
#include "cli_io.h"

namespace qv::cli {

struct Options {
  std::string data_folder;
  std::string server;  // name@host[:port]; empty = embedded database
  bool client = false;
  std::string settings_file;
  std::string organisation;
  std::string office;
  int year = 0;
  std::string user;
  std::string password_file;
  std::optional<std::string> password;  // --password: visible to other users of the machine
  std::string prefix;
  char answer = 0;    // 'y', 'n' or 0
  bool help = false;     // --help or -h before the command
  bool version = false;  // --version before the command
  // A server without the alias database gets it made (create and demo).
  bool create_alias = false;
  std::vector<std::string> args;  // the command and its arguments
};

// The file where the CLI remembers its last organisation, office and year:
// beside the settings file, so the desktop program's own choice is never touched.
inline constexpr const char* kRememberedChoiceFile = "quorvant-cli.conf";
std::string RememberedChoicePath(const std::string& settings_file);

// Parses the options; an error text for an unknown option or a missing value.
Result<Options> ParseOptions(int argc, char** argv);

// Connects to the alias database: the embedded one of `folder` when
// `server` (name@host[:port]) is empty, else the server's; a server without
// it gets it made with `create_alias` (said on standard error). Notes about
// tightened file modes go to standard error.
Result<std::unique_ptr<db::Database>> ConnectAlias(const std::string& folder, const std::string& server,
                                                   const std::string& collation, bool create_alias);

class Session {
 public:
  explicit Session(Options options);
  ~Session();

  const Options& options() const { return options_; }
  Settings& settings() { return settings_; }
  ConsoleMessages& messages() { return messages_; }
  // Connects to the alias database; an error text when that fails.
  Result<db::Database*> Connect();
  // Chooses organisation, office and year (options, then the remembered
  // choice, then the profile's first office and last year), runs the gate with
  // the user's credentials and remembers the choice. `as_first_admin` logs in
  // as the first administrator with the password of the settings.
  Result<accounting::Accounting*> Open(bool as_first_admin = false);
  // The module for the chosen organisation, office and year, not yet opened.
  struct Prepared {
    accounting::Accounting* acc;
    std::string office;
    int year;
  };
  Result<Prepared> Prepare();
  // Closes the accounting (saved state written) when open.
  void Close();

 private:
  Result<accounting::OrganisationProfile> ChooseProfile();
  std::optional<accounting::Credentials> AskCredentials(accounting::LoginCode last, bool as_first_admin);

  Options options_;
  Settings settings_;    // shared with the desktop program: only read
  Settings remembered_;  // the CLI's last choice (RememberedChoicePath)
  ConsoleMessages messages_;
  ConsoleProgress progress_;
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<accounting::Accounting> acc_;
  int login_attempts_ = 0;
};

}  // namespace qv::cli
