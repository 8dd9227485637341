#pragma once
// The managed server as the "TCP-IP" mode runs it for the program's whole
// run: which server (the settings, else its last start, else the defaults),
// the address the clients reach it at, the program's own connection to it
// and the stop at the end, which leaves it running for other clients.
#include <chrono>
#include <string>

#include "base/settings.h"
#include "connection/connection.h"
#include "setup/managed_server.h"

namespace qv::setup {

// Settings of the managed server, shared by the desktop and `quorvant-cli
// server`: the port, the listen addresses ("*" the local network, or a list
// such as "127.0.0.1") and the clients' login role.
namespace server_setting {
inline constexpr const char* kPort = "Server/Port";
inline constexpr const char* kListen = "Server/Listen";
inline constexpr const char* kRole = "Server/Role";
}  // namespace server_setting

// The server of `data_folder`: each of port, listen addresses and role from
// the settings when given there, else the port and addresses of its last
// start, else the defaults. A port setting that is not a number from 1 to
// 65535 is an error naming it.
Result<ManagedServer> ConfiguredServer(const Settings& settings, const std::string& data_folder);

// Where the clients reach the server, as they type it after "name@": the
// first listen address, or for "*" this machine's first network address
// that is not a loopback one; ":port" added when the port is not the
// default. Empty when the server listens on all addresses and the machine
// has no network address.
std::string ServedAddress(const ManagedServer& server);

// The program's own connection: the clients' role over the server's local
// socket (trusted, the socket folder being private to the server's user).
accounting::ServerAddress OwnAddress(const ManagedServer& server);

// At the end of the program, once its own connection is closed: stops the
// server unless other clients are connected, and then leaves it running.
// Sessions that closed a moment ago take a little while to leave the
// server's list, so the count is repeated for up to `settle`. The text says
// what was done, for the log; the error is the server's failure.
Result<std::string> StopServerAtEnd(const ManagedServer& server,
                                    std::chrono::milliseconds settle = std::chrono::milliseconds(2000));

}  // namespace qv::setup
