#pragma once
// The connection to a database server as a person starting the program
// meets it: with a password typed at the start (kept only in memory) when
// the server asks for one that libpq's own files do not give, and the
// status line that says which connection the program works on.
#include <memory>
#include <string>

#include "connection/connection.h"

namespace qv::accounting {

// The name under which this workstation's own server serves the network.
inline constexpr const char* kApplicationId = "QuorAccounts";
inline constexpr const char* kNoServersText =
    "No active TCP/IP servers found\nPlease check that a Quorvant Accounts\nnetwork server is running.";

// PasswordNeeded: the server asks for a password and none was given (nor
// found in libpq's files); PasswordRefused: it did not accept the one given.
enum class ServerFailure { None, NoServer, AliasMissing, PasswordNeeded, PasswordRefused };

struct ServerConnected {
  std::unique_ptr<db::Database> db;
  ServerFailure failure = ServerFailure::None;
  std::string message;  // the text to show when db is null
};

// Connects to the alias database on the server, with `password` when it is
// not empty. No answer gives NoServer with "No active TCP/IP servers
// found..."; a server without the alias database gives AliasMissing with its
// message; the password failures say which of them it was.
ServerConnected ConnectServerAs(const ServerAddress& server, const std::string& collation_locale,
                                const std::string& password);

// The connection as the status lines show it. Embedded: "Embedded database"
// (the file serves this program alone). EmbeddedServer: the server text
// "Server: QuorAccounts" + "@" + `server` (the address the clients use; left
// out when empty) and the connection text "Connected to: Internal". Client:
// "Server: [Disabled]" and "Connected to: " + `server` (name@host[:port]).
// Server and connection texts are joined by "  -  ".
std::string ConnectionStatusText(ConnectionMode mode, const std::string& server);

}  // namespace qv::accounting
