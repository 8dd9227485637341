#include <gtest/gtest.h>

#include "base/text.h"

namespace qv::text {
namespace {

TEST(TextTest, EqualsNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"idxNo", "IDXNO", true},  {"No", "no", true},     {"No", "Nr", false}, {"@", "`", false},
      {"[", "{", false},         {"Ærlig", "æRLIG", true}, {"Åse", "Ase", false}, {"", "", true},
      {"abc", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextTest, ParsingIsStrict) {
  EXPECT_EQ(ParseInt(" 42 "), 42);
  EXPECT_EQ(ParseInt("-7"), -7);
  EXPECT_FALSE(ParseInt("4 2"));
  EXPECT_FALSE(ParseInt("12a"));
  EXPECT_FALSE(ParseInt(""));
  EXPECT_FALSE(ParseInt("99999999999999999999"));
  EXPECT_EQ(ParseDouble("1.5"), 1.5);
  EXPECT_FALSE(ParseDouble("1,5"));
}

TEST(TextTest, ColumnsAndCharacters) {
  EXPECT_EQ(Column("Assets | Eiendeler | 1 | B ", 3), "B");
  EXPECT_EQ(Column("a|b", 5), "");
  EXPECT_EQ(Length("Østby"), 5u);
  EXPECT_EQ(Left("Østby", 2), "Øs");
  EXPECT_EQ(Upper("østby é"), "ØSTBY É");
}

}  // namespace
}  // namespace qv::text
