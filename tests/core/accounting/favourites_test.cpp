/*
 * Checks the favourite texts in tblFavText as MoveFavourite and CopyToFavourites change them. Both
 * functions act on the record where the fixture's tblFavText cursor stands, so StandOn places that
 * cursor first. Order reads the sort order on a second cursor of the same table so that reading
 * never moves it. SetUp leaves four known favourites in SortNo order, so each test starts from "a"
 * to "d" numbered 1 to 4 with No 11 to 14.
 */
#include "views/favourites.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/accounting_fixture.h"
#include "users/users.h"

namespace qv::accounting {
namespace {

using test::BackendKind;

class FavouritesTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    // Favourites "a".."d" with SortNo 1..4 (No 11..14), the seeds removed.
    auto& t = favs();
    // Each Delete moves the cursor, so First is called again until the table is empty.
    for (t.First(); !t.IsEmpty(); t.First()) t.Delete();
    for (int i = 0; i < 4; ++i) {
      t.Append();
      t.Set("No", std::int64_t{11 + i});
      t.Set("SortNo", std::int64_t{1 + i});
      t.Set("Text", std::string(1, static_cast<char>('a' + i)));
      t.Post();
    }
    t.SetIndex("idxSortNo");
  }

  db::Table& favs() { return fx.table("tblFavText"); }

  // (Text, SortNo) in SortNo order.
  std::vector<std::pair<std::string, long long>> Order() {
    std::vector<std::pair<std::string, long long>> out;
    // A separate cursor, opened on the same table name and structure, sees the stored rows.
    db::Table t(fx.db(), favs().name(), favs().def());
    t.Open();
    t.SetIndex("idxSortNo");
    for (t.First(); !t.Eof(); t.Next()) out.emplace_back(t.AsString("Text"), t.AsInt("SortNo"));
    return out;
  }

  void StandOn(const std::string& text) {
    // If Eof comes before the text, the ASSERT records a fatal failure, which leaves only this
    // helper.
    for (favs().First(); favs().AsString("Text") != text; favs().Next()) ASSERT_FALSE(favs().Eof());
  }

  test::OpenAccounting fx{GetParam()};
};

// Moving "c" up swaps its SortNo with "b"'s, and the cursor follows "c". Once "c" is first, a
// further move up returns false as a value, not as an error.
TEST_P(FavouritesTest, UpAndDownSwapSortNumbersAndFollowTheMovedOne) {
  StandOn("c");
  ASSERT_EQ(MoveFavourite(fx.acc(), true).value(), true);
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, long long>>{{"a", 1}, {"c", 2}, {"b", 3}, {"d", 4}}));
  EXPECT_EQ(favs().AsString("Text"), "c");
  ASSERT_EQ(MoveFavourite(fx.acc(), true).value(), true);
  EXPECT_EQ(MoveFavourite(fx.acc(), true).value(), false) << "the first one cannot go up";
  EXPECT_EQ(favs().AsString("Text"), "c");

  StandOn("d");
  EXPECT_EQ(MoveFavourite(fx.acc(), false).value(), false) << "the last one cannot go down";
  StandOn("b");
  ASSERT_EQ(MoveFavourite(fx.acc(), false).value(), true);
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, long long>>{{"c", 1}, {"a", 2}, {"d", 3}, {"b", 4}}));
  EXPECT_EQ(favs().AsString("Text"), "b");
}

// The new favourite takes SortNo 3, right after "b". "c" and "d" move from 3 and 4 to 5 and 6, and
// the text is trimmed.
TEST_P(FavouritesTest, CopyMakesRoomAfterTheCurrentOne) {
  StandOn("b");  // SortNo 2: the later ones grow by 2
  auto no = CopyToFavourites(fx.acc(), "  Rent March ");
  ASSERT_TRUE(no) << no.error();
  EXPECT_EQ(*no, 15) << "one above the highest No";
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, long long>>{
                         {"a", 1}, {"b", 2}, {"Rent March", 3}, {"c", 5}, {"d", 6}}));
  EXPECT_EQ(favs().AsString("Text"), "Rent March") << "the module's cursor stands on the new favourite";
  EXPECT_EQ(favs().AsInt("No"), 15);

  // After the last favourite (SortNo 6) the new one simply takes 7.
  StandOn("d");  // the last one: nothing to shift
  ASSERT_TRUE(CopyToFavourites(fx.acc(), "Tail"));
  EXPECT_EQ(Order().back(), (std::pair<std::string, long long>{"Tail", 7}));

  // A blank text and a 46-character text are both refused.
  EXPECT_FALSE(CopyToFavourites(fx.acc(), "   "));
  EXPECT_FALSE(CopyToFavourites(fx.acc(), std::string(46, 'x')));
  EXPECT_EQ(Order().size(), 6u) << "refused texts add nothing";
}

// With no rows, both the new No and its SortNo start at 1.
TEST_P(FavouritesTest, CopyIntoAnEmptyRegisterStartsAtOne) {
  for (favs().First(); !favs().IsEmpty(); favs().First()) favs().Delete();
  auto no = CopyToFavourites(fx.acc(), "First");
  ASSERT_TRUE(no) << no.error();
  EXPECT_EQ(*no, 1);
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, long long>>{{"First", 1}}));
}

TEST_P(FavouritesTest, ChangesNeedAccountsRights) {
  const auto before = Order();
  StandOn("b");
  // At both of these rights levels, moving fails with the rights warning and copying fails, and
  // the order stays unchanged.
  for (int level : {kBrowseOnly, kManageVouchers}) {
    fx.acc().login.rights_level = level;
    auto moved = MoveFavourite(fx.acc(), true);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), RightsWarningText());
    EXPECT_FALSE(CopyToFavourites(fx.acc(), "x"));
  }
  EXPECT_EQ(Order(), before);
}

QV_ON_EVERY_BACKEND(FavouritesTest);

}  // namespace
}  // namespace qv::accounting
