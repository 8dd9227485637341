// The table cursor: navigation in index order across read batches, ranges,
// key searches, filters, bookmarks, independent cursors, editing and the
// batch-read rule, on every backend.
#include <algorithm>
#include <optional>
#include <random>
#include <tuple>

#include "engine_fixture.h"

namespace qv::test {
namespace {

using db::FieldType;

// Two indexes give two orders over the same rows: idxAB by A then B, idxS by the S text.
db::TableDef Lines() {
  db::TableDef def;
  def.fields = {Field("A", FieldType::I32), Field("B", FieldType::I32), Field("S", FieldType::Name, 10)};
  def.indexes = {{"idxAB", {"A", "B"}, false}, {"idxS", {"S"}, false}};
  return def;
}

// One stored line as the test knows it.
struct Line {
  int a;
  std::optional<int> b;  // a null key orders as zero
  std::string s;
  int inserted;  // insertion order, which the row id follows
  // Equal keys tie-break on insertion order, which is how the test expects the index to order
  // duplicates.
  auto Order() const { return std::make_tuple(a, b.value_or(0), inserted); }
};

// S(0) is s199 and S(199) is s000, so idxS runs opposite to B, and "null" sorts before every s
// text.
std::string S(int i) { return fmt::format("s{:03}", 199 - i); }
std::string SOf(const db::Table& t) { return t.AsString("S"); }

std::vector<std::string> Reversed(std::vector<std::string> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

class CursorTest : public EngineTest {
 protected:
  // 200 lines with A = i % 4 and B = i in a shuffled order, and one line with
  // a null B in group 2: more than one read batch in all and within a group.
  void SetUp() override {
    EngineTest::SetUp();
    db->CreateTable("L", def);
    std::vector<int> order(200);
    for (int i = 0; i < 200; ++i) order[i] = i;
    // A fixed seed keeps the shuffled insertion order the same on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    // The null-B line is inserted first and gets insertion number 0.
    lines.push_back({2, std::nullopt, "null", 0});
    for (int i : order) lines.push_back({i % 4, i, S(i), static_cast<int>(lines.size())});

    t = std::make_unique<db::Table>(*db, "L", def);
    t->Open();
    // All 201 appends go through one transaction.
    db::Transaction tx(*db);
    for (const auto& l : lines) {
      t->Append();
      t->Set("A", l.a);
      if (l.b) t->Set("B", *l.b);
      t->Set("S", l.s);
      t->Post();
    }
    tx.Commit();
    // Taken before sorting: the order the rows were inserted, which a walk with no index must
    // reproduce.
    physical = Texts(lines);
    // Sorting by Order gives the idxAB order that every expectation below is built from.
    std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) { return x.Order() < y.Order(); });
    t->SetIndex("idxAB");
  }

  static std::vector<std::string> Texts(const std::vector<Line>& ls) {
    std::vector<std::string> out;
    for (const auto& l : ls) out.push_back(l.s);
    return out;
  }

  // Texts in index order of the lines whose leading key fields lie within
  // [lo, hi] (an empty bound is open).
  std::vector<std::string> Between(const std::vector<int>& lo, const std::vector<int>& hi) const {
    std::vector<Line> out;
    for (const auto& l : lines) {
      const int key[2] = {l.a, l.b.value_or(0)};
      // Only as many key fields as a bound has are compared, so lo {2} admits every line in group
      // 2 and an empty bound admits everything; a line passes when its key prefix is neither below
      // lo nor above hi.
      const bool from = !std::lexicographical_compare(key, key + lo.size(), lo.begin(), lo.end());
      const bool to = !std::lexicographical_compare(hi.begin(), hi.end(), key, key + hi.size());
      if (from && to) out.push_back(l);
    }
    return Texts(out);
  }

  std::vector<std::string> All() const { return Texts(lines); }

  static std::vector<db::Value> Key(const std::vector<int>& k) { return {k.begin(), k.end()}; }

  db::TableDef def = Lines();
  std::vector<Line> lines;  // in index order after SetUp
  std::vector<std::string> physical;
  std::unique_ptr<db::Table> t;
};

TEST_P(CursorTest, WalksBothWaysAcrossBatches) {
  EXPECT_EQ(WalkForward<std::string>(*t, SOf), All());
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(SOf(*t), All().back()) << "past the end the cursor stays on the last record";
  t->Next();
  EXPECT_TRUE(t->Eof());
  // Prior from the Eof state goes to the record before the last, not to the last itself.
  t->Prior();
  EXPECT_FALSE(t->Eof());
  EXPECT_EQ(SOf(*t), All()[All().size() - 2]);

  EXPECT_EQ(WalkBackward<std::string>(*t, SOf), Reversed(All()));
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(SOf(*t), All().front());

  // An empty index name walks in the stored order.
  t->SetIndex("");
  EXPECT_EQ(WalkForward<std::string>(*t, SOf), physical);
}

TEST_P(CursorTest, RangesAreInclusiveOnLeadingFields) {
  const std::pair<std::vector<int>, std::vector<int>> ranges[] = {
      {{1}, {2}},          // whole groups
      {{2}, {2}},          // one group, longer than a read batch
      {{1, 50}, {2, 60}},  // both fields, across groups
      {{2, 10}, {2, 30}},  // within one group
      {{2, 0}, {2, 2}},    // the null key counts as zero
      {{3, 100}, {}},      // open end
      {{5}, {9}},          // nothing
  };
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(fmt::format("range {} .. {}", fmt::join(lo, ","), fmt::join(hi, ",")));
    t->SetRange(Key(lo), Key(hi));
    const auto expected = Between(lo, hi);
    EXPECT_EQ(WalkForward<std::string>(*t, SOf), expected);
    EXPECT_EQ(WalkBackward<std::string>(*t, SOf), Reversed(expected));
    EXPECT_EQ(t->RecordCount(), static_cast<std::int64_t>(expected.size()));
  }
  // The last range, 5 to 9, holds nothing, so First sets Bof, Eof and IsEmpty together, and a
  // delete there fails.
  t->First();
  EXPECT_TRUE(t->Bof() && t->Eof() && t->IsEmpty()) << "an empty range has both ends";
  t->Next();
  EXPECT_EQ(EngineCodeOf([&] { t->Delete(); }), engine_code::kGeneral);

  t->CancelRange();
  // Without the range all 201 lines count again.
  EXPECT_EQ(t->RecordCount(), 201);
}

TEST_P(CursorTest, FindKeyAndFindNearest) {
  ASSERT_TRUE(t->FindKey(Key({2})));
  // A partial key {2} finds the first line of group 2, the null-B line, which comes before B = 2.
  EXPECT_EQ(SOf(*t), "null");
  ASSERT_TRUE(t->FindKey(Key({2, 6})));
  EXPECT_EQ(SOf(*t), S(6));
  // Group 2 holds B = 2, 6, 10, 14 and so on; there is no 7.
  EXPECT_FALSE(t->FindKey(Key({2, 7})));
  EXPECT_EQ(SOf(*t), S(6)) << "a failed search does not move";
  EXPECT_FALSE(t->Bof() || t->Eof());

  t->FindNearest(Key({2, 7}));
  // FindNearest goes to the next key up, (2, 10).
  EXPECT_EQ(SOf(*t), S(10));
  t->Next();
  EXPECT_EQ(SOf(*t), S(14));
  t->FindNearest(Key({3, 1000}));
  // A key past all lines leaves the cursor on the last one, (3, 199), with Eof set.
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(SOf(*t), S(199));

  EXPECT_EQ(t->Lookup(Key({3, 7}), "S"), db::Value(S(7)));
  // 8 % 4 is 0, so (3, 8) does not exist and Lookup gives an empty value.
  EXPECT_FALSE(t->Lookup(Key({3, 8}), "S").has_value());
  EXPECT_EQ(SOf(*t), S(199)) << "a lookup does not move";

  t->SetRange(Key({1}), Key({1}));
  // (2, 6) lies outside group 1; FindNearest (1, 100) lands on B = 101, the next B in group 1.
  EXPECT_FALSE(t->FindKey(Key({2, 6}))) << "searches stay within the range";
  t->FindNearest(Key({1, 100}));
  EXPECT_EQ(SOf(*t), S(101));
}

TEST_P(CursorTest, FilterSkipsRecordsWhileMoving) {
  // A null B has to read as 0 here and pass, as the expected list below assumes.
  t->SetFilter([](const db::Record& r) { return r.AsInt("B") % 3 == 0; });
  EXPECT_EQ(WalkForward<std::string>(*t, SOf), All()) << "a filter acts only when switched on";
  t->SetFiltered(true);
  std::vector<std::string> expected;
  for (const auto& l : lines)
    if (l.b.value_or(0) % 3 == 0) expected.push_back(l.s);
  EXPECT_EQ(WalkForward<std::string>(*t, SOf), expected);
  EXPECT_EQ(WalkBackward<std::string>(*t, SOf), Reversed(expected));
  EXPECT_EQ(t->RecordCount(), 201) << "the count ignores the filter";

  t->SetFilter([](const db::Record&) { return false; });
  // A filter rejecting every record, with filtering on, leaves both Bof and Eof set.
  EXPECT_TRUE(t->Bof() && t->Eof());
  t->SetFiltered(false);
  EXPECT_EQ(WalkForward<std::string>(*t, SOf), All());
}

TEST_P(CursorTest, BookmarksAndIndependentCursors) {
  // Group 1 runs 41, 45 and so on; the bookmark marks (1, 41).
  ASSERT_TRUE(t->FindKey(Key({1, 41})));
  const db::Bookmark mark = t->GetBookmark();
  t->Last();
  t->GotoBookmark(mark);
  EXPECT_EQ(SOf(*t), S(41));
  EXPECT_FALSE(t->Bof() || t->Eof());
  t->Next();
  EXPECT_EQ(SOf(*t), S(45)) << "moving on from a bookmark follows the index";

  // A second cursor on the same table, ordered by idxS; its Last is S(0), the highest text.
  db::Table u(*db, "L", def);
  u.SetIndex("idxS");
  u.Open();
  u.Last();
  EXPECT_EQ(SOf(u), S(0));
  // t steps back from (1, 45) to (1, 41) while u stays put.
  t->Prior();
  EXPECT_EQ(SOf(*t), S(41));
  EXPECT_EQ(SOf(u), S(0)) << "cursors move independently";

  ASSERT_TRUE(u.FindKey({S(41)}));
  // u deletes the line t's bookmark points at and appends (0, -1), which sorts before every other
  // line in idxAB.
  u.Delete();
  u.Append();
  u.Set("A", 0);
  u.Set("B", -1);
  u.Set("S", "new");
  u.Post();
  EXPECT_FALSE(t->BookmarkValid(mark));
  EXPECT_EQ(EngineCodeOf([&] { t->GotoBookmark(mark); }), engine_code::kGeneral);
  // One line deleted and one added leave the count at 201.
  EXPECT_EQ(t->RecordCount(), 201);
  t->Refresh();
  EXPECT_EQ(SOf(*t), S(45)) << "a refresh moves off a record deleted elsewhere";
  t->First();
  EXPECT_EQ(SOf(*t), "new");
}

TEST_P(CursorTest, GotoPositionReadsTheNthRecordOfTheOrder) {
  // Positions are zero-based within the current order.
  const auto all = All();
  const std::int64_t n = static_cast<std::int64_t>(all.size());
  for (std::int64_t at : {std::int64_t{0}, n / 2, n - 1}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(t->GotoPosition(at));
    EXPECT_EQ(SOf(*t), all[static_cast<size_t>(at)]);
  }
  ASSERT_TRUE(t->GotoPosition(n / 2));
  t->Next();
  EXPECT_EQ(SOf(*t), all[static_cast<size_t>(n / 2 + 1)]) << "moving on follows the index";
  t->Prior();
  t->Prior();
  EXPECT_EQ(SOf(*t), all[static_cast<size_t>(n / 2 - 1)]);

  const std::string before = SOf(*t);
  // n is one past the last position.
  EXPECT_FALSE(t->GotoPosition(n));
  EXPECT_FALSE(t->GotoPosition(-1));
  EXPECT_EQ(SOf(*t), before) << "a position out of range does not move";

  t->SetIndex("idxS");
  ASSERT_TRUE(t->GotoPosition(0));
  EXPECT_EQ(SOf(*t), "null") << "the position follows the current index";

  t->SetIndex("idxAB");
  const std::pair<std::vector<int>, std::vector<int>> ranges[] = {{{2}, {2}}, {{1, 50}, {2, 60}}};
  for (const auto& [lo, hi] : ranges) {
    t->SetRange(Key(lo), Key(hi));
    const auto expected = Between(lo, hi);
    const auto size = static_cast<std::int64_t>(expected.size());
    for (std::int64_t at : {std::int64_t{0}, size / 2, size - 1}) {
      ASSERT_TRUE(t->GotoPosition(at));
      EXPECT_EQ(SOf(*t), expected[static_cast<size_t>(at)]);
    }
    EXPECT_FALSE(t->GotoPosition(size)) << "the position counts within the range";
  }
  t->CancelRange();

  // With any filter switched on, positioning by number is refused.
  t->SetFilter([](const db::Record&) { return true; });
  t->SetFiltered(true);
  EXPECT_EQ(EngineCodeOf([&] { t->GotoPosition(1); }), engine_code::kGeneral);
}

TEST_P(CursorTest, EditingPositionsTheCursor) {
  // Appends (1, 1000), which sorts after (1, 197), the largest B in group 1, and before the null-B
  // line heading group 2.
  t->Append();
  t->Set("A", 1);
  t->Set("B", 1000);
  t->Set("S", "new");
  t->Post();
  EXPECT_EQ(SOf(*t), "new") << "a posted record is the current one";
  t->Next();
  EXPECT_EQ(SOf(*t), "null");
  t->Prior();
  t->Prior();
  EXPECT_EQ(SOf(*t), S(197));

  ASSERT_TRUE(t->FindKey(Key({1, 1000})));
  t->Edit();
  // Moving A to 3 puts the record after (3, 199), at the very end.
  t->Set("A", 3);
  t->Post();
  EXPECT_EQ(SOf(*t), "new") << "an edited key moves the record, and the cursor with it";
  t->Prior();
  EXPECT_EQ(SOf(*t), S(199));
  t->Next();
  // The first Next goes back onto the moved record, the second goes past it.
  t->Next();
  EXPECT_TRUE(t->Eof());

  ASSERT_TRUE(t->FindKey(Key({0, 4})));
  t->Edit();
  t->Set("S", "changed");
  // Cancel drops the unposted change and returns to browse mode, where Set is refused.
  t->Cancel();
  EXPECT_EQ(SOf(*t), S(4));
  t->Refresh();
  EXPECT_EQ(SOf(*t), S(4));
  EXPECT_EQ(EngineCodeOf([&] { t->Set("S", "x"); }), engine_code::kGeneral) << "browse mode";

  ASSERT_TRUE(t->FindKey(Key({2, 6})));
  t->Delete();
  EXPECT_EQ(SOf(*t), S(10)) << "a delete moves to the next record";
  t->Last();
  // The last record is still the moved (3, 1000); after deleting it the cursor sits on (3, 199).
  t->Delete();
  EXPECT_EQ(SOf(*t), S(199));
  EXPECT_TRUE(t->Eof()) << "deleting the last record leaves Eof on the new last one";

  // Each delete moves to the next record, so the loop ends once the table is empty.
  for (t->First(); !t->Eof();) t->Delete();
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(t->RecordCount(), 0);
}

// Records copied out of a cursor are kept by callers after the cursor is
// gone (a register's rows, an editor's record as it was at opening); their
// fields must still read (the address sanitizer catches the dangling case).
TEST_P(CursorTest, ARecordCopiedOutOfACursorOutlivesIt) {
  std::vector<db::Record> kept;
  {
    db::Table other(*db, "L", Lines());
    other.SetIndex("idxS");
    other.Open();
    // In idxS order the first three are null, s000 (i = 199) and s001 (i = 198, so A = 198 % 4 =
    // 2).
    for (other.First(); !other.Eof() && kept.size() < 3; other.Next()) kept.push_back(other.record());
  }
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].AsString("S"), "null");
  EXPECT_EQ(kept[2].AsString("S"), "s001");
  EXPECT_EQ(kept[2].AsInt("A"), 198 % 4);
}

TEST_P(CursorTest, RequiredFieldsMustHaveAValue) {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32, 0, true), Field("Name", FieldType::Name, 10)};
  db->CreateTable("Q", def);
  db::Table q(*db, "Q", def);
  q.Open();
  q.Append();
  q.Set("Name", "Eva");
  // Post without the required No fails with kGeneral.
  EXPECT_EQ(EngineCodeOf([&] { q.Post(); }), engine_code::kGeneral);
  EXPECT_EQ(q.state(), db::TableState::Insert) << "nothing typed is lost";
  q.Set("No", 1);
  q.Post();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.AsString("Name"), "Eva");
}

TEST_P(CursorTest, BatchReadNeedsCachedNext) {
  t->SetBatchRead(true);
  t->First();
  try {
    t->Next();
    FAIL() << "Next was allowed while batch reading";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), engine_code::kGeneral);
    EXPECT_STREQ(e.what(), "Cache is active - should use \"CachedNext\"");
  }
  std::vector<std::string> seen;
  // With batch reading on, CachedNext is the way forward and visits the same order.
  for (t->First(); !t->Eof(); t->CachedNext()) seen.push_back(SOf(*t));
  EXPECT_EQ(seen, All());
  t->SetBatchRead(false);
  t->First();
  t->Next();
  EXPECT_EQ(SOf(*t), All()[1]);
}

TEST_P(CursorTest, ReachesTheEndOfManyRecordsWithoutReadingThemAll) {
  db::TableDef def;
  def.fields = {Field("No", FieldType::I32), Field("Name", FieldType::Name, 10)};
  def.indexes = {{"idxNo", {"No"}, false}};
  db->CreateTable("Big", def);
  // 200000 rows are inserted straight through the backend with a recursive SQL query, bypassing
  // Table.
  db->backend().Exec(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) "
      "INSERT INTO \"Big\" (\"No\", \"Name\") SELECT x, 'n' FROM c");

  db::Table big(*db, "Big", def);
  big.SetIndex("idxNo");
  big.Open();
  // The filter sees every record the cursor steps over.
  long long examined = 0;
  big.SetFilter([&](const db::Record&) {
    ++examined;
    return true;
  });
  big.SetFiltered(true);
  big.Last();
  EXPECT_EQ(big.AsInt("No"), 200000);
  big.Prior();
  EXPECT_EQ(big.AsInt("No"), 199999);
  ASSERT_TRUE(big.FindKey({123456}));
  big.Next();
  EXPECT_EQ(big.AsInt("No"), 123457);
  // Fewer than 100 records examined shows that Last, Prior, FindKey and Next reach their targets
  // without stepping over the 200000 rows.
  EXPECT_LT(examined, 100);
  EXPECT_EQ(big.RecordCount(), 200000);
}

// Runs every cursor test on each backend.
QV_ON_EVERY_BACKEND(CursorTest);

}  // namespace
}  // namespace qv::test
