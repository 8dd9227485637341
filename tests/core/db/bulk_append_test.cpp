#include "engine_fixture.h"

namespace qv::test {
namespace {

class BulkAppendTest : public EngineTest {
 protected:
  db::TableDef Def() const {
    db::TableDef def;
    def.fields = {Field("No", db::FieldType::I32, 0, true), Field("Name", db::FieldType::Name, 20),
                  Field("Sum", db::FieldType::F64)};
    def.indexes = {{"idxNo", {"No"}, false}};
    return def;
  }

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
  EXPECT_EQ(t.AsInt("No"), 1);  // stands on the first record of the index
  ASSERT_TRUE(t.FindKey({std::int64_t{1234}}));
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
  EXPECT_EQ(t.AsString("Name"), "Line 19998");  // the older of the two records numbered 2
  t.Next();
  EXPECT_EQ(t.AsString("Name"), "Line 1");
  t.Last();
  EXPECT_EQ(t.AsInt("No"), 20000);
  EXPECT_EQ(db->ReadStructure("BULK").indexes, def.indexes);
}

TEST_P(BulkAppendTest, AMissingRequiredFieldWritesNothing) {
  const auto def = Def();
  db->CreateTable("BULK", def);
  db::Table t(*db, "BULK", def);
  t.Open();
  auto records = Records(def, 10);
  records[7].Clear("No");
  EXPECT_NE(EngineCodeOf([&] { t.AppendRecords(records); }), 0);
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_P(BulkAppendTest, AwkwardValuesArriveUnchanged) {
  db::TableDef def;
  def.fields = {Field("Text", db::FieldType::Str, 40), Field("Block", db::FieldType::Bytes, 4),
                Field("When", db::FieldType::DateTime), Field("Day", db::FieldType::Date),
                Field("Amount", db::FieldType::F64), Field("Flag", db::FieldType::Bool), Field("Small", db::FieldType::I8)};
  db->CreateTable("ODD", def);
  db::Table t(*db, "ODD", def);
  t.Open();
  db::Record odd(&def);
  odd.Set("Text", std::string("tab\there\nline \\N back\\slash æøå"));
  odd.Set("Block", db::Bytes{0, 9, 10, 92});
  odd.Set("When", db::DateTime(std::chrono::sys_days(std::chrono::year(2024) / 2 / 29)) + std::chrono::seconds(3661));
  odd.Set("Day", db::Date(std::chrono::year(1999) / 12 / 31));
  odd.Set("Amount", 0.1 + 0.2);
  odd.Set("Flag", true);
  odd.Set("Small", std::int64_t{-128});
  db::Record empty(&def);
  t.AppendRecords({odd, empty});
  ASSERT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.record(), odd);
  t.Next();
  EXPECT_EQ(t.record(), empty);
}

QV_ENGINE_SUITE(BulkAppendTest);

}  // namespace
}  // namespace qv::test
