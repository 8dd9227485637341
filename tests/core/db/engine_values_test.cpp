// Field values through the engine and the orders of keys: names by the
// locale, codes without regard to case, the descending index. The orders are
// the same on every backend.
#include <algorithm>
#include <cstring>

#include "db/record.h"
#include "db/value_text.h"
#include "engine_fixture.h"

namespace qv::test {
namespace {

using db::FieldType;
using namespace std::chrono;

// Returns a zero-filled 104-byte block with the doubles copied in native byte order; at most 104
// bytes are taken, so exactly 13 doubles fill it and any beyond that are dropped.
db::Bytes LedgerBlock(const std::vector<double>& values) {
  db::Bytes block(104, 0);
  std::memcpy(block.data(), values.data(), std::min<size_t>(104, values.size() * sizeof(double)));
  return block;
}

// One field for each type, so a single record covers every conversion; the three texts are ten
// wide and the bytes 104.
db::TableDef EveryType() {
  db::TableDef def;
  def.fields = {Field("B", FieldType::Bool),     Field("U8", FieldType::U8),       Field("U16", FieldType::U16),
                Field("U32", FieldType::U32),    Field("I8", FieldType::I8),       Field("I16", FieldType::I16),
                Field("I32", FieldType::I32),    Field("F", FieldType::F64),       Field("D", FieldType::Date),
                Field("T", FieldType::DateTime), Field("S", FieldType::Str, 10),   Field("N", FieldType::Name, 10),
                Field("Z", FieldType::ZStr, 10), Field("Y", FieldType::Bytes, 104)};
  return def;
}

class ValuesTest : public EngineTest {};

TEST_P(ValuesTest, EveryFieldTypeRoundTrips) {
  const auto def = EveryType();
  db->CreateTable("V", def);
  const db::Date day = sys_days(year(2004) / February / 29);
  // Row 0 holds one bound of each integer type, a leap day and a full 104-byte block; row 1 holds
  // the other bounds, years 1 and 9999, and empty texts and bytes; row 2 holds only default
  // Values, that is nulls.
  const std::vector<std::vector<db::Value>> rows = {
      {true, std::int64_t{255}, std::int64_t{65535}, std::int64_t{4294967295}, std::int64_t{-128}, std::int64_t{-32768},
       std::int64_t{-2147483648LL}, 0.1, day, db::DateTime(day) + hours(23) + minutes(59) + seconds(58),
       std::string("Kode-æøÅ"), std::string("Ærlig Åse"), std::string("zøå"),
       LedgerBlock({0.0, -1.5, 1e300, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 123456789.125})},
      {false, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{127}, std::int64_t{32767},
       std::int64_t{2147483647}, -2.5e-300, db::Date(sys_days(year(1) / 1 / 1)),
       db::DateTime(sys_days(year(9999) / 12 / 31)), std::string(""), std::string(""), std::string(""), db::Bytes{}},
      std::vector<db::Value>(def.fields.size()),  // every field null
  };

  std::vector<db::Bookmark> marks;
  {
    db::Table t(*db, "V", def);
    t.Open();
    for (const auto& values : rows) {
      t.Append();
      // Values are set by field name in the order of the definition, and the bookmark taken after
      // Post is used later to find each row again.
      for (size_t i = 0; i < values.size(); ++i) t.Set(def.fields[i].name, values[i]);
      t.Post();
      marks.push_back(t.GetBookmark());
      EXPECT_EQ(t.record().values(), values) << "the posted record as read back";
    }
  }
  // A second Table object on the same table, so the values below are read back from storage and
  // not from the first object's record.
  db::Table t(*db, "V", def);
  t.Open();
  for (size_t r = 0; r < rows.size(); ++r) {
    t.GotoBookmark(marks[r]);
    for (size_t i = 0; i < def.fields.size(); ++i)
      EXPECT_EQ(t.Get(def.fields[i].name), rows[r][i]) << "row " << r << " field " << def.fields[i].name;
  }
  t.GotoBookmark(marks[0]);
  // 4294967295 is too large for 32 signed bits and must come back whole as a 64-bit integer.
  EXPECT_EQ(t.AsInt("U32"), 4294967295);
  EXPECT_DOUBLE_EQ(t.AsFloat("F"), 0.1);
  EXPECT_EQ(t.AsString("N"), "Ærlig Åse");
  EXPECT_TRUE(t.AsBool("B"));
  EXPECT_EQ(t.AsBytes("Y").size(), 104u);
  t.GotoBookmark(marks[2]);
  // A null reads as an empty text and as 0 through the As methods; only IsNull tells it apart from
  // those values.
  EXPECT_TRUE(t.IsNull("S"));
  EXPECT_EQ(t.AsString("S"), "");
  EXPECT_EQ(t.AsInt("I32"), 0);
  t.GotoBookmark(marks[1]);
  EXPECT_FALSE(t.IsNull("S")) << "an empty text is not null";
}

TEST(Coerce, ConvertsToTheFieldType) {
  const db::Date day = sys_days(year(2004) / May / 6);
  // A value, the type and width to coerce it to, and the value expected.
  struct Case {
    db::Value in;
    FieldType type;
    int size;
    db::Value out;
  } cases[] = {
      {2.6, FieldType::I32, 0, std::int64_t{3}},
      {std::string(" 42 "), FieldType::U16, 0, std::int64_t{42}},
      {true, FieldType::U8, 0, std::int64_t{1}},
      {std::int64_t{5}, FieldType::F64, 0, 5.0},
      {std::string("1.25"), FieldType::F64, 0, 1.25},
      {std::int64_t{0}, FieldType::Bool, 0, false},
      {std::string("ÆØÅæøåX"), FieldType::Name, 5, std::string("ÆØÅæøåX")},  // the width is checked on write
      {std::string("ab\0cd", 5), FieldType::ZStr, 10, std::string("ab")},
      {std::string("ab\0cd", 5), FieldType::Str, 10, std::string("ab\0cd", 5)},
      {std::int64_t{1234}, FieldType::Str, 3, std::string("1234")},
      {db::DateTime(day) + hours(7), FieldType::Date, 0, day},
      {day, FieldType::DateTime, 0, db::DateTime(day)},
      {std::string("2004-05-06"), FieldType::Date, 0, day},
      {std::string("2004-05-06 07:08:09"), FieldType::DateTime, 0,
       db::DateTime(day) + hours(7) + minutes(8) + seconds(9)},
      {db::Bytes{1, 2, 3}, FieldType::Bytes, 104, db::Bytes{1, 2, 3}},
      {db::Value{}, FieldType::I32, 0, db::Value{}},
  };
  // The cases show that 2.6 rounds to 3, " 42 " is trimmed, ZStr ends at the first NUL while Str
  // keeps it, the width is not enforced here ("1234" in a Str of 3), a DateTime loses its time as
  // a Date, and a null stays null.
  for (const auto& c : cases) EXPECT_EQ(db::Coerce(c.in, c.type, c.size), c.out) << db::FieldTypeName(c.type);

  // Text that is not a number, a day that does not exist, bytes as a number, a word that is not a
  // boolean and a date as a float cannot be coerced.
  const std::pair<db::Value, FieldType> invalid[] = {
      {std::string("abc"), FieldType::I32},
      {std::string("2004-02-30"), FieldType::Date},
      {db::Bytes{1}, FieldType::I32},
      {std::string("maybe"), FieldType::Bool},
      {day, FieldType::F64},
  };
  // The init-captures copy the structured-binding names because a lambda cannot capture those
  // names directly before C++20.
  for (const auto& [in, type] : invalid)
    EXPECT_EQ(EngineCodeOf([&in = in, type = type] { db::Coerce(in, type, 0); }), engine_code::kGeneral)
        << db::FieldTypeName(type);
}

TEST_P(ValuesTest, ValuesOutsideAFieldsRangeOrWidthAreRefusedByName) {
  const auto def = EveryType();
  db->CreateTable("V", def);
  db::Table t(*db, "V", def);
  t.Open();
  struct Case {
    const char* field;
    db::Value value;
  };
  // Each value lies one step outside its field: past an integer bound, 255.5 rounding to 256,
  // eleven characters in a text ten wide, twelve characters in N, and 105 bytes in a 104-byte
  // field.
  const Case refused[] = {
      {"U8", std::int64_t{256}},
      {"U8", std::int64_t{-1}},
      {"U16", std::int64_t{65536}},
      {"U32", std::int64_t{-1}},
      {"U32", std::int64_t{4294967296}},
      {"I8", std::int64_t{128}},
      {"I16", std::int64_t{-32769}},
      {"I32", std::int64_t{2147483648LL}},
      {"U8", 255.5},  // rounds to 256
      {"S", std::string("abcdefghijk")},
      {"N", std::string("ÆØÅæøåÆØÅæøå")},
      {"Z", std::string(11, 'z')},
      {"Y", db::Bytes(105, 1)},
  };
  for (const auto& c : refused) {
    t.Append();
    // Set accepts the value; it is refused only at Post, with kGeneral and a message naming the
    // field and the table, as "'U8' of V".
    t.Set(c.field, c.value);
    try {
      t.Post();
      ADD_FAILURE() << c.field << " took " << db::ValueToText(c.value);
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), engine_code::kGeneral);
      EXPECT_NE(std::string(e.what()).find(std::string("'") + c.field + "' of V"), std::string::npos) << e.what();
    }
    // Cancel drops the refused record so the next case starts a new one, and in the end no record
    // is stored.
    t.Cancel();
  }
  EXPECT_EQ(t.RecordCount(), 0);

  // The edges themselves fit; a text is measured in characters, not bytes.
  t.Append();
  t.Set("U8", std::int64_t{255});
  t.Set("I8", std::int64_t{-128});
  // Ten characters that take twenty bytes in UTF-8, so the ten-character width of N is met.
  t.Set("N", std::string("ÆØÅæøåÆØÅæ"));
  t.Set("Y", db::Bytes(104, 1));
  t.Post();
  EXPECT_EQ(t.AsString("N"), "ÆØÅæøåÆØÅæ");

  // A bulk write with one value too large writes nothing.
  std::vector<db::Record> records(3, db::Record(&def));
  for (auto& r : records) r.Set("U8", std::int64_t{1});
  records[2].Set("U8", std::int64_t{300});
  EXPECT_EQ(EngineCodeOf([&] { t.AppendRecords(records); }), engine_code::kGeneral);
  EXPECT_EQ(t.RecordCount(), 1);
}

// Only idxNo has its flag set; the descending test below walks it from the highest number down.
db::TableDef Register() {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32), Field("Name", FieldType::Name, 20), Field("Code", FieldType::Str, 6)};
  def.indexes = {{"idxNo", {"No"}, true}, {"idxName", {"Name"}, false}, {"idxCode", {"Code"}, false}};
  return def;
}

void Add(db::Table& t, int no, const std::string& name, const std::string& code) {
  t.Append();
  t.Set("No", no);
  t.Set("Name", name);
  t.Set("Code", code);
  t.Post();
}

// Names in insertion order, so the expected list shows both the locale order and how ties come
// out: EVA, added before Eva, comes first.
TEST_P(ValuesTest, NamesOrderByTheLocaleWithoutRegardToCase) {
  db->CreateTable("R", Register());
  db::Table t(*db, "R", Register());
  t.Open();
  int no = 0;
  for (const char* name : {"Ærlig", "apal", "Østby", "Zorro", "EVA", "Åse", "éclair", "Eva"}) Add(t, ++no, name, "");
  t.SetIndex("idxName");
  // é sorts with e, and Æ, Ø, Å follow Z in this order.
  const std::vector<std::string> expected = {"apal", "éclair", "EVA", "Eva", "Zorro", "Ærlig", "Østby", "Åse"};
  EXPECT_EQ(WalkForward<std::string>(t, NameOf), expected);
  EXPECT_EQ(WalkBackward<std::string>(t, NameOf), std::vector<std::string>(expected.rbegin(), expected.rend()));

  const std::pair<const char*, const char*> finds[] = {
      {"zorro", "Zorro"}, {"ÅSE", "Åse"}, {"eva", "EVA"}, {"ÉCLAIR", "éclair"}};
  for (const auto& [key, found] : finds) {
    // Lookups ignore case: "eva" lands on EVA, the first of the two equal keys.
    ASSERT_TRUE(t.FindKey({std::string(key)})) << key;
    EXPECT_EQ(t.AsString("Name"), found);
  }
  // "Ase" does not match "Åse", because accents are significant.
  EXPECT_FALSE(t.FindKey({std::string("Ase")})) << "accents are significant";
  // FindNearest goes to the first key at or after the one given: "b" reaches éclair, sorted as e,
  // and "zz" reaches Ærlig, the first name after Z.
  t.FindNearest({std::string("b")});
  EXPECT_EQ(t.AsString("Name"), "éclair");
  t.FindNearest({std::string("zz")});
  EXPECT_EQ(t.AsString("Name"), "Ærlig");
}

TEST_P(ValuesTest, CodesOrderByLowerCaseCodePoints) {
  db->CreateTable("R", Register());
  db::Table t(*db, "R", Register());
  t.Open();
  int no = 0;
  // Codes are numbered 1 to 9 in this order; "ab" is number 5 and "AB" number 8.
  for (const char* code : {"b2", "A1", "é1", "a3", "ab", "B1", "Z9", "AB", "a"}) Add(t, ++no, "", code);
  t.SetIndex("idxCode");
  // Lower-cased code points decide: "a" precedes "A1" as a shorter prefix, é (U+00E9) follows
  // every ASCII letter, and the equal ab and AB keep the order they were added.
  EXPECT_EQ(WalkForward<std::string>(t, [](const db::Table& x) { return x.AsString("Code"); }),
            (std::vector<std::string>{"a", "A1", "a3", "ab", "AB", "B1", "b2", "Z9", "é1"}));
  // "aB" matches both ab and AB and finds number 5, the first of them.
  ASSERT_TRUE(t.FindKey({std::string("aB")}));
  EXPECT_EQ(t.AsInt("No"), 5);
}

TEST_P(ValuesTest, DescendingIndexListsNegativeNumbersByShownNumber) {
  db->CreateTable("R", Register());
  db::Table t(*db, "R", Register());
  t.Open();
  // Numbers are added out of order so the walk shows the index order and not insertion order.
  for (int no : {-12, -100, -7, -3}) Add(t, no, "", "");
  t.SetIndex("idxNo");
  const auto number = [](const db::Table& x) { return x.AsInt("No"); };
  EXPECT_EQ(WalkForward<std::int64_t>(t, number), (std::vector<std::int64_t>{-3, -7, -12, -100}));
  // Range bounds and the nearest key follow the order of the index.
  t.SetRange({-5}, {-50});
  EXPECT_EQ(WalkForward<std::int64_t>(t, number), (std::vector<std::int64_t>{-7, -12}));
  EXPECT_EQ(t.RecordCount(), 2);
  t.CancelRange();
  // In this order the first key at or after -10 is -12, not -7.
  t.FindNearest({-10});
  EXPECT_EQ(t.AsInt("No"), -12);
}

QV_ON_EVERY_BACKEND(ValuesTest);

}  // namespace
}  // namespace qv::test
