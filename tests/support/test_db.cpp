#include "support/test_db.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "fmt/format.h"

namespace qv::test {
namespace {

std::vector<std::string>& TempDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}
std::vector<std::string>& PgDatabases() {
  static std::vector<std::string> dbs;
  return dbs;
}
std::string last_pg;
std::string last_sqlite;

void CleanUp() {
  for (const auto& d : TempDirs()) {
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
  }
  const char* pg = std::getenv("QV_TEST_PG");
  if (pg && !PgDatabases().empty()) {
    try {
      auto admin = db::OpenPostgresBackend(pg, "");
      for (const auto& name : PgDatabases())
        admin->Exec(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", db::Database::Quote(name)));
    } catch (...) {
    }
  }
}

// Test databases and folders are removed when the test program ends its run,
// before exit handlers of the libraries (libpq's TLS among them) have run.
class CleanUpEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { CleanUp(); }
};

// The test command sets QV_REQUIRE_PG=1 when it has started a server for the
// run: a test program that then finds no QV_TEST_PG would quietly test SQLite
// alone, so it stops at once with a failure instead.
void RequireServerWhenPromised() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* required = std::getenv("QV_REQUIRE_PG");
    if (required && std::string(required) == "1" && !std::getenv("QV_TEST_PG")) {
      std::fprintf(stderr, "QV_REQUIRE_PG=1 but QV_TEST_PG is not set: the PostgreSQL tests would not run\n");
      std::exit(2);
    }
  });
}

void RegisterCleanUp() {
  RequireServerWhenPromised();
  static std::once_flag once;
  std::call_once(once, [] { ::testing::AddGlobalTestEnvironment(new CleanUpEnvironment); });
}

}  // namespace

std::string BackendName(BackendKind kind) { return kind == BackendKind::Sqlite ? "SQLite" : "PostgreSQL"; }

std::vector<BackendKind> Backends() {
  RequireServerWhenPromised();
  std::vector<BackendKind> kinds{BackendKind::Sqlite};
  if (std::getenv("QV_TEST_PG")) kinds.push_back(BackendKind::Postgres);
  return kinds;
}

std::string TempDir() {
  RegisterCleanUp();
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() / fmt::format("qvtest-{}-{}", getpid(), ++counter);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TempDirs().push_back(dir.string());
  return dir.string();
}

std::unique_ptr<db::Database> NewDatabase(BackendKind kind) {
  RegisterCleanUp();
  if (kind == BackendKind::Sqlite) {
    last_sqlite = TempDir() + "/VIDoredozi.db";
    return db::Database::OpenSqlite(last_sqlite, "nb-NO");
  }
  const char* pg = std::getenv("QV_TEST_PG");
  static int counter = 0;
  std::string name = fmt::format("qvtest_{}_{}", getpid(), ++counter);
  {
    // A bare backend: the maintenance database gets no tables of ours.
    auto admin = db::OpenPostgresBackend(pg, "");
    admin->Exec(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", db::Database::Quote(name)));
    admin->Exec(fmt::format("CREATE DATABASE {}", db::Database::Quote(name)));
  }
  PgDatabases().push_back(name);
  last_pg = fmt::format("{} dbname={}", pg, name);
  return db::Database::OpenPostgres(last_pg, "nb-NO");
}

std::string LastPostgresConninfo() { return last_pg; }
std::string LastSqliteFile() { return last_sqlite; }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace qv::test
