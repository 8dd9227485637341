/*
 * Builds the status-line text for the connection mode, naming this workstation's own server for
 * the embedded server and the given address for a client.
 */
#include "connection/server_connection.h"

namespace qv::accounting {

std::string ConnectionStatusText(ConnectionMode mode, const std::string& server) {
  switch (mode) {
    case ConnectionMode::Embedded: return "Embedded database";
    case ConnectionMode::EmbeddedServer:
      // With server "host:5432" this gives "Server: QuorAccounts@host:5432  -  Connected to:
      // Internal"; an empty server leaves out the "@" part.
      return std::string("Server: ") + kApplicationId + (server.empty() ? "" : "@" + server) +
             "  -  Connected to: Internal";
    case ConnectionMode::Client: return "Server: [Disabled]  -  Connected to: " + server;
  }
  // Reached only for a value outside the three named modes, which gets an empty text.
  return {};
}

}  // namespace qv::accounting
