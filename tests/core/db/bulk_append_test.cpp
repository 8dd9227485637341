/*
 * Tests loading many records in one call through Table::AppendRecords and whole-table replacement
 * through Database::ReplaceTable on each backend. BulkAppendTest builds one small table definition
 * and batches of records numbered downward, so index order is the reverse of append order. The
 * tests check counts and index positioning after loads of several sizes. They also check that a
 * failed load leaves the table and its indexes as they were, whether it fails on a missing
 * required value, a unique clash or an out-of-range value.
 */
#include "engine_fixture.h"

namespace qv::test {
namespace {

class BulkAppendTest : public EngineTest {
 protected:
  // No is required, so a record without it must be refused; idxNo is the only index and it is
  // ascending.
  db::TableDef Def() const {
    db::TableDef def;
    def.fields = {Field("No", db::FieldType::I32, 0, true), Field("Name", db::FieldType::Name, 20),
                  Field("Sum", db::FieldType::F64)};
    def.indexes = {{"idxNo", {"No"}, false}};
    return def;
  }

  // Record i gets No = count - i, Name "Line i" and Sum i * 0.25; for count 3 the Nos are 3, 2, 1.
  std::vector<db::Record> Records(const db::TableDef& def, int count) {
    std::vector<db::Record> records;
    for (int i = 0; i < count; ++i) {
      db::Record r(&def);
      r.Set("No", std::int64_t{count - i});
      r.Set("Name", "Line " + std::to_string(i));
      r.Set("Sum", i * 0.25);
      records.push_back(std::move(r));
    }
    return records;
  }
};

TEST_P(BulkAppendTest, StoresManyRecordsAtOnce) {
  const auto def = Def();
  db->CreateTable("BULK", def);
  db::Table t(*db, "BULK", def);
  t.SetIndex("idxNo");
  t.Open();
  t.AppendRecords(Records(def, 1234));
  EXPECT_EQ(t.RecordCount(), 1234);
  // The last record appended, i = 1233, has No 1 and so comes first by idxNo.
  EXPECT_EQ(t.AsInt("No"), 1);  // stands on the first record of the index
  ASSERT_TRUE(t.FindKey({std::int64_t{1234}}));
  // No 1234 is record i = 0, whose Sum is 0.
  EXPECT_EQ(t.AsString("Name"), "Line 0");
  EXPECT_DOUBLE_EQ(t.AsFloat("Sum"), 0.0);
}

TEST_P(BulkAppendTest, ALargeLoadRebuildsWorkingIndexes) {
  const auto def = Def();
  db->CreateTable("BULK", def);
  db::Table t(*db, "BULK", def);
  t.SetIndex("idxNo");
  t.Open();
  t.AppendRecords(Records(def, 20000));  // large enough to load without the indexes
  t.AppendRecords(Records(def, 3));      // small: the indexes are kept up to date
  EXPECT_EQ(t.RecordCount(), 20003);
  ASSERT_TRUE(t.FindKey({std::int64_t{2}}));
  // No 2 is i = 19998 in the first load and i = 1 in the second; equal keys keep insertion order,
  // so FindKey lands on the first load's record and Next on the second's.
  EXPECT_EQ(t.AsString("Name"), "Line 19998");  // the older of the two records numbered 2
  t.Next();
  EXPECT_EQ(t.AsString("Name"), "Line 1");
  t.Last();
  EXPECT_EQ(t.AsInt("No"), 20000);
  // The stored indexes match the definition again once the large load is done.
  EXPECT_EQ(db->ReadStructure("BULK").indexes, def.indexes);
}

TEST_P(BulkAppendTest, AMissingRequiredFieldWritesNothing) {
  const auto def = Def();
  db->CreateTable("BULK", def);
  db::Table t(*db, "BULK", def);
  t.Open();
  auto records = Records(def, 10);
  records[7].Clear("No");
  // Only record 7 lacks No, yet the whole batch is refused, including the records before it.
  EXPECT_NE(EngineCodeOf([&] { t.AppendRecords(records); }), 0);
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_P(BulkAppendTest, AFailedLargeLoadLeavesTableAndIndexesAsTheyWere) {
  const auto def = Def();
  db->CreateTable("BULK", def);
  db::Table t(*db, "BULK", def);
  t.SetIndex("idxNo");
  t.Open();
  t.AppendRecords(Records(def, 5));
  // An index the definition does not know stays during the load and refuses
  // the last record, after all others went in without the indexes.
  db->backend().Exec("CREATE UNIQUE INDEX \"BULK_unique\" ON \"BULK\" (\"Name\")");
  auto records = Records(def, 20000);
  records.back().Set("Name", std::string("Line 0"));
  EXPECT_NE(EngineCodeOf([&] { t.AppendRecords(records); }), 0);
  EXPECT_EQ(t.RecordCount(), 5);
  ASSERT_TRUE(t.FindKey({std::int64_t{3}}));
  EXPECT_EQ(t.AsString("Name"), "Line 2");
  EXPECT_EQ(db->ReadStructure("BULK").indexes, def.indexes);
  // The table takes the next load as usual.
  db->backend().Exec("DROP INDEX \"BULK_unique\"");
  t.AppendRecords(Records(def, 20000));
  EXPECT_EQ(t.RecordCount(), 20005);
}

TEST_P(BulkAppendTest, ReplacingATableRefusesAValueOutsideItsFieldAndKeepsTheOldRecords) {
  db::TableDef def;
  def.fields = {Field("No", db::FieldType::I16), Field("Name", db::FieldType::Name, 20)};
  def.indexes = {{"idxNo", {"No"}, false}};
  db->CreateTable("REPL", def);
  db::Table t(*db, "REPL", def);
  t.Open();
  db::Record kept(&def);
  kept.Set("No", std::int64_t{7});
  kept.Set("Name", std::string("kept"));
  t.AppendRecord(kept);
  t.Close();
  int chunk = 0;
  try {
    // The callback is called repeatedly: the first two calls add 15000 rows each, all with No
    // below 15000; the second also sets its last No to 40000, outside the signed 16-bit range; the
    // third returns false to end the input.
    db->ReplaceTable("REPL", def, [&](std::vector<std::vector<db::Value>>& rows) {
      if (chunk++ == 2) return false;
      for (int i = 0; i < 15000; ++i) rows.push_back({std::int64_t{i % 30000}, std::string("new")});
      if (chunk == 2) rows.back()[0] = std::int64_t{40000};
      return true;
    });
    ADD_FAILURE() << "the value outside the field was taken";
  } catch (const EngineError& e) {
    // The error message must name the field, in single quotes.
    EXPECT_NE(std::string(e.what()).find("'No'"), std::string::npos) << e.what();
  }
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.AsString("Name"), "kept");
}

TEST_P(BulkAppendTest, AwkwardValuesArriveUnchanged) {
  db::TableDef def;
  // Each value is hard to carry unchanged: tabs, newlines and backslashes in text, a zero byte in
  // a block, an inexact double and the lowest I8 value.
  def.fields = {Field("Text", db::FieldType::Str, 40),  Field("Block", db::FieldType::Bytes, 4),
                Field("When", db::FieldType::DateTime), Field("Day", db::FieldType::Date),
                Field("Amount", db::FieldType::F64),    Field("Flag", db::FieldType::Bool),
                Field("Small", db::FieldType::I8)};
  db->CreateTable("ODD", def);
  db::Table t(*db, "ODD", def);
  t.Open();
  db::Record odd(&def);
  odd.Set("Text", std::string("tab\there\nline \\N back\\slash æøå"));
  odd.Set("Block", db::Bytes{0, 9, 10, 92});
  // A leap day plus 3661 seconds, that is one hour, one minute and one second.
  odd.Set("When", db::DateTime(std::chrono::sys_days(std::chrono::year(2024) / 2 / 29)) + std::chrono::seconds(3661));
  odd.Set("Day", db::Date(std::chrono::year(1999) / 12 / 31));
  odd.Set("Amount", 0.1 + 0.2);
  odd.Set("Flag", true);
  odd.Set("Small", std::int64_t{-128});
  // A record with every field left null must read back as equal too.
  db::Record empty(&def);
  t.AppendRecords({odd, empty});
  ASSERT_EQ(t.RecordCount(), 2);
  // After the load the cursor stands on the first record appended.
  EXPECT_EQ(t.record(), odd);
  t.Next();
  EXPECT_EQ(t.record(), empty);
}

QV_ON_EVERY_BACKEND(BulkAppendTest);

}  // namespace
}  // namespace qv::test
