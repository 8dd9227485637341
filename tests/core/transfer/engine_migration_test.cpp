// Moving the alias database between engines: a round trip SQLite ->
// PostgreSQL -> SQLite gives the same rows, a target that holds an
// accounting already is refused, and a failure leaves no half accounting.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "support/accounting_fixture.h"
#include "transfer/engine_migration.h"

namespace qv::transfer {
namespace {

using test::BackendKind;

// Every table's rows and every store entry, read straight from the engine.
using Content = std::map<std::string, std::vector<std::vector<db::Value>>>;
// Scans each table with its own structure and adds every store entry under "meta " plus its key.
// One map comparison then covers all rows and entries, with rows in scan order.
Content ContentOf(db::Database& db) {
  Content out;
  for (const auto& table : db.TableNames()) {
    auto& rows = out[table];
    db.ScanRows(table, db.ReadStructure(table), [&](const std::vector<db::Value>& v) { rows.push_back(v); });
  }
  for (const auto& key : db.MetaKeys("")) out["meta " + key] = {{db::Value{*db.GetMeta(key)}}};
  return out;
}

// Fails when it is told to copy `table`.
class FailAt : public NoProgress {
 public:
  explicit FailAt(std::string table) : table_(std::move(table)) {}
  // Throws a connection-lost EngineError as soon as progress reports the copy of `table_`. Every
  // other step passes.
  void Step(long long, const std::string& text) override {
    if (text == "Copying " + table_) throw EngineError(engine_code::kConnectionLost, "server gone");
  }

 private:
  std::string table_;
};

class EngineMigrationTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    fx_.AddAccount(1920, "Bank", true);
    fx_.AddAccount(3000, "Salg æøå €");
    fx_.AddDebCred(1200, "Kunde", 1500);
    fx_.AddDimension(4, 'A' * 256 + 'B', "Product", "AB");
    fx_.AddRate(1, 257, 11.25);
    // The store gets an entry keyed under DEM0126 and an unrelated one. CreateAccountingTables
    // adds a second accounting, DEM0226, so the migration has two accountings to copy.
    source().SetMeta("posted-file-voucher/DEM0126/0123456789abcdef/v1", "1");
    source().SetMeta("note", "kept");
    catalogue::CreateAccountingTables(source(), "DEM0226", {}, true);
  }
  db::Database& source() { return fx_.db(); }

  test::OpenAccounting fx_{BackendKind::Sqlite};
  NoProgress progress_;
};

TEST_P(EngineMigrationTest, ARoundTripThroughTheOtherEngineKeepsEveryRowAndEntry) {
  const auto backends = test::Backends();
  if (std::find(backends.begin(), backends.end(), BackendKind::Postgres) == backends.end())
    GTEST_SKIP() << "no PostgreSQL server";
  auto server = test::NewDatabase(BackendKind::Postgres);
  // Copies to PostgreSQL first, then back to a database of the parameter's kind. Both copies must
  // match the source exactly.
  auto there = MigrateDatabase(source(), *server, progress_);
  ASSERT_TRUE(there) << there.error();
  EXPECT_TRUE(there->Identical());
  EXPECT_EQ(there->accountings, (std::vector<std::string>{"DEM0126", "DEM0226"}));
  EXPECT_EQ(there->tables.size(), source().TableNames().size());

  auto back = test::NewDatabase(GetParam());
  auto again = MigrateDatabase(*server, *back, progress_);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->Identical());
  EXPECT_EQ(ContentOf(*back), ContentOf(source()));
  EXPECT_EQ(ContentOf(*server), ContentOf(source()));
}

TEST_P(EngineMigrationTest, ATargetHoldingAnAccountingAlreadyIsRefusedUntouched) {
  auto target = test::NewDatabase(GetParam());
  // One table of DEM0226 already in the target is enough for a refusal. The target's tables and
  // store stay as they were.
  catalogue::CreateAccountingTables(*target, "DEM0226", {"DEM0226A"}, false);
  auto refused = MigrateDatabase(source(), *target, progress_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The target already holds the table DEM0226A; nothing was copied.");
  EXPECT_EQ(target->TableNames(), std::vector<std::string>{"DEM0226A"});
  EXPECT_TRUE(target->MetaKeys("").empty());
  // Migrating a database onto itself is refused as well.
  EXPECT_FALSE(MigrateDatabase(source(), source(), progress_));
}

TEST_P(EngineMigrationTest, AFailureLeavesNoPartOfTheAccountingItStopsIn) {
  auto target = test::NewDatabase(GetParam());
  FailAt fail("DEM0226K");
  // The failure hits DEM0226K. DEM0126 is copied in full with its store entry, and no table of
  // DEM0226 remains.
  EXPECT_THROW((void)MigrateDatabase(source(), *target, fail), EngineError);
  EXPECT_EQ(target->TableNames(), source().TableNames("DEM0126"));
  EXPECT_TRUE(target->TableNames("DEM0226").empty());
  EXPECT_TRUE(target->GetMeta("posted-file-voucher/DEM0126/0123456789abcdef/v1"));
  const auto copied = ContentOf(*target);
  const auto original = ContentOf(source());
  // Every table and entry that was copied equals the source.
  for (const auto& [table, rows] : copied) EXPECT_EQ(rows, original.at(table)) << table;
}

QV_ON_EVERY_BACKEND(EngineMigrationTest);

}  // namespace
}  // namespace qv::transfer
