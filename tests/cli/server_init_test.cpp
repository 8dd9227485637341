// `create` on a PostgreSQL server that lacks the alias database: made when the
// role may create databases, else the message says what an administrator
// must run. Needs a server without that database, so the test runs itself
// again on a throwaway server of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli_runner.h"
#include "db/database.h"

namespace {

// Set only in the environment of the re-run child. When it is present, the test body runs the real
// checks instead of starting another process.
constexpr const char* kOwnServer = "QV_OWN_TEST_SERVER";

// Reads the whole file at `path` into a string. A null path opens an empty name, which fails, so
// the result is empty. When PGPASSFILE is unset, the new password file therefore holds only the
// two lines written below.
std::string ReadFile(const char* path) {
  std::ifstream in(path ? path : "");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs in the child, on its own server. It makes two login roles, one with CREATEDB and one
// without, and writes a password file for both. It then checks `create` and `info` as each role,
// the role without CREATEDB first.
void OnAFreshServer() {
  const std::string conninfo = std::getenv("QV_TEST_PG");
  std::smatch m;
  // The port is taken from the connection string so that the command line can reach the same
  // server in its role@host:port form.
  ASSERT_TRUE(std::regex_search(conninfo, m, std::regex("port=([0-9]+)")));
  const std::string port = m[1];
  {
    // The administrator connection is destroyed at the end of this block, before any command-line
    // run starts.
    auto admin = qv::db::Database::OpenPostgres(conninfo);
    admin->backend().Exec("CREATE ROLE clerk LOGIN PASSWORD 'clerkpw'");
    admin->backend().Exec("CREATE ROLE builder LOGIN CREATEDB PASSWORD 'builderpw'");
  }
  qv::test::CliFolder folder;
  const std::string passfile = folder.dir() + "/pgpass";
  std::ofstream(passfile) << ReadFile(std::getenv("PGPASSFILE")) << "127.0.0.1:" << port << ":*:clerk:clerkpw\n"
                          << "127.0.0.1:" << port << ":*:builder:builderpw\n";
  ::chmod(passfile.c_str(), 0600);
  // Every run uses the same server, accounting password and prefix, and only the role and the
  // command change. PGPASSFILE points each run at the file written above.
  auto as = [&](const std::string& role, const std::string& command) {
    return folder.Cli("--server " + role + "@127.0.0.1:" + port + " --password vomek --prefix DEM0126 " + command,
                      "PGPASSFILE='" + passfile + "'");
  };

  // The role without CREATEDB gets status 2. The message states the missing database, and also the
  // exact createdb line an administrator would run.
  const auto refused = as("clerk", "create");
  EXPECT_EQ(refused.status, 2) << refused.out;
  EXPECT_NE(refused.out.find("The database VIDoredozi does not exist on 127.0.0.1:" + port +
                             " and the role clerk may not create databases."),
            std::string::npos)
      << refused.out;
  EXPECT_NE(
      refused.out.find("createdb -h 127.0.0.1 -p " + port + " -U postgres -E UTF8 -T template0 -O clerk VIDoredozi"),
      std::string::npos)
      << refused.out;
  // `info` on the missing database is also status 2, and it points at `create`.
  const auto info = as("clerk", "info");
  EXPECT_EQ(info.status, 2);
  EXPECT_NE(info.out.find("create` makes it when your role may create databases"), std::string::npos) << info.out;

  // With CREATEDB, one `create` both makes the database and opens the accounting.
  const auto created = as("builder", "create");
  EXPECT_EQ(created.status, 0) << created.out;
  EXPECT_NE(created.out.find("Created the database VIDoredozi on 127.0.0.1:" + port), std::string::npos) << created.out;
  EXPECT_NE(created.out.find("The accounting DEM0126 is open"), std::string::npos) << created.out;
  // Once the database exists, a later run says nothing about creating it.
  const auto again = as("builder", "info");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("Created the database"), std::string::npos) << again.out;
}

// The test works in two phases. Without kOwnServer it only launches the child, and with it the
// child does the work.
TEST(ServerInit, CreateMakesTheAliasDatabaseOrSaysWhatToRun) {
  if (std::getenv(kOwnServer)) return OnAFreshServer();
  if (!std::getenv("QV_TEST_PG")) GTEST_SKIP() << "no PostgreSQL for tests (QV_TEST_PG)";
  // Reruns this same binary through /proc/<pid>/exe inside with-postgres.sh, filtered to this
  // suite and with kOwnServer set. The test passes only if the child reports exactly one passed
  // test.
  const auto run =
      qv::test::RunCommand(std::string(kOwnServer) + "=1 bash '" QV_SOURCE_DIR "/scripts/with-postgres.sh' /proc/" +
                           std::to_string(::getpid()) + "/exe --gtest_filter=ServerInit.*");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
