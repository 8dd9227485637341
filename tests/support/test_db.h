#pragma once
// Databases for tests: a fresh SQLite file in a temporary folder, or a fresh
// PostgreSQL database on the throwaway server named by QV_TEST_PG (a libpq
// connection string to a maintenance database). Storage tests are written
// once and run on every backend of Backends().
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/database.h"

namespace qv::test {

enum class BackendKind { Sqlite, Postgres };

std::string BackendName(BackendKind kind);
// SQLite always; PostgreSQL too when QV_TEST_PG is set. With QV_REQUIRE_PG=1
// (set by the test command) and no QV_TEST_PG, this and TempDir() end the
// test program with status 2.
std::vector<BackendKind> Backends();
// A new empty folder below the system's temporary folder, removed at exit.
std::string TempDir();
// A new, empty database of the kind. PostgreSQL databases are dropped at exit.
std::unique_ptr<db::Database> NewDatabase(BackendKind kind);
// The connection string of the most recent NewDatabase(Postgres), to open a
// second connection (another workstation) to the same database.
std::string LastPostgresConninfo();
std::string LastSqliteFile();
// The whole content of a file, byte for byte; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Names the runs of a suite parameterised by backend after it ("Sqlite", "Postgres").
inline std::string BackendParamName(const ::testing::TestParamInfo<BackendKind>& info) {
  return BackendName(info.param);
}

}  // namespace qv::test

// Runs every test of `Suite` (a ::testing::TestWithParam<BackendKind>) once
// per backend of Backends().
#define QV_ON_EVERY_BACKEND(Suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(::qv::test::Backends()), ::qv::test::BackendParamName)
