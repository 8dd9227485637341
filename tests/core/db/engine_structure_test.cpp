// Table lifecycle, stored structures, restructuring, transactions and the
// engine's key/value store, on every backend.
#include <map>

#include "engine_fixture.h"

namespace qv::test {
namespace {

using db::FieldType;

db::TableDef AllKinds() {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32, 0, true), Field("Name", FieldType::Name, 30),
                Field("Code", FieldType::Str, 6),     Field("Flag", FieldType::Bool),
                Field("Sum", FieldType::F64),         Field("Ledger", FieldType::Bytes, 104),
                Field("Born", FieldType::Date),       Field("Stamp", FieldType::DateTime)};
  def.indexes = {{"idxNo", {"No"}, true}, {"idxName", {"Name", "No"}, false}, {"idxCode", {"Code"}, false}};
  def.block_size = 8192;
  return def;
}

db::Record NumberedRecord(const db::TableDef& def, int no, const std::string& name) {
  db::Record r(&def);
  r.Set("No", no);
  r.Set("Name", name);
  return r;
}

class StructureTest : public EngineTest {};

// Three tables are created out of name order, so the lists below show that TableNames sorts its
// result: with the prefix "XYZ" it gives A before B and leaves out ABC0104A, while the unfiltered
// list counts all three.
TEST_P(StructureTest, CreateReadAndDropTables) {
  const auto def = AllKinds();
  for (const char* name : {"XYZ0104B", "XYZ0104A", "ABC0104A"}) db->CreateTable(name, def);
  EXPECT_TRUE(db->TableExists("XYZ0104A"));
  // The stored structure must equal AllKinds in every part, the block size and each index's flag
  // included.
  EXPECT_EQ(db->ReadStructure("XYZ0104A"), def);
  EXPECT_EQ(db->TableNames("XYZ"), (std::vector<std::string>{"XYZ0104A", "XYZ0104B"}));
  EXPECT_EQ(db->TableNames().size(), 3u);

  // Creating again replaces the table and its records.
  {
    // The table object lives in its own block, so it is destroyed before CreateTable is called
    // again on the same name.
    db::Table t(*db, "XYZ0104A", def);
    t.Open();
    t.AppendRecord(NumberedRecord(def, 1, "One"));
    EXPECT_EQ(t.RecordCount(), 1);
  }
  // Creating a table that exists replaces it, so the record appended above is gone and the
  // reopened table is empty.
  db->CreateTable("XYZ0104A", def);
  db::Table t(*db, "XYZ0104A", def);
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();

  // t is closed before the drop; its Open at the end must then fail as a missing table.
  db->DropTable("XYZ0104A");
  EXPECT_FALSE(db->TableExists("XYZ0104A"));
  EXPECT_EQ(db->TableNames("XYZ"), (std::vector<std::string>{"XYZ0104B"}));
  // ReadStructure, DropTable and Open on a dropped table each report kTableMissing rather than
  // succeeding quietly.
  EXPECT_EQ(EngineCodeOf([&] { db->ReadStructure("XYZ0104A"); }), engine_code::kTableMissing);
  EXPECT_EQ(EngineCodeOf([&] { db->DropTable("XYZ0104A"); }), engine_code::kTableMissing);
  EXPECT_EQ(EngineCodeOf([&] { t.Open(); }), engine_code::kTableMissing);
}

TEST_P(StructureTest, RejectsAnIndexOnAnUnknownField) {
  auto def = AllKinds();
  def.indexes.push_back({"idxBad", {"Missing"}, false});
  // An index over an unknown field is refused with kGeneral, and the next check shows that no
  // table is left behind.
  EXPECT_EQ(EngineCodeOf([&] { db->CreateTable("T", def); }), engine_code::kGeneral);
  EXPECT_FALSE(db->TableExists("T"));
}

TEST_P(StructureTest, MetaValues) {
  // An absent key gives an empty optional, not an empty text.
  EXPECT_FALSE(db->GetMeta("org/XYZ").has_value());
  db->SetMeta("org/XYZ", "first");
  // The second write replaces the first, and letters outside ASCII must come back unchanged.
  db->SetMeta("org/XYZ", "second æøå");
  db->SetMeta("org/ABC", "x");
  db->SetMeta("other", "y");
  EXPECT_EQ(db->GetMeta("org/XYZ"), "second æøå");
  // Only keys beginning with "org/" are listed, in sorted order; "other" is left out.
  EXPECT_EQ(db->MetaKeys("org/"), (std::vector<std::string>{"org/ABC", "org/XYZ"}));
  db->DeleteMeta("org/XYZ");
  EXPECT_FALSE(db->GetMeta("org/XYZ").has_value());
  // A second connection already sees the value, so SetMeta outside a transaction is committed at
  // once.
  EXPECT_EQ(SecondConnection()->GetMeta("org/ABC"), "x");

  // Many at once: the last value of a repeated key wins, an existing key is
  // overwritten; a prefix is matched as it stands, its % and _ no wildcards.
  std::vector<std::pair<std::string, std::string>> pairs{{"org/ABC", "changed"}, {"p%_/1", "a"}, {"p%_/1", "b"}};
  // 1200 numbered keys plus "p%_/1" make the 1201 keys under "p%_/" that are counted below.
  for (int i = 0; i < 1200; ++i) pairs.emplace_back("p%_/n" + std::to_string(i), std::to_string(i));
  // As a LIKE pattern "p%_/" would match this key ("X" for %, "Y" for _), so the count of 1201
  // shows the prefix is compared literally.
  pairs.emplace_back("pXY/1", "not under the prefix");
  db->SetMetas(pairs);
  EXPECT_EQ(db->GetMeta("org/ABC"), "changed");
  const auto found = db->MetaWithPrefix("p%_/");
  EXPECT_EQ(found.size(), 1201u);
  // "p%_/1" was given twice in one batch and holds the later value.
  EXPECT_EQ(found.at("p%_/1"), "b");
  EXPECT_EQ(found.at("p%_/n1199"), "1199");
  // Only "pXY/1" starts with "pX"; the other keys start with "p%".
  EXPECT_EQ(db->MetaWithPrefix("pX").size(), 1u);
  EXPECT_TRUE(db->MetaWithPrefix("none/").empty());
}

TEST_P(StructureTest, TransactionsCommitRollBackAndNest) {
  const auto def = AllKinds();
  db->CreateTable("T", def);
  db::Table t(*db, "T", def);
  t.Open();
  // The table seen through a second connection shows only work that is committed.
  auto other = SecondConnection();
  db::Table seen(*other, "T", def);
  seen.Open();

  db->StartTransaction();
  t.AppendRecord(NumberedRecord(def, 1, "Rolled back"));
  // Record 1 is discarded; the walk at the end does not list it.
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());

  db->StartTransaction();
  db->StartTransaction();  // joins the outer one
  t.AppendRecord(NumberedRecord(def, 2, "Kept"));
  // A commit at depth two only lowers the depth: the transaction stays open and the other
  // connection still sees nothing until the outer commit.
  db->Commit();
  EXPECT_TRUE(db->InTransaction());
  seen.Refresh();
  EXPECT_TRUE(seen.IsEmpty()) << "uncommitted work is visible to another connection";
  db->Commit();
  EXPECT_FALSE(db->InTransaction());

  // A rollback at any depth ends the whole transaction.
  db->StartTransaction();
  db->StartTransaction();
  t.AppendRecord(NumberedRecord(def, 3, "Inner"));
  // This rollback at depth two ends the outer transaction too, so record 3 is lost, and a Commit
  // with no transaction open fails with kGeneral.
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(EngineCodeOf([&] { db->Commit(); }), engine_code::kGeneral);

  {
    // The guard leaves scope without Commit, so record 4 is rolled back and no transaction remains
    // open.
    db::Transaction guard(*db);
    t.AppendRecord(NumberedRecord(def, 4, "Guard without commit"));
  }
  EXPECT_FALSE(db->InTransaction());
  {
    db::Transaction guard(*db);
    t.AppendRecord(NumberedRecord(def, 5, "Guard committed"));
    guard.Commit();
  }

  seen.Refresh();
  // Only records 2 and 5, the two committed, are left.
  EXPECT_EQ(WalkForward<std::string>(seen, NameOf), (std::vector<std::string>{"Kept", "Guard committed"}));
}

// The table before restructuring: Name is ten wide, Old is a float, and idxCode orders by Code and
// then No.
db::TableDef OldPeople() {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32), Field("Name", FieldType::Name, 10), Field("Code", FieldType::Str, 6),
                Field("Old", FieldType::F64)};
  def.indexes = {{"idxNo", {"No"}, false}, {"idxCode", {"Code", "No"}, false}};
  return def;
}

// The table after restructuring: FullName replaces Name and is only four wide, Code widens from
// six to eight, Old is dropped, Added is new, and idxFullName replaces idxCode.
db::TableDef NewPeople() {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32), Field("FullName", FieldType::Name, 4), Field("Code", FieldType::Str, 8),
                Field("Added", FieldType::U16)};
  def.indexes = {{"idxNo", {"No"}, false}, {"idxFullName", {"FullName", "No"}, false}};
  return def;
}

// Record i gets No i, Name "Name" with count-i in three digits, Code "C" with i mod 7, and Old
// i*1.5; with count 5, record 3 is Name002, C3, 4.5.
void FillPeople(db::Database& d, const db::TableDef& def, int count) {
  db::Table t(d, "P", def);
  t.Open();
  for (int i = 1; i <= count; ++i) {
    db::Record r(&def);
    r.Set("No", i);
    r.Set("Name", fmt::format("Name{:03}", count - i));
    r.Set("Code", fmt::format("C{}", i % 7));
    r.Set("Old", i * 1.5);
    t.AppendRecord(r);
  }
}

TEST_P(StructureTest, RestructureKeepsRecords) {
  const auto old_def = OldPeople();
  const auto new_def = NewPeople();
  db->CreateTable("P", old_def);
  FillPeople(*db, old_def, 50);

  std::vector<std::pair<long long, long long>> progress;
  // FullName takes its data from the old Name; the callback is expected to be called exactly
  // twice, at the start with (0, 50) and at the end with (50, 50).
  db->Restructure("P", new_def, {{"FullName", "Name"}},
                  [&](long long done, long long total) { progress.emplace_back(done, total); });
  EXPECT_EQ(progress, (std::vector<std::pair<long long, long long>>{{0, 50}, {50, 50}}));
  EXPECT_EQ(db->ReadStructure("P"), new_def);

  db::Table t(*db, "P", new_def);
  t.SetIndex("idxNo");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 50);
  // Record 7 of 50 held Name043; cut to four characters that becomes "Name", and 7 mod 7 gives
  // "C0".
  ASSERT_TRUE(t.FindKey({7}));
  EXPECT_EQ(t.AsString("FullName"), "Name") << "a renamed field keeps its data, cut to its new width";
  EXPECT_EQ(t.AsString("Code"), "C0");
  // Added has no source field and so is null; Old no longer exists.
  EXPECT_TRUE(t.IsNull("Added"));
  EXPECT_FALSE(t.HasField("Old"));

  // The new index orders by the renamed field, then by number.
  t.SetIndex("idxFullName");
  std::vector<std::int64_t> expected;
  for (int i = 1; i <= 50; ++i) expected.push_back(i);
  // Every FullName is now "Name", so idxFullName orders by its second field and lists the numbers
  // 1 to 50.
  EXPECT_EQ(WalkForward<std::int64_t>(t, [](const db::Table& x) { return x.AsInt("No"); }), expected);
  t.Close();

  // Indexes are rebuilt while the table is closed; afterwards idxNo still reaches number 50 at the
  // end.
  db->RebuildIndexes("P");
  t.Open();
  t.SetIndex("idxNo");
  t.Last();
  EXPECT_EQ(t.AsInt("No"), 50);
}

TEST_P(StructureTest, FailedOrRolledBackRestructureLeavesTheTable) {
  const auto old_def = OldPeople();
  db->CreateTable("P", old_def);
  FillPeople(*db, old_def, 5);

  // Mapping from an old field that does not exist is refused with kGeneral before anything
  // changes.
  EXPECT_EQ(EngineCodeOf([&] { db->Restructure("P", NewPeople(), {{"FullName", "Missing"}}); }), engine_code::kGeneral);
  db->StartTransaction();
  // A restructure inside a transaction is undone by Rollback, so the stored structure below is
  // still the old one.
  db->Restructure("P", NewPeople());
  db->Rollback();

  EXPECT_EQ(db->ReadStructure("P"), old_def);
  db::Table t(*db, "P", old_def);
  t.SetIndex("idxCode");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 5);
  // "c3" in lower case finds Code "C3", record 3 of 5: Name002 and Old 3*1.5 = 4.5.
  ASSERT_TRUE(t.FindKey({"c3"}));
  EXPECT_EQ(t.AsString("Name"), "Name002");
  EXPECT_DOUBLE_EQ(t.AsFloat("Old"), 4.5);
}

TEST(StructureText, RoundTripsAndRejectsMalformedText) {
  const auto def = AllKinds();
  // Serializing and parsing back must give an equal definition; the test needs no backend.
  EXPECT_EQ(db::ParseTableDef(db::SerializeTableDef(def)), def);

  // Each text departs from a well-formed definition in one part: the header, a field's type, size
  // or flag, an index's direction or field, the block size, or an unknown line.
  const char* malformed[] = {
      "",
      "qvdef|2\n",
      "qvdef|1\nfield|A|text|0|0",
      "qvdef|1\nfield|A|u8|x|0",
      "qvdef|1\nfield|A|u8|0|2",
      "qvdef|1\nfield|A|u8|0|0\nindex|i|asc|B",
      "qvdef|1\nfield|A|u8|0|0\nindex|i|up|A",
      "qvdef|1\nblock|-1",
      "qvdef|1\nsomething else",
  };
  for (const char* text : malformed)
    EXPECT_EQ(EngineCodeOf([&] { db::ParseTableDef(text); }), engine_code::kGeneral) << text;
}

// Runs every StructureTest case once for each backend.
QV_ON_EVERY_BACKEND(StructureTest);

}  // namespace
}  // namespace qv::test
