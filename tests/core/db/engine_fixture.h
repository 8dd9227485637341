#pragma once
// Shared pieces of the engine suite, which runs once per backend of
// qv::test::Backends() (SQLite always, PostgreSQL when QV_TEST_PG is set).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"
#include "db/table.h"
#include "fmt/format.h"
#include "support/test_db.h"

namespace qv::test {

class EngineTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override { db = NewDatabase(GetParam()); }

  // Another connection to the same database, as a second workstation has.
  std::unique_ptr<db::Database> SecondConnection() const {
    if (GetParam() == BackendKind::Sqlite) return db::Database::OpenSqlite(LastSqliteFile(), "nb-NO");
    return db::Database::OpenPostgres(LastPostgresConninfo(), "nb-NO");
  }

  std::unique_ptr<db::Database> db;
};

inline db::FieldDef Field(std::string name, db::FieldType type, int size = 0, bool required = false) {
  return db::FieldDef{std::move(name), type, size, required};
}

// The engine code of the EngineError that `action` throws; 0 when it throws none.
inline int EngineCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& e) {
    return e.code();
  }
  return 0;
}

// `get` of every record from First to the end.
template <typename T>
std::vector<T> WalkForward(db::Table& t, const std::function<T(const db::Table&)>& get) {
  std::vector<T> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(get(t));
  return out;
}

// `get` of every record from Last back to the start.
template <typename T>
std::vector<T> WalkBackward(db::Table& t, const std::function<T(const db::Table&)>& get) {
  std::vector<T> out;
  for (t.Last(); !t.Bof(); t.Prior()) out.push_back(get(t));
  return out;
}

inline std::string NameOf(const db::Table& t) { return t.AsString("Name"); }

}  // namespace qv::test

