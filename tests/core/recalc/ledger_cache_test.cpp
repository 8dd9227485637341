// Finding ledger entries by number: the first entry of a number wins,
// numbers outside and between those held are not found, whether the numbers
// lie close together or far apart, and an entry appended after a search is
// found by the next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "recalc/ledger_cache.h"

namespace qv::recalc {
namespace {

LedgerEntry Entry(std::int32_t no, std::int32_t group) {
  LedgerEntry e;
  e.no = no;
  e.group_no = group;
  return e;
}

TEST(LedgerCacheTest, FindsTheFirstEntryOfANumberAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> numbers;
    std::vector<std::int32_t> absent;
  };
  const Case cases[] = {
      {"accounts and debtors close together", {1000, 1020, -10001, -12000, 2990}, {1010, -10002, -12001, 2991, 0}},
      {"numbers far apart",
       {std::numeric_limits<std::int32_t>::min(), 5, std::numeric_limits<std::int32_t>::max()},
       {4, 6, std::numeric_limits<std::int32_t>::max() - 1}},
      {"a single number", {7}, {6, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LedgerCache cache;
    for (const auto no : c.numbers) cache.Append(Entry(no, 1));
    cache.Append(Entry(c.numbers.front(), 2));  // a second entry of the same number
    for (const auto no : c.numbers) {
      const LedgerEntry* found = cache.Find(no);
      ASSERT_NE(found, nullptr) << no;
      EXPECT_EQ(found->no, no);
      EXPECT_EQ(found->group_no, 1) << no;
    }
    for (const auto no : c.absent) EXPECT_EQ(cache.Find(no), nullptr) << no;
    EXPECT_EQ(cache.Find(std::numeric_limits<std::int64_t>::min()), nullptr);
    EXPECT_EQ(cache.Find(std::numeric_limits<std::int64_t>::max()), nullptr);

    cache.Append(Entry(c.absent.front(), 3));
    ASSERT_NE(cache.Find(c.absent.front()), nullptr);
    EXPECT_EQ(cache.Find(c.absent.front())->group_no, 3);
  }
  EXPECT_EQ(LedgerCache().Find(1), nullptr);
}

}  // namespace
}  // namespace qv::recalc
