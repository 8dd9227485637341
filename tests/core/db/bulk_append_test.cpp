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

TEST_P(BulkAppendTest, StoresManyRecordsOverSeveralStatements) {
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

QV_ENGINE_SUITE(BulkAppendTest);

}  // namespace
}  // namespace qv::test
