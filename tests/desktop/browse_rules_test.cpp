// The browse window's headless rules: search conversions, rights per page,
// sort lists and the balance headings.
#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "base/text.h"
#include "support/accounting_fixture.h"
#include "users/users.h"
#include "views/browse_rules.h"

namespace qv::accounting {
namespace {

// A search context for 2026 with one mask per dimension level. Only level 2 is alphanumeric, so
// SearchKey pads numeric levels with their own mask and packs level 2.
SearchContext Context() {
  SearchContext ctx;
  ctx.year = 2026;
  ctx.masks = {"9999", "999999", "AAAA", "99"};
  ctx.alphanumeric = {false, false, true, false};
  return ctx;
}

// Numeric codes are padded on the right with zeros to the mask: "12" becomes "1200" under 9999 and
// "120000" under 999999. On the date index, "1503" is 15 March, 3 * 256 + 15 = 783, while "153"
// and 30 February give "0". On idxDeptNo_Per, "7" is padded by the department mask to "7000"; on
// idxDim3No_Per, "5" is padded by the two-digit mask to "50".
TEST(BrowseSearchKey, ConvertsTheTypedTextByPageAndOrder) {
  struct Case {
    BrowsePage page;
    const char* index;
    const char* typed;
    const char* key;
  };
  const Case cases[] = {
      {BrowsePage::kDim0, "idxNo", "12", "1200"},      // padded to the four-character mask
      {BrowsePage::kDim1, "idxNo", " 12 ", "120000"},  // trimmed, own level's mask
      {BrowsePage::kDim0, "idxNo", "12345", "12345"},  // longer than the mask: as typed
      {BrowsePage::kDim0, "idxNo", "x1", "-1"},        // not a number
      {BrowsePage::kDim0, "idxNo", "*", "0000"},       // a lone "*" is 0
      {BrowsePage::kAccounts, "idxNo", "*", "0"},
      {BrowsePage::kPayables, "idxNo", "*12*", "-12*"},  // only the first "*" becomes "-"
      {BrowsePage::kTransactions, "idxDate_VNo", "1503", "783"},
      {BrowsePage::kTransactions, "idxDate_VNo", "153", "0"},
      {BrowsePage::kTransactions, "idxDate_VNo", "3002", "0"},  // no 30 February
      {BrowsePage::kCurrencies, "idxDate_No", "0101", "257"},
      {BrowsePage::kCurrencies, "idxCurr_Date", "0101", "0101"},
      {BrowsePage::kTransactions, "idxDeptNo_Per", "7", "7000"},
      {BrowsePage::kTransactions, "idxDim3No_Per", "5", "50"},
      {BrowsePage::kTransactions, "idxVNo", "1503", "1503"},
  };
  // Each case builds a fresh Context, so one conversion cannot affect the next.
  for (const auto& c : cases) {
    EXPECT_EQ(SearchKey(c.page, c.index, c.typed, Context()), c.key) << c.typed << " on " << c.index;
  }
  // An alphanumeric level searches the packed code, not padded.
  const std::string packed = SearchKey(BrowsePage::kDim2, "idxNo", "ab", Context());
  // The packed code of an alphanumeric level does not depend on letter case, and it is a real key,
  // unlike the "-1" of a non-number.
  EXPECT_EQ(packed, SearchKey(BrowsePage::kDim2, "idxNo", "AB", Context()));
  EXPECT_NE(packed, "-1");
  // A name index takes the text unchanged, cut at 255 characters.
  EXPECT_EQ(SearchKey(BrowsePage::kDim2, "idxNativeName", "ab", Context()), "ab");
  EXPECT_EQ(SearchKey(BrowsePage::kAccounts, "idxNativeName", std::string(300, 'x'), Context()).size(), 255u);
}

TEST(BrowseRights, ModifyAndGroupsFollowTheRightsLevel) {
  // No page is editable without at least voucher rights. Voucher rights edit only the
  // transactions, and accounts rights edit every page. Groups open only on the accounts and
  // payables pages, and only with accounts or administration rights.
  for (int p = 0; p < kBrowsePageCount; ++p) {
    const auto page = static_cast<BrowsePage>(p);
    EXPECT_FALSE(MayModify(page, kNoAccess));
    EXPECT_FALSE(MayModify(page, kBrowseOnly));
    EXPECT_EQ(MayModify(page, kManageVouchers), page == BrowsePage::kTransactions);
    EXPECT_TRUE(MayModify(page, kManageAccounts));
    const bool group_page = page == BrowsePage::kAccounts || page == BrowsePage::kPayables;
    EXPECT_FALSE(GroupsEnabled(page, kManageVouchers));
    EXPECT_EQ(GroupsEnabled(page, kManageAccounts), group_page);
    EXPECT_EQ(GroupsEnabled(page, kAdministration), group_page);
  }
}

TEST(BrowseSortList, ListsTheDimensionLevelsInUse) {
  const std::array<std::string, 4> captions{"Department", "Project", "Car", "Region"};
  // With 2 as the second argument, the transactions list has five entries ending in Account. With
  // 6 it has four more, the last being Region sorted by idxDim3No_Per.
  auto none = SortList(BrowsePage::kTransactions, 2, captions);
  ASSERT_EQ(none.size(), 5u);
  EXPECT_EQ(none.back().caption, "Account");
  auto all = SortList(BrowsePage::kTransactions, 6, captions);
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[8].caption, "Region");
  EXPECT_EQ(all[8].index, "idxDim3No_Per");
  auto dims = SortList(BrowsePage::kDim0, 6, captions);
  // The same position in a sort list maps to a different index on different pages: idxNo on kDim0
  // and idxGroupNo on kDim1.
  EXPECT_EQ(SortIndexFor(BrowsePage::kDim0, dims, 1), "idxNo");
  EXPECT_EQ(SortIndexFor(BrowsePage::kDim1, dims, 1), "idxGroupNo");
  // The favourite texts page has no sort list.
  EXPECT_TRUE(SortList(BrowsePage::kFavTexts, 6, captions).empty());
}

TEST(BrowseHeadings, BalanceHeadingsReadRecalculateWhileNeeded) {
  HeadingContext ctx;
  ctx.year = 2026;
  ctx.this_month = 2;
  ctx.native_currency = "NOK";
  // The native currency code is appended to the exchanged sum heading.
  EXPECT_EQ(ColumnHeading("ExchangedSum", ctx), "Exchanged sum NOK");
  EXPECT_EQ(ColumnHeading("ExportCodeInt", ctx), "Alt.\nnum.");
  // With month 2 of 2026 current, the closing balance heading names 28.2.26, the last day of that
  // month. With need_recalc set, the three balance headings read Recalculate! instead.
  EXPECT_NE(ColumnHeading("_CloseBal", ctx).find("28.2.26"), std::string::npos);
  ctx.need_recalc = true;
  for (const char* field : {"_OpenBal", "_CloseBal", "_Budget"}) EXPECT_EQ(ColumnHeading(field, ctx), "Recalculate!");
}

TEST(BrowsePermissions, LockedImportedAndUsedRecords) {
  db::TableDef def;
  def.fields = {{"Options", db::FieldType::U8},
                {"Period", db::FieldType::U8},
                {"Idx", db::FieldType::U8},
                {"Date", db::FieldType::U16}};
  // The record is built on a bare definition holding only the four fields the permissions read.
  db::Record r(&def);
  r.Set("Options", std::int64_t{0});
  r.Set("Period", std::int64_t{3});
  // A transaction in period 3 is editable with 2 as the last argument and not with 3.
  auto p = PermissionsFor(BrowsePage::kTransactions, true, &r, 2);
  EXPECT_TRUE(p.may_edit);
  EXPECT_FALSE(p.may_delete);  // vouchers are never deleted here
  EXPECT_FALSE(PermissionsFor(BrowsePage::kTransactions, true, &r, 3).may_edit);
  // Options 64 makes the line uneditable even with 0 as the last argument.
  r.Set("Options", std::int64_t{64});
  EXPECT_FALSE(PermissionsFor(BrowsePage::kTransactions, true, &r, 0).may_edit);
  // An account with Options 128 may still be edited but not deleted.
  r.Set("Options", std::int64_t{128});
  EXPECT_FALSE(PermissionsFor(BrowsePage::kAccounts, true, &r, 0).may_delete);
  EXPECT_TRUE(PermissionsFor(BrowsePage::kAccounts, true, &r, 0).may_edit);
  r.Set("Idx", std::int64_t{0});
  r.Set("Date", std::int64_t{5 * 256 + 1});
  // A currency row with Idx 0 is not editable. With Idx 1 and a date of 1 May, deletion is allowed
  // with 4 as the last argument and not with 5.
  EXPECT_FALSE(PermissionsFor(BrowsePage::kCurrencies, true, &r, 0).may_edit);
  r.Set("Idx", std::int64_t{1});
  EXPECT_TRUE(PermissionsFor(BrowsePage::kCurrencies, true, &r, 4).may_delete);
  EXPECT_FALSE(PermissionsFor(BrowsePage::kCurrencies, true, &r, 5).may_delete);
  // Without the second flag nothing is allowed; without a record, only adding is.
  const auto none = PermissionsFor(BrowsePage::kAccounts, false, &r, 0);
  EXPECT_FALSE(none.may_add || none.may_edit || none.may_delete);
  const auto empty = PermissionsFor(BrowsePage::kAccounts, true, nullptr, 0);
  EXPECT_TRUE(empty.may_add);
  EXPECT_FALSE(empty.may_edit || empty.may_delete);
}

class BrowseRulesOnAccounting : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  // Each test opens an accounting on the backend given as the test parameter.
  test::OpenAccounting fx{GetParam()};
};

TEST_P(BrowseRulesOnAccounting, ExchangeRateTextUsesTheRateInForceOnTheLinesDate) {
  // Currency 1 gets the rate 0.125 from 1 March only. A line dated 15 February is therefore shown
  // at rate 1, and one dated 2 March at 0.125.
  fx.AddRate(1, MakeDayMonth(1, 3), 0.125);
  fx.acc().display_currency().SetDisplayCurrency(1, false);
  db::Record line(&fx.table("tblTrans").def());
  line.Set("Date", std::int64_t{MakeDayMonth(15, 2)});
  EXPECT_EQ(ExchangeRateText(fx.acc(), line), "Current transaction's exchange rate:\n\nNOK against EUR: 1");
  line.Set("Date", std::int64_t{MakeDayMonth(2, 3)});
  EXPECT_EQ(ExchangeRateText(fx.acc(), line), "Current transaction's exchange rate:\n\nNOK against EUR: 0.125");
}

TEST_P(BrowseRulesOnAccounting, BudgetDimensionsAndTotal) {
  auto& master = fx.table("tblBudgetM");
  // Two budget masters share department 7 and dimension-1 value 3, with results 1250.5 and
  // -250.25. The total text shows their sum, 1000.25, formatted by the display currency and
  // trimmed.
  for (double result : {1250.5, -250.25}) {
    master.Append();
    master.Set("No", std::int64_t{result > 0 ? 1 : 2});
    master.Set("NativeName", "Budget");
    master.Set("DeptNo", std::int64_t{7});
    master.Set("Dim1No", std::int64_t{3});
    master.Set("Result", result);
    master.Post();
  }
  EXPECT_EQ(BudgetTotalText(fx.acc()),
            "Total budget NOK " + text::Trim(fx.acc().display_currency().FormatAmount(1000.25)));

  auto& save = fx.table("tblSave");
  // With false, the current master's dimensions are copied into tblSave; with true, all four
  // budget dimensions are cleared to null.
  PrepareBudgetEdit(fx.acc(), false);
  EXPECT_EQ(save.AsInt("BudDept"), 7);
  EXPECT_EQ(save.AsInt("BudDim1"), 3);
  PrepareBudgetEdit(fx.acc(), true);
  for (const char* f : {"BudDept", "BudDim1", "BudDim2", "BudDim3"}) EXPECT_TRUE(save.IsNull(f)) << f;
}

QV_ON_EVERY_BACKEND(BrowseRulesOnAccounting);

}  // namespace
}  // namespace qv::accounting
