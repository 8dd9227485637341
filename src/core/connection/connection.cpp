/*
 * Turns the program's first argument and a "name@host[:port]" server text into database
 * connections, either to the embedded file database or to a PostgreSQL server, and creates the
 * alias database on a server. Connection texts come from ConnectionString, which quotes each value
 * with QuoteConnValue. ConnectServer wraps ConnectServerAs, folding its server failures into the
 * general failure kinds and adding password-file advice. Expected failures come back in the
 * result's failure and message rather than as exceptions.
 */
#include "connection/connection.h"
#include "connection/server_connection.h"

#include <filesystem>

#include "base/file_modes.h"
#include "base/text.h"

namespace qv::accounting {
namespace {

// Quotes a value for a keyword=value connection text. The value is wrapped in single quotes, with
// a backslash before each quote and backslash, so a'b becomes 'a\'b'.
std::string QuoteConnValue(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Allows letters, digits and . - _ : /, which cover host names, IPv4 and IPv6 addresses and a
// socket directory path.
bool ValidHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ':' || c == '/';
}

}  // namespace

ConnectionMode ModeFromArgument(const std::string& first_argument) {
  // Compared after upper-casing, so "client" works too. Any other text, including an empty one,
  // gives Embedded.
  const std::string arg = text::Upper(first_argument);
  if (arg == "CLIENT") return ConnectionMode::Client;
  if (arg == "TCP-IP") return ConnectionMode::EmbeddedServer;
  return ConnectionMode::Embedded;
}

Result<ServerAddress> ParseServerName(const std::string& text_in) {
  const std::string t = text::Trim(text_in);
  const auto at = t.find('@');
  // The name is everything before the first '@' and must not be empty. The host part after it must
  // not be empty either, so "@host" and "user@" fail.
  if (at == std::string::npos || at == 0 || at + 1 >= t.size())
    return Error{"The server name \"" + t + "\" is not of the form name@host[:port]."};
  ServerAddress server;
  server.name = t.substr(0, at);
  std::string rest = t.substr(at + 1);
  // A port follows the last colon unless the host is an IPv6 address in brackets.
  const auto colon = rest.rfind(':');
  // "user@host:5433" sets port 5433 and leaves the host "host". No port is read from a host part
  // that holds ']', and a port that is empty or not a plain integer fails.
  if (colon != std::string::npos && rest.find(']') == std::string::npos) {
    auto port = text::ParseInt(rest.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535)
      return Error{"The server port in \"" + t + "\" is not a number from 1 to 65535."};
    server.port = static_cast<int>(*port);
    rest = rest.substr(0, colon);
  }
  // "[::1]" becomes "::1"; "[]" is too short to be stripped and then fails the character check.
  if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') rest = rest.substr(1, rest.size() - 2);
  if (rest.empty()) return Error{"The server name \"" + t + "\" names no host."};
  for (char c : rest)
    if (!ValidHostChar(c))
      return Error{"The server host in \"" + t + "\" contains characters a host name cannot have."};
  server.host = rest;
  return server;
}

std::string ConnectionString(const ServerAddress& server, const std::string& database) {
  // connect_timeout is in seconds, so an unreachable server fails after about ten seconds instead
  // of the client waiting indefinitely.
  return "host=" + QuoteConnValue(server.host) + " port=" + std::to_string(server.port) +
         " user=" + QuoteConnValue(server.name) + " dbname=" + QuoteConnValue(database) + " connect_timeout=10";
}

Connected ConnectEmbedded(const std::string& data_folder, const std::string& collation_locale) {
  Connected result;
  auto folder = MakePrivateFolder(data_folder);
  result.notes = std::move(folder.notes);
  // When MakePrivateFolder reports an error, the result is NoServer with that text and no database
  // is opened. The notes gathered so far are still returned.
  if (!folder.error.empty()) {
    result.failure = ConnectFailure::NoServer;
    result.message = folder.error;
    return result;
  }
  const std::string file = data_folder + "/" + kAliasName + ".db";
  // The engine would create the file readable by everyone (less the umask).
  CreatePrivateFile(file);
  // The journal files hold the same pages as the database.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (auto note = MakePrivateFile(file + suffix)) result.notes.push_back(*note);
  result.db = db::Database::OpenSqlite(file, collation_locale);
  return result;
}

ServerConnected ConnectServerAs(const ServerAddress& server, const std::string& collation_locale,
                                const std::string& password) {
  ServerConnected result;
  std::string conninfo = ConnectionString(server);
  // With no password the key is left out, so the client library may take one from its password
  // file.
  if (!password.empty()) conninfo += " password=" + QuoteConnValue(password);
  try {
    result.db = db::Database::OpenPostgres(conninfo, collation_locale);
  } catch (const EngineError& e) {
    const std::string message = e.what();
    // The engine's message text decides the failure kind, checked in this order. A
    // missing-database message counts only when it names the alias, and anything else is NoServer.
    // Only EngineError is caught.
    if (message.find("no password supplied") != std::string::npos) {
      result.failure = ServerFailure::PasswordNeeded;
      result.message = "The database server " + server.host + " asks for the password of " + server.name + ".";
    } else if (message.find("password authentication failed") != std::string::npos) {
      result.failure = ServerFailure::PasswordRefused;
      result.message = "The database server " + server.host + " did not accept the password of " + server.name + ".";
    } else if (message.find("does not exist") != std::string::npos && message.find(kAliasName) != std::string::npos) {
      result.failure = ServerFailure::AliasMissing;
      result.message = std::string("The Database Alias name: \"") + kAliasName +
                       "\" does NOT exist!\n\nMake sure this alias is assigned in your Database Server.";
    } else {
      result.failure = ServerFailure::NoServer;
      result.message = kNoServersText;
    }
  }
  return result;
}

Connected ConnectServer(const ServerAddress& server, const std::string& collation_locale) {
  auto connected = ConnectServerAs(server, collation_locale, "");
  Connected result;
  result.db = std::move(connected.db);
  result.message = connected.message;
  // Both password failures become Password, with a password-file line built from the host, port
  // and name, such as host:5433:*:user:<password>.
  switch (connected.failure) {
    case ServerFailure::None: break;
    case ServerFailure::AliasMissing: result.failure = ConnectFailure::AliasMissing; break;
    case ServerFailure::PasswordNeeded:
    case ServerFailure::PasswordRefused:
      // Nothing here asks: the password comes from the client's password file.
      result.failure = ConnectFailure::Password;
      result.message +=
          "\nPut the password in the database client's password file (~/.pgpass, or the file "
          "PGPASSFILE names), on a line " +
          server.host + ":" + std::to_string(server.port) + ":*:" + server.name + ":<password>.";
      break;
    case ServerFailure::NoServer: result.failure = ConnectFailure::NoServer; break;
  }
  return result;
}

Result<std::string> CreateAliasDatabase(const ServerAddress& server) {
  const std::string where = server.host + ":" + std::to_string(server.port);
  const std::string what_to_run = "Ask an administrator of the server to create it, for example with\n  createdb -h " +
                                  server.host + " -p " + std::to_string(server.port) +
                                  " -U postgres -E UTF8 -T template0 -O " + server.name + " " + kAliasName +
                                  "\nor in psql: CREATE DATABASE \"" + kAliasName + "\" OWNER \"" + server.name +
                                  "\" ENCODING 'UTF8' TEMPLATE template0;";
  std::string reason;
  // Any database of the server will do to issue CREATE DATABASE from.
  for (const char* maintenance : {"postgres", "template1"}) {
    try {
      switch (db::CreatePostgresDatabase(ConnectionString(server, maintenance), kAliasName)) {
        case db::CreateDatabaseOutcome::kCreated:
          return std::string("Created the database ") + kAliasName + " on " + where;
        // An empty text tells the caller the database already existed and nothing was done.
        case db::CreateDatabaseOutcome::kExists: return std::string();
        case db::CreateDatabaseOutcome::kNotPermitted:
          return Error{"The database " + std::string(kAliasName) + " does not exist on " + where + " and the role " +
                       server.name + " may not create databases.\n" + what_to_run};
      }
    } catch (const EngineError& e) {
      reason = e.what();
    }
  }
  return Error{"The database " + std::string(kAliasName) + " does not exist on " + where +
               " and could not be created (" + reason + ").\n" + what_to_run};
}

}  // namespace qv::accounting
