#pragma once
// The "TCP-IP" mode: this workstation serves the accountings to others
// through a PostgreSQL server that the program manages in its data folder.
// The first start creates the cluster with the distribution's `initdb`,
// every start runs it with `pg_ctl` on the configured port, and the alias
// database and a login role with a SCRAM password are made once (the
// password is asked once and kept only in the server). Clients reach it as
// role@host:port ("CLIENT" mode). Stopping is refused while other clients
// are connected.
//
// When the program runs as root the server runs as the system user
// "postgres" (PostgreSQL refuses root): the cluster folder is given to that
// user and the data folder is opened for passing through (0711).
#include <optional>
#include <string>

#include "base/error.h"

namespace qv::setup {

inline constexpr int kDefaultServerPort = 5432;

struct ManagedServer {
  std::string data_folder;  // the cluster lives in data_folder + "/server", its socket beside it
  int port = kDefaultServerPort;
  std::string listen = "*";       // listen_addresses: "*" the local network too, "127.0.0.1" this machine
  std::string role = "quorvant";  // the login role of the clients
  std::string bin_folder;         // initdb and pg_ctl; empty: FindServerPrograms()

  std::string ClusterFolder() const { return data_folder + "/server"; }
  std::string SocketFolder() const { return data_folder + "/server-socket"; }
  std::string LogFile() const { return ClusterFolder() + "/server.log"; }
};

// The newest /usr/lib/postgresql/<version>/bin holding initdb and pg_ctl;
// the environment variable QV_PG_BIN names another folder. nullopt when none.
std::optional<std::string> FindServerPrograms();

enum class ServerState { kNotCreated, kStopped, kRunning };

struct ServerStatus {
  ServerState state = ServerState::kNotCreated;
  int port = 0;              // the port of the last start (0 before the first)
  std::string listen;        // the listen addresses of the last start
  int clients = 0;           // sessions on the alias database while running
  std::string Text() const;  // "running on port 5432, 2 client(s)", "stopped", "not created"
};

// Starts the server, creating the cluster first when there is none; then
// makes sure the alias database and the login role exist. `password` is
// needed only when the cluster is created (an error says so otherwise) and
// is ignored later. A server already running is left as it is. The result
// says what was done ("Created ...", "Started ..."); the error names the
// failing step and the server's log.
Result<std::string> StartManagedServer(const ManagedServer& server, const std::optional<std::string>& password);

Result<ServerStatus> ManagedServerStatus(const ManagedServer& server);

// Stops the server with pg_ctl (fast shutdown); refused while other clients
// are connected to the alias database unless `even_with_clients`.
Result<std::string> StopManagedServer(const ManagedServer& server, bool even_with_clients);

}  // namespace qv::setup
