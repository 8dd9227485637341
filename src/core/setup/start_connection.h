#pragma once
// Connecting the program to the alias database at start-up, in the mode of
// its first command-line argument, without windows: the front end answers
// the questions (message boxes, the address box, the password box) and
// shows the progress texts.
//   none:     the embedded database file of the data folder.
//   "TCP-IP": the managed server of the data folder, started (and created on
//             the very first start, with the login role's password asked
//             once) before the program connects to it as its own engine.
//   "CLIENT": the server named by "UseServerName", asking for the address
//             when none answers and for the password when the server wants
//             one that libpq's own files do not give.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/settings.h"
#include "connection/server_connection.h"
#include "db/database.h"
#include "setup/managed_server.h"

namespace qv::setup {

struct PasswordQuestion {
  std::string caption;
  std::string prompt;
  bool confirm = false;  // a new password: typed twice, both the same
  std::string problem;   // why it is asked again; empty the first time
};
// Returns the typed password, nullopt when the person cancelled. The
// password is used at once and kept nowhere.
using AskPassword = std::function<std::optional<std::string>(const PasswordQuestion&)>;

struct StartedConnection {
  std::unique_ptr<db::Database> db;
  accounting::ConnectionMode mode = accounting::ConnectionMode::Embedded;
  std::string data_source_text;  // accounting::ConnectionStatusText of the connection
  // The managed server this program runs in the "TCP-IP" mode; the program
  // passes it to StopServerAtEnd once its own connection is closed.
  std::optional<ManagedServer> served;
  std::vector<std::string> notes;  // for the log: what was done, permissions tightened
};

// Returns nullopt when the program must end; the reason has been shown
// through `messages` and no data has been touched. The server address typed
// in the "CLIENT" mode is stored in `settings` (and its file) for the next
// start.
std::optional<StartedConnection> ConnectAtStart(accounting::ConnectionMode mode, Settings& settings, Messages& messages,
                                                const std::function<void(const std::string&)>& progress,
                                                const AskPassword& ask_password);

}  // namespace qv::setup
