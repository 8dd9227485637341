#pragma once
// How the program reaches the database of the alias "VIDoredozi": the
// embedded SQLite file in the data folder, or a database of that name on the
// PostgreSQL server named by the "UseServerName" setting (name@host[:port],
// name being the role to log in as; passwords come from libpq's password
// file, service file or environment, never from us).
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"

namespace qv::accounting {

inline constexpr const char* kAliasName = "VIDoredozi";

// From the first command-line argument, compared in upper case: "CLIENT" is a
// client of an external server, "TCP-IP" the embedded engine serving the
// network too, anything else the embedded engine for this program alone.
enum class ConnectionMode { Embedded, EmbeddedServer, Client };
ConnectionMode ModeFromArgument(const std::string& first_argument);

struct ServerAddress {
  std::string name;  // role name
  std::string host;
  int port = 5432;
};
// Parses "name@host[:port]"; the error text says what is wrong.
Result<ServerAddress> ParseServerName(const std::string& text);
// libpq connection string for the alias database on that server; every value
// is quoted, so no part of the setting can add further options.
std::string ConnectionString(const ServerAddress& server, const std::string& database = kAliasName);

enum class ConnectFailure { None, NoServer, AliasMissing, Password };
struct Connected {
  std::unique_ptr<db::Database> db;
  ConnectFailure failure = ConnectFailure::None;
  std::string message;  // the text to show when db is null
  // Files and folders whose permissions were tightened, for the log.
  std::vector<std::string> notes;
};

// Opens (creating when absent) the embedded database file of the alias in
// `data_folder`. The folder is made 0700 and the database file 0600, existing
// looser modes are tightened (see `notes`). A folder that cannot be created
// gives a null db with the message; engine errors propagate.
Connected ConnectEmbedded(const std::string& data_folder, const std::string& collation_locale = "");
// Connects to the alias database on the server, with the password libpq's
// own files give. No answer gives NoServer with "No active TCP/IP servers
// found..."; a server without the alias database gives AliasMissing with its
// message; a server that wants a password the files do not give, or refuses
// the one they give, gives Password with a message saying which and where
// the password goes.
Connected ConnectServer(const ServerAddress& server, const std::string& collation_locale = "");

// Creates the alias database on the server when it is missing and the role
// may create databases. The result says what was done ("Created ..."; empty
// when it existed already); the error says why not and exactly what an
// administrator of the server must run instead.
Result<std::string> CreateAliasDatabase(const ServerAddress& server);

}  // namespace qv::accounting
