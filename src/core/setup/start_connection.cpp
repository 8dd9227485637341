/*
 * Connects the program to its database at start-up in one of three modes and returns a
 * StartedConnection, or nullopt after the reason has been shown. ConnectAtStart picks the mode.
 * The embedded mode opens the data folder's database directly. The server mode starts the managed
 * server, creating it first if needed, and then connects to it as its own engine. The client mode
 * tries the configured server name, may ask for an address, and then asks for a password a limited
 * number of times. All questions and progress go through the passed Messages, progress callback
 * and AskPassword, so this code opens no windows itself.
 */
#include "setup/start_connection.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "connection/server_connection.h"
#include "setup/server_mode.h"

namespace qv::setup {
namespace {

using accounting::ConnectionMode;
using accounting::ServerFailure;

// The client mode asks for a password at most this many times, and only while the server keeps
// answering with a password failure.
constexpr int kPasswordTries = 3;

// These two failures are the only ones where asking the person for a password, or asking again,
// can help.
bool PasswordFailure(ServerFailure failure) {
  return failure == ServerFailure::PasswordNeeded || failure == ServerFailure::PasswordRefused;
}

// A name that does not parse comes back as NoServer, with the parse error as its message, so the
// caller handles it like an unreachable server and may offer to let the person type an address.
accounting::ServerConnected TryServer(const std::string& server_name, const std::string& collation,
                                      const std::string& password) {
  auto address = accounting::ParseServerName(server_name);
  if (!address) return {nullptr, ServerFailure::NoServer, address.error()};
  return accounting::ConnectServerAs(*address, collation, password);
}

std::optional<StartedConnection> StartEmbedded(const Settings& settings, Messages& messages) {
  StartedConnection started;
  try {
    // Engine errors thrown while opening are caught and turn into an empty db, so a throw and a
    // null result both reach the same message below.
    auto connected = accounting::ConnectEmbedded(DefaultDataFolder(settings), settings.Get(setting::kCollation, ""));
    started.notes = std::move(connected.notes);
    started.db = std::move(connected.db);
  } catch (const EngineError&) {
    started.db.reset();
  }
  if (!started.db) {
    messages.Error("Session activation failed.\nNo database server found, quitting....");
    return std::nullopt;
  }
  // The embedded mode has no address, so the status text gets an empty one; mode keeps its default
  // of Embedded.
  started.data_source_text = accounting::ConnectionStatusText(ConnectionMode::Embedded, "");
  return started;
}

std::optional<StartedConnection> StartServerMode(const Settings& settings, Messages& messages,
                                                 const std::function<void(const std::string&)>& progress,
                                                 const AskPassword& ask_password) {
  progress("Starting the database server");
  // Each failure of this mode shows the same leading sentence followed by its own reason, and
  // returns nullopt, so every check below fits on one line.
  const auto fail = [&messages](const std::string& why) -> std::optional<StartedConnection> {
    messages.Error("The database server of this workstation could not be started.\n\n" + why);
    return std::nullopt;
  };
  auto server = ConfiguredServer(settings, DefaultDataFolder(settings));
  if (!server) return fail(server.error());
  if (!FindServerPrograms())
    return fail(
        "The PostgreSQL server programs (initdb and pg_ctl) are not installed; install the postgresql "
        "package.");
  // The state before the start is kept for two uses: it decides whether a password must be chosen,
  // and, if the connection fails, whether the server is stopped again.
  auto before = ManagedServerStatus(*server);
  if (!before) return fail(before.error());
  std::optional<std::string> password;
  // A password is asked for only when no server exists yet, because the login role is created with
  // it. An existing server is started with nullopt. The question asks for the password to be typed
  // twice and shows no problem text.
  if (before->state == ServerState::kNotCreated) {
    password = ask_password(
        {"Database server password",
         fmt::format("This workstation now becomes the database server of the network.\nChoose the password of the "
                     "login role \"{}\", with which the other workstations connect.\nIt is kept only in the "
                     "server.",
                     server->role),
         true, ""});
    // Cancel (nullopt) and an empty entry both stop the creation.
    if (!password || password->empty()) return fail("The server was not created: no password was given.");
  }
  auto started_server = StartManagedServer(*server, password);
  // The password is dropped right after the start, so it is not held while connecting.
  password.reset();
  if (!started_server) return fail(started_server.error());

  StartedConnection started;
  started.mode = ConnectionMode::EmbeddedServer;
  // The start's result text is split into lines, and the non-empty lines become log notes.
  for (const auto& line : text::Split(*started_server, '\n'))
    if (!line.empty()) started.notes.push_back(line);
  // The program connects to its own server with an empty password; the password chosen above is
  // not used here.
  auto connected = accounting::ConnectServerAs(OwnAddress(*server), settings.Get(setting::kCollation, ""), "");
  if (!connected.db) {
    // Leave nothing running that this start began, unless others use it.
    if (before->state != ServerState::kRunning) (void)StopServerAtEnd(*server, std::chrono::milliseconds(0));
    return fail(connected.message);
  }
  started.db = std::move(connected.db);
  started.data_source_text = accounting::ConnectionStatusText(ConnectionMode::EmbeddedServer, ServedAddress(*server));
  // Only this mode sets served; the caller later uses it to stop the server.
  started.served = *server;
  return started;
}

std::optional<StartedConnection> StartClient(Settings& settings, Messages& messages,
                                             const std::function<void(const std::string&)>& progress,
                                             const AskPassword& ask_password) {
  progress("Checking for external Database Server");
  const std::string collation = settings.Get(setting::kCollation, "");
  std::string server_name = settings.Get(setting::kServerName, "");
  // The first try uses no password, so a server that needs none connects without any question.
  accounting::ServerConnected connected = TryServer(server_name, collation, "");
  // The address is asked for only after NoServer, and only if the person agrees. A typed address
  // is trimmed and saved before the second try, so it is kept even if that try fails too.
  // Cancelling the input keeps the first result.
  if (connected.failure == ServerFailure::NoServer &&
      messages.Confirm("No server found.\nDo you want to specify its address manually?")) {
    if (auto typed = messages.Input("Enter DataBase Server Name", "Use format user@example.com", server_name)) {
      server_name = text::Trim(*typed);
      settings.Set(setting::kServerName, server_name);
      settings.Save();
      connected = TryServer(server_name, collation, "");
    }
  }
  // Example: three refusals in a row end the loop with PasswordRefused, which is then reported
  // below. After a refusal, the server's message is shown as the problem; after PasswordNeeded,
  // the problem text is empty.
  for (int tries = 0; tries < kPasswordTries && PasswordFailure(connected.failure); ++tries) {
    // A password failure can only follow a successful parse in TryServer, because a failed parse
    // yields NoServer; so the same server_name parses here too.
    const auto address = accounting::ParseServerName(server_name);
    const auto password =
        ask_password({"Database server password",
                      fmt::format("Password of \"{}\" on the database server {}:", address->name, address->host), false,
                      connected.failure == ServerFailure::PasswordRefused ? connected.message : ""});
    // Cancel stops the asking; the last failure stays and is reported below.
    if (!password) break;
    connected = TryServer(server_name, collation, *password);
  }
  // Alias and password failures show the server's own message; any other failure without a db
  // shows the general no-servers text.
  if (connected.failure == ServerFailure::AliasMissing || PasswordFailure(connected.failure)) {
    messages.Error(connected.message);
    progress("Closing down local Database Client");
    return std::nullopt;
  }
  if (!connected.db) {
    messages.Error(accounting::kNoServersText);
    progress("Closing down local Database Client");
    return std::nullopt;
  }
  StartedConnection started;
  started.db = std::move(connected.db);
  started.mode = ConnectionMode::Client;
  started.data_source_text = accounting::ConnectionStatusText(ConnectionMode::Client, server_name);
  return started;
}

}  // namespace

// Embedded, and any value outside the three named cases, leaves the switch and starts the embedded
// database.
std::optional<StartedConnection> ConnectAtStart(ConnectionMode mode, Settings& settings, Messages& messages,
                                                const std::function<void(const std::string&)>& progress,
                                                const AskPassword& ask_password) {
  switch (mode) {
    case ConnectionMode::Client: return StartClient(settings, messages, progress, ask_password);
    case ConnectionMode::EmbeddedServer: return StartServerMode(settings, messages, progress, ask_password);
    case ConnectionMode::Embedded: break;
  }
  return StartEmbedded(settings, messages);
}

}  // namespace qv::setup
