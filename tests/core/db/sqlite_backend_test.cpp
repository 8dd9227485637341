// What only the embedded engine does: its file shared by two processes, the
// collation locale kept in the file, error codes and the code order itself.
#include <gtest/gtest.h>

#include "db/sqlite/collations.h"
#include "engine_fixture.h"

namespace qv::test {
namespace {

using db::FieldType;

// Names defines one Name field of width 20 and a non-unique index idxName over it; the same
// definition both creates table N and opens cursors on it, so they always match.
db::TableDef Names() {
  db::TableDef def;
  def.fields = {Field("Name", FieldType::Name, 20)};
  def.indexes = {{"idxName", {"Name"}, false}};
  return def;
}

// NamesInOrder walks table N through idxName from first to last, so the result shows the order
// that the database's current name collation gives.
std::vector<std::string> NamesInOrder(db::Database& d) {
  db::Table t(d, "N", Names());
  t.SetIndex("idxName");
  t.Open();
  return WalkForward<std::string>(t, NameOf);
}

TEST(SqliteBackend, WriterHoldsTheFileAgainstAnotherWriter) {
  const std::string file = TempDir() + "/VIDoredozi.db";
  auto first = db::Database::OpenSqlite(file, "nb-NO");
  // Two Database objects opened on one file stand in for two processes sharing it.
  auto second = db::Database::OpenSqlite(file, "nb-NO");
  first->StartTransaction();
  first->SetMeta("voucher", "1");
  // The second writer waits for the busy timeout, then reports the file in use.
  EXPECT_EQ(EngineCodeOf([&] { second->StartTransaction(); }), engine_code::kFileInUse);
  // A start that failed leaves no transaction half open, so the second writer can begin afresh
  // once the first commits.
  EXPECT_FALSE(second->InTransaction());
  first->Commit();
  second->StartTransaction();
  second->LockForUpdate("voucher");
  // After the first writer commits, the second sees the value it wrote.
  EXPECT_EQ(second->GetMeta("voucher"), "1");
  second->Commit();
  // Commit closed the transaction, so a lock taken outside one is refused with kGeneral.
  EXPECT_EQ(EngineCodeOf([&] { second->LockForUpdate("voucher"); }), engine_code::kGeneral)
      << "locking needs a transaction";
}

TEST(SqliteBackend, KeepsTheNameLocaleAndReordersWhenItChanges) {
  const std::string file = TempDir() + "/VIDoredozi.db";
  {
    auto d = db::Database::OpenSqlite(file);  // a new database orders names for nb-NO
    d->CreateTable("N", Names());
    db::Table t(*d, "N", Names());
    t.Open();
    // The names are inserted out of order, so any order read back comes from the index alone.
    for (const char* name : {"Zorro", "Åse", "apal", "Ærlig"}) {
      t.Append();
      t.Set("Name", name);
      t.Post();
    }
  }
  // Under nb-NO, case is ignored (apal comes before Zorro), and Æ and Å sort after Z, with Æ
  // before Å.
  const std::vector<std::string> norwegian = {"apal", "Zorro", "Ærlig", "Åse"};
  EXPECT_EQ(NamesInOrder(*db::Database::OpenSqlite(file)), norwegian);

  // Another locale rebuilds the name indexes and becomes the stored one.
  auto root_order = NamesInOrder(*db::Database::OpenSqlite(file, "en-GB"));
  // pos gives a name's place in root_order, or its size if the name is absent, so a missing name
  // counts as last.
  const auto pos = [&](const char* n) {
    return std::find(root_order.begin(), root_order.end(), n) - root_order.begin();
  };
  EXPECT_LT(pos("Åse"), pos("Zorro")) << "å is an accented a outside Norwegian";
  // Opened without a locale, the database uses the one stored in the file, which is now en-GB.
  EXPECT_EQ(NamesInOrder(*db::Database::OpenSqlite(file)), root_order);
  // Asking for nb-NO again rebuilds the indexes back to the Norwegian order.
  EXPECT_EQ(NamesInOrder(*db::Database::OpenSqlite(file, "nb-NO")), norwegian);
}

TEST(SqliteBackend, ALargeLoadPutsTheCacheAndTemporaryStorageBack) {
  auto d = db::Database::OpenSqlite(TempDir() + "/VIDoredozi.db", "nb-NO");
  auto pragma = [&](const char* name) {
    auto st = d->backend().Prepare(std::string("PRAGMA ") + name);
    EXPECT_TRUE(st->Step());
    return std::get<std::int64_t>(st->Column(0, FieldType::I32));
  };
  // Both settings are read before the load, so the checks after it show that whatever the load
  // changed was put back.
  const auto cache = pragma("cache_size"), temp = pragma("temp_store");
  d->CreateTable("N", Names());
  std::vector<std::vector<db::Value>> rows;
  for (int i = 0; i < 20000; ++i) rows.push_back({"Name " + std::to_string(i)});
  d->BulkLoad("N", Names(), rows, 0);
  EXPECT_EQ(NamesInOrder(*d).size(), 20000u);
  EXPECT_EQ(pragma("cache_size"), cache);
  EXPECT_EQ(pragma("temp_store"), temp);
}

// Two named indexes over the same key share one engine index: a bulk load
// sorts it once and a written row updates it once, and a cursor on either
// name still walks the key's order, also after a large load.
TEST(SqliteBackend, NamedIndexesWithTheSameKeyShareOneEngineIndex) {
  auto d = db::Database::OpenSqlite(TempDir() + "/VIDoredozi.db", "nb-NO");
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32), Field("Name", FieldType::Name, 20)};
  // idxNo and idxSameNo name the same key, No.
  def.indexes = {{"idxNo", {"No"}, false}, {"idxName", {"Name"}, false}, {"idxSameNo", {"No"}, false}};
  auto engine_indexes = [&] {
    auto st = d->backend().Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'T'");
    EXPECT_TRUE(st->Step());
    return std::get<std::int64_t>(st->Column(0, FieldType::I32));
  };
  d->CreateTable("T", def);
  // The three named indexes give two engine indexes: one shared for No and one for Name.
  EXPECT_EQ(engine_indexes(), 2);
  std::vector<std::vector<db::Value>> rows;
  // Row i gets No 20000 - i, so No 777 belongs to row 19223, which is why that row's name is
  // expected below.
  for (int i = 0; i < 20000; ++i) rows.push_back({std::int64_t{20000 - i}, "Name " + std::to_string(i)});
  d->BulkLoad("T", def, rows, 0);
  EXPECT_EQ(engine_indexes(), 2);
  EXPECT_EQ(d->ReadStructure("T").indexes, def.indexes) << "the stored structure keeps every name";
  for (const char* index : {"idxNo", "idxSameNo"}) {
    db::Table t(*d, "T", def);
    t.SetIndex(index);
    t.Open();
    // Either No index starts at the smallest No, 1, although that row was loaded last.
    EXPECT_EQ(t.AsInt("No"), 1) << index;
    ASSERT_TRUE(t.FindKey({std::int64_t{777}})) << index;
    EXPECT_EQ(t.AsString("Name"), "Name 19223");
    t.Last();
    EXPECT_EQ(t.AsInt("No"), 20000) << index;
  }
}

TEST(SqliteBackend, MapsErrorsToEngineCodes) {
  auto d = db::Database::OpenSqlite(TempDir() + "/VIDoredozi.db");
  EXPECT_EQ(EngineCodeOf([&] { d->backend().Exec("SELECT * FROM \"Nowhere\""); }), engine_code::kTableMissing);
  // Prepare already fails on a missing table, before any step runs.
  EXPECT_EQ(EngineCodeOf([&] { d->backend().Prepare("DELETE FROM \"Nowhere\""); }), engine_code::kTableMissing);
  try {
    d->backend().Exec("SELEC 1");
    FAIL() << "a syntax error passed";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), engine_code::kGeneral);
    EXPECT_NE(std::string(e.what()).find("SELEC 1"), std::string::npos) << "the statement is named: " << e.what();
  }
  const std::string dir = TempDir();
  // Opening a file in a folder that does not exist fails with kGeneral.
  EXPECT_EQ(EngineCodeOf([&] { db::Database::OpenSqlite(dir + "/missing/folder/x.db"); }), engine_code::kGeneral);
}

TEST(SqliteCollation, CodesCompareByLowerCaseCodePoints) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"A", "a", 0},     {"a", "b", -1},   {"ab", "a", 1}, {"é", "z", 1},
      {"ÆØÅ", "æøå", 0}, {"Z9", "é1", -1}, {"", "", 0},    {"a", "", 1},
  };
  for (const auto& c : cases) {
    const int r = db::sqlite::CompareCodes(c.a, c.b);
    // The result is cut down to -1, 0 or 1, because only the sign of CompareCodes' result is
    // checked; é ranks above z by code point, and an empty code sorts before any other.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace qv::test
