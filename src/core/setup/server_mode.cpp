/*
 * Works out which managed database server the program runs, how clients reach it, and how it is
 * stopped. ConfiguredServer lays the settings over the server's last start. ServedAddress turns
 * the listen list into the address clients type, and OwnAddress gives the program's connection
 * over the local socket. StopServerAtEnd polls the client count and stops the server only when
 * nobody else is connected.
 */
#include "setup/server_mode.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fmt/format.h>

#include <thread>

#include "base/text.h"

namespace qv::setup {
namespace {

// This machine's first IPv4 address on an interface that is up and not a
// loopback one.
std::string FirstNetworkAddress() {
  // getifaddrs allocates the list, and freeifaddrs below releases it once the loop ends.
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  // The loop condition ends the walk at the first address found.
  for (const ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    // The cast matches the address, because its family was checked to be AF_INET above.
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

Result<ManagedServer> ConfiguredServer(const Settings& settings, const std::string& data_folder) {
  ManagedServer server;
  server.data_folder = data_folder;
  // The port and addresses of the last start are kept only when the server exists. A failed status
  // leaves the defaults.
  if (auto before = ManagedServerStatus(server); before && before->state != ServerState::kNotCreated) {
    if (before->port > 0) server.port = before->port;
    if (!before->listen.empty()) server.listen = before->listen;
  }
  // An empty or blank setting is ignored rather than refused. " 5433 " trims to 5433, while "0" or
  // "70000" is an error.
  if (auto port = settings.Get(server_setting::kPort); port && !text::Trim(*port).empty()) {
    const auto n = text::ParseInt(text::Trim(*port));
    if (!n || *n < 1 || *n > 65535)
      return Error{fmt::format("The setting {} = \"{}\" in {} is not a port number from 1 to 65535.",
                               server_setting::kPort, *port, settings.path())};
    server.port = static_cast<int>(*n);
  }
  if (auto listen = settings.Get(server_setting::kListen); listen && !text::Trim(*listen).empty())
    server.listen = text::Trim(*listen);
  if (auto role = settings.Get(server_setting::kRole); role && !text::Trim(*role).empty())
    server.role = text::Trim(*role);
  return server;
}

std::string ServedAddress(const ManagedServer& server) {
  const auto listen = text::Split(server.listen, ',');
  std::string host = listen.empty() ? "" : text::Trim(listen.front());
  if (host.empty() || host == "*" || host == "0.0.0.0") host = FirstNetworkAddress();
  if (host.empty()) return {};
  // An IPv6 address is bracketed so the added port stays separate: "::1" with port 6000 gives
  // "[::1]:6000".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return server.port == kDefaultServerPort ? host : fmt::format("{}:{}", host, server.port);
}

accounting::ServerAddress OwnAddress(const ManagedServer& server) {
  return {server.role, server.SocketFolder(), server.port};
}

Result<std::string> StopServerAtEnd(const ManagedServer& server, std::chrono::milliseconds settle) {
  const auto keeps_running = [](int clients) {
    return fmt::format("The database server keeps running: {} other client(s) are connected.", clients);
  };
  // One deadline covers every poll. With the default 2000 ms and 100 ms sleeps, that is about 20
  // checks.
  const auto until = std::chrono::steady_clock::now() + settle;
  for (;;) {
    auto status = ManagedServerStatus(server);
    if (!status) return Error{status.error()};
    // A server that is already stopped is reported as text, not as an error.
    if (status->state != ServerState::kRunning) return std::string("The database server is not running.");
    if (status->clients == 0) break;
    if (std::chrono::steady_clock::now() >= until) return keeps_running(status->clients);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Reached only when the last check counted zero clients.
  auto stopped = StopManagedServer(server, false);
  if (!stopped) {
    // A client that came in at the last moment keeps it running too.
    if (auto status = ManagedServerStatus(server);
        status && status->state == ServerState::kRunning && status->clients > 0)
      return keeps_running(status->clients);
    return Error{stopped.error()};
  }
  return std::string("The database server was stopped.");
}

}  // namespace qv::setup
