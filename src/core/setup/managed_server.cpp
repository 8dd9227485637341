/*
 * Creates, starts, inspects and stops a PostgreSQL cluster kept in the program's data folder,
 * driving initdb and pg_ctl as child processes through RunProgram. On the first start
 * StartManagedServer creates the cluster, then rewrites the settings file that postgresql.conf
 * includes and starts the server. After a creation it also prepares the database and login role
 * over the superuser's Unix socket. ManagedServerStatus and StopManagedServer read the port and
 * listen addresses back from that settings file and ask pg_ctl whether the server runs.
 * StopManagedServer also counts other sessions before stopping. When the program runs as root,
 * every server program runs as the postgres user and the files it needs are handed over to that
 * user.
 */
#include "setup/managed_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "base/text.h"
#include "connection/connection.h"
#include "db/server_admin.h"

namespace qv::setup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSuperuser = "postgres";
constexpr const char* kSettingsFile = "quorvant.conf";

bool RunningAsRoot() { return ::geteuid() == 0; }

// `status` is the child's exit code, or -1 when it could not be started or did not exit normally;
// `output` holds stdout and stderr together.
struct Run {
  int status = -1;
  std::string output;
};

// Runs a program with its arguments (no shell), as the "postgres" user when
// we are root, collecting what it prints.
Run RunProgram(std::vector<std::string> args) {
  // runuser switches to the server's user, because initdb and the PostgreSQL server refuse to run
  // as root.
  if (RunningAsRoot()) args.insert(args.begin(), {"runuser", "-u", kSuperuser, "--"});
  Run run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  // In the child, both output streams go into the pipe and stdin reads /dev/null, so a program
  // that asks a question gets end of input instead of waiting.
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) ::dup2(null_in, STDIN_FILENO);
    // execvp searches PATH for the program; exit status 127 reports one that could not be
    // executed.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent has closed its write end, so read reaches end of file once every holder of the
  // pipe's write end, the child included, has exited.
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal counts as failed with -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Program(const ManagedServer& server, const char* name) {
  // Without a configured folder, the bin folder of the highest installed server version found is
  // used.
  const std::string bin = server.bin_folder.empty() ? FindServerPrograms().value_or("") : server.bin_folder;
  return bin + "/" + name;
}

std::string SuperuserConninfo(const ManagedServer& server, int port) {
  // The host is the socket folder, so the connection goes through the Unix socket, which initdb's
  // --auth-local=trust admits without a password.
  return fmt::format("host='{}' port={} user={} dbname=postgres", server.SocketFolder(), port, kSuperuser);
}

// Gives a file or folder to the server's user when we are root.
void HandOver(const std::string& path) {
  // Folders made by root would stay root's; lchown changes symbolic links themselves rather than
  // their targets, and failures are ignored.
  if (!RunningAsRoot()) return;
  if (const passwd* pw = ::getpwnam(kSuperuser)) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      (void)::lchown(it->path().c_str(), pw->pw_uid, pw->pw_gid);
    (void)::chown(path.c_str(), pw->pw_uid, pw->pw_gid);
  }
}

// As root, the server's user must pass through the folders above the cluster.
void OpenForPassingThrough(const std::string& folder) {
  if (!RunningAsRoot()) return;
  // Walks from the folder up toward the root, which has no relative path and is left out:
  // /srv/qv/data checks /srv/qv/data, /srv/qv and /srv, adding only the others' execute bit where
  // it is missing.
  for (fs::path p = fs::absolute(folder); p.has_relative_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
      (void)::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
  }
}

// A setting of the last start, as written by WriteSettings.
std::optional<std::string> Configured(const ManagedServer& server, const std::string& name) {
  // A missing file reads as no lines, so every setting is then nullopt.
  std::ifstream in(server.ClusterFolder() + "/" + kSettingsFile);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, std::regex("\\s*" + name + R"(\s*=\s*'?([^']*)'?\s*)"))) return m[1].str();
  return std::nullopt;
}

std::optional<int> ConfiguredPort(const ManagedServer& server) {
  const auto port = Configured(server, "port");
  // Only a text of digits becomes a port; "" or "5433x" gives nullopt.
  if (!port || port->empty() || !std::all_of(port->begin(), port->end(), ::isdigit)) return std::nullopt;
  return std::stoi(*port);
}

// initdb writes PG_VERSION into each cluster it makes, so the file's presence marks a created
// cluster.
bool ClusterExists(const ManagedServer& server) { return fs::exists(server.ClusterFolder() + "/PG_VERSION"); }

bool IsRunning(const ManagedServer& server) {
  // pg_ctl status exits with 0 when a server runs on the cluster.
  return RunProgram({Program(server, "pg_ctl"), "status", "-D", server.ClusterFolder()}).status == 0;
}

// The server's own complaints in its log (pg_ctl itself only says that it
// could not start): the last few FATAL, ERROR and PANIC lines.
std::string LogComplaints(const ManagedServer& server) {
  std::ifstream in(server.LogFile());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find("FATAL:") != std::string::npos || line.find("ERROR:") != std::string::npos ||
        line.find("PANIC:") != std::string::npos)
      lines.push_back(line);
  std::string out;
  // At most the last three such lines, each on a line of its own: five matches give the third to
  // the fifth.
  for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) out += "\n" + lines[i];
  return out;
}

std::string Failed(const std::string& step, const Run& run, const ManagedServer& server) {
  std::string output = run.output;
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return fmt::format("{} failed (status {}): {}{}\nThe server's log is {}", step, run.status, output,
                     LogComplaints(server), server.LogFile());
}

// True when another program listens on the port at the first of the listen
// addresses (all addresses for "*"); the server would fail to start with a
// less plain message.
bool PortTaken(const ManagedServer& server) {
  const auto listen = text::Split(server.listen, ',');
  const std::string first = listen.empty() ? "" : text::Trim(listen.front());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server.port));
  if (first == "*" || first.empty() || first == "0.0.0.0") address.sin_addr.s_addr = htonl(INADDR_ANY);
  else if (first == "localhost") address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  else if (::inet_pton(AF_INET, first.c_str(), &address.sin_addr) != 1)
    return false;  // a name or IPv6: the server decides
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  // As the server does, so that a port closed a moment ago still counts as free.
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Only EADDRINUSE counts as taken; any other failure, such as no permission for a low port,
  // answers false and leaves the outcome to the server.
  const bool taken = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
  ::close(s);
  return taken;
}

Result<void> CreateCluster(const ManagedServer& server) {
  const std::string cluster = server.ClusterFolder();
  std::error_code ec;
  // Both folders are made private (0700) and given to the server's user before initdb runs.
  for (const auto& folder : {cluster, server.SocketFolder()}) {
    fs::create_directories(folder, ec);
    if (ec) return Error{fmt::format("Cannot create {}: {}", folder, ec.message())};
    ::chmod(folder.c_str(), 0700);
    HandOver(folder);
  }
  OpenForPassingThrough(server.data_folder);
  // The socket folder is private to the server's user, so trusting local
  // connections trusts only that user.
  const auto init = RunProgram({Program(server, "initdb"), "-D", cluster, "-U", kSuperuser, "--auth-local=trust",
                                "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8"});
  if (init.status != 0) {
    // A half-made cluster would stop every later try.
    fs::remove_all(cluster, ec);
    return Error{Failed("initdb", init, server)};
  }
  // The cluster's own settings stay as initdb wrote them; the included file, rewritten by
  // WriteSettings at each start, sets the port, listen addresses and socket folder.
  std::ofstream(cluster + "/postgresql.conf", std::ios::app) << "\ninclude_if_exists = '" << kSettingsFile << "'\n";
  // Lets the login role reach only the accounting database, from addresses in the server's own
  // subnets, with a SCRAM password.
  std::ofstream(cluster + "/pg_hba.conf", std::ios::app)
      << "# Quorvant Accounts: the clients of the local network\nhost " << accounting::kAliasName << " " << server.role
      << " samenet scram-sha-256\n";
  return Ok();
}

void WriteSettings(const ManagedServer& server) {
  const std::string file = server.ClusterFolder() + "/" + kSettingsFile;
  // Truncated and rewritten at each start, so a changed port or listen address takes effect at the
  // next start.
  std::ofstream(file, std::ios::trunc) << "# Written by Quorvant Accounts at every start of the server\n"
                                       << "port = " << server.port << "\n"
                                       << "listen_addresses = '" << server.listen << "'\n"
                                       << "unix_socket_directories = '" << server.SocketFolder() << "'\n";
  // As root the file is created by root, so it is handed to the server's user.
  HandOver(file);
}

}  // namespace

std::optional<std::string> FindServerPrograms() {
  const auto usable = [](const fs::path& bin) { return fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl"); };
  // A set QV_PG_BIN decides alone: if it lacks initdb or pg_ctl the answer is nullopt, and
  // /usr/lib/postgresql is not searched.
  if (const char* env = std::getenv("QV_PG_BIN"); env && *env) {
    if (usable(env)) return std::string(env);
    return std::nullopt;
  }
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    const auto version = entry.path().filename().string();
    // Only folders named by a number count, and the pairs compare that number first, so with 15
    // and 16 installed, 16's bin folder wins.
    if (usable(bin) && !version.empty() && std::all_of(version.begin(), version.end(), ::isdigit))
      found.emplace_back(std::stoi(version), bin.string());
  }
  if (found.empty()) return std::nullopt;
  return std::max_element(found.begin(), found.end())->second;
}

std::string ServerStatus::Text() const {
  switch (state) {
    case ServerState::kNotCreated: return "not created";
    case ServerState::kStopped: return fmt::format("stopped (port {})", port);
    case ServerState::kRunning: return fmt::format("running on port {}, {} client(s)", port, clients);
  }
  return {};
}

Result<std::string> StartManagedServer(const ManagedServer& server, const std::optional<std::string>& password) {
  // A configured bin folder is accepted here without checking that its programs exist.
  if (!FindServerPrograms() && server.bin_folder.empty())
    return Error{
        "No PostgreSQL server programs found (initdb and pg_ctl under /usr/lib/postgresql/*/bin); install "
        "the postgresql package."};
  std::string done;
  const bool create = !ClusterExists(server);
  if (create) {
    // The password is needed only when the cluster is made, for the login role created after the
    // start.
    if (!password || password->empty())
      return Error{"The first start creates the server and needs the password of the login role " + server.role + "."};
    if (auto created = CreateCluster(server); !created) return Error{created.error()};
    done += fmt::format("Created the server in {}\n", server.ClusterFolder());
  }
  if (IsRunning(server)) {
    // The port of a running server is read from the settings of its last start, since
    // `server.port` may differ from it.
    done += fmt::format("The server is running already on port {}\n", ConfiguredPort(server).value_or(server.port));
  } else {
    // Checked before the settings are written, so a refused start leaves the settings of the last
    // start in place.
    if (PortTaken(server))
      return Error{
          fmt::format("The port {} is in use by another program, so the server cannot listen on it. Stop "
                      "that program or give the server another port.",
                      server.port)};
    // An earlier start in the embedded mode may have closed the data folder again.
    OpenForPassingThrough(server.data_folder);
    // Written before pg_ctl start, so the server reads this start's port and addresses.
    WriteSettings(server);
    // -w waits until the server accepts connections, at most 60 seconds (-t 60), so the database
    // can be prepared right after.
    const auto start = RunProgram(
        {Program(server, "pg_ctl"), "-D", server.ClusterFolder(), "-l", server.LogFile(), "-w", "-t", "60", "start"});
    if (start.status != 0) return Error{Failed("pg_ctl start", start, server)};
    done += fmt::format("Started the server on port {} (listening on {})\n", server.port, server.listen);
  }
  if (create) {
    try {
      // The database and role are made over the superuser's socket connection, at the port the
      // server was started with.
      db::PrepareServedDatabase(SuperuserConninfo(server, ConfiguredPort(server).value_or(server.port)), server.role,
                                *password, accounting::kAliasName);
    } catch (const EngineError& e) {
      return Error{fmt::format("Creating the database {} and the role {} failed: {}", accounting::kAliasName,
                               server.role, e.what())};
    }
    done += fmt::format("Created the database {} and the login role {}\n", accounting::kAliasName, server.role);
  }
  return done;
}

Result<ServerStatus> ManagedServerStatus(const ManagedServer& server) {
  ServerStatus status;
  // Without a cluster the status stays as default-constructed; port and addresses come from the
  // settings file, 0 and "" when they are missing.
  if (!ClusterExists(server)) return status;
  status.port = ConfiguredPort(server).value_or(0);
  status.listen = Configured(server, "listen_addresses").value_or("");
  if (!IsRunning(server)) {
    status.state = ServerState::kStopped;
    return status;
  }
  status.state = ServerState::kRunning;
  try {
    // Sessions of others on the accounting database, counted over the superuser's socket
    // connection.
    status.clients = db::OtherSessions(SuperuserConninfo(server, status.port), accounting::kAliasName);
  } catch (const EngineError& e) {
    return Error{fmt::format("The server runs but does not answer: {}", e.what())};
  }
  return status;
}

Result<std::string> StopManagedServer(const ManagedServer& server, bool even_with_clients) {
  auto status = ManagedServerStatus(server);
  if (!status) return Error{status.error()};
  if (status->state != ServerState::kRunning) return std::string("The server is not running\n");
  // Connected clients keep the server running unless even_with_clients is set.
  if (status->clients > 0 && !even_with_clients)
    return Error{fmt::format("{} other client(s) are connected to the server; it keeps running.", status->clients)};
  // -m fast ends the sessions of connected clients instead of waiting for them, and -w waits until
  // the server is down.
  const auto stop = RunProgram({Program(server, "pg_ctl"), "-D", server.ClusterFolder(), "-m", "fast", "-w", "stop"});
  if (stop.status != 0) return Error{Failed("pg_ctl stop", stop, server)};
  return std::string("Stopped the server\n");
}

}  // namespace qv::setup
