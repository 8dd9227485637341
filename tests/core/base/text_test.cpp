/*
 * Checks the text helpers: case-insensitive comparison, strict number parsing, column splitting,
 * character-based length and case, and the check that names why a text cannot be stored.
 */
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
  // Letters fold with their case, Æ and æ included; non-letters that differ only by the ASCII case
  // bit, such as @ and `, stay unequal, and Å does not match A.
  const Case cases[] = {
      {"idxNo", "IDXNO", true}, {"No", "no", true},    {"No", "Nr", false}, {"@", "`", false},      {"[", "{", false},
      {"Ærlig", "æRLIG", true}, {"Åse", "Ase", false}, {"", "", true},      {"abc", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextTest, ParsingIsStrict) {
  // Spaces around the number are allowed; anything inside or after it, an empty text and a value
  // too big for the result are refused.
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
  // Columns split on '|', count from zero and are trimmed; a column past the end is empty. Length
  // and Left count characters, not bytes.
  EXPECT_EQ(Column("Assets | Eiendeler | 1 | B ", 3), "B");
  EXPECT_EQ(Column("a|b", 5), "");
  EXPECT_EQ(Length("Østby"), 5u);
  EXPECT_EQ(Left("Østby", 2), "Øs");
  EXPECT_EQ(Upper("østby é"), "ØSTBY É");
}

// Control characters are placed by 1-based character, invalid UTF-8 by 1-based byte, and a
// storable text gives an empty problem.
TEST(TextTest, TextsThatCannotBeStoredAreNamedWithTheReason) {
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"Østby € 😀", ""},
      {std::string("a\0b", 3), "control character U+0000 at character 2"},
      {"æ\x7F", "control character U+007F at character 2"},
      {"\xC2\x85", "control character U+0085 at character 1"},
      {"ab\xFF", "invalid UTF-8 at byte 3"},
      {"\xC3", "invalid UTF-8 at byte 1"},              // cut short
      {"\xC0\xAF", "invalid UTF-8 at byte 1"},          // overlong "/"
      {"\xED\xA0\x80", "invalid UTF-8 at byte 1"},      // a surrogate
      {"\xF4\x90\x80\x80", "invalid UTF-8 at byte 1"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(PlainTextProblem(c.text), c.problem) << c.text;

  // Each byte that is not valid UTF-8 becomes a \x escape with two hex digits, while valid
  // characters pass through.
  EXPECT_EQ(EscapeInvalidUtf8("Sa\xFFle ø"), "Sa\\xFFle ø");
  EXPECT_EQ(EscapeInvalidUtf8("\xC3"), "\\xC3");
  EXPECT_EQ(EscapeInvalidUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));  // valid UTF-8 stays as it is
}

}  // namespace
}  // namespace qv::text
