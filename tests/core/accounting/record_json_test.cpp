/*
 * Checks that RecordFromJson refuses any line the shortcut-detail record cannot hold, each with
 * its own error text, and that a record written by RecordToJson reads back unchanged into a fresh
 * record.
 */
#include "exchange/record_json.h"

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

namespace qv::accounting {
namespace {

// Shortcut details: No is a signed 32-bit field, Sum a double.
db::Record ShortcutDetail() { return db::Record(&catalogue::ByLetter('Q')->def); }

TEST(RecordJson, RefusesWhatTheFieldCannotHold) {
  struct Case {
    const char* line;
    const char* error_part;
  };
  const Case cases[] = {
      {R"({"Sum":1e500})", "not valid JSON"},         // beyond a double: the parser's own range error
      {R"({"No":18446744073709551615})", "outside"},  // would wrap to -1 if cast blindly
      {R"({"No":9223372036854775808})", "outside"},
      {R"({"No":2147483648})", "outside"},
      {R"({"No":1.5})", "whole number"},
      {R"({"Sum":"12"})", "finite number"},
      {R"({"Nope":1})", "unknown field Nope"},
      {R"([1,2])", "JSON object"},
      {R"({"No":)", "not valid JSON"},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so a value read from one line cannot carry into the next.
    auto record = ShortcutDetail();
    auto read = RecordFromJson(c.line, record);
    // ASSERT rather than EXPECT, so error() is only read from a failed result.
    ASSERT_FALSE(read) << c.line;
    EXPECT_NE(read.error().find(c.error_part), std::string::npos) << c.line << " -> " << read.error();
  }
}

TEST(RecordJson, ReadsBackWhatItWrites) {
  auto record = ShortcutDetail();
  // -2147483648 is the lowest value the signed 32-bit No can hold, so the round trip covers that
  // bound, and -0.125 is exact in a double.
  ASSERT_TRUE(RecordFromJson(R"({"No":-2147483648,"Sum":-0.125,"Text":"Rent"})", record));
  auto again = ShortcutDetail();
  ASSERT_TRUE(RecordFromJson(RecordToJson(record), again));
  // Comparing the two written texts covers every field at once, not only the No checked below.
  EXPECT_EQ(RecordToJson(again), RecordToJson(record));
  EXPECT_EQ(std::get<std::int64_t>(again.At(again.def().FieldIndex("No"))), -2147483648LL);
}

}  // namespace
}  // namespace qv::accounting
