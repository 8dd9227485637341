// The entry aids: where the lookup list stands for what is typed, the window
// of rows it reads, favourite texts and their hotkeys, and the voucher entry
// shortcuts of the preferences.
#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "support/accounting_fixture.h"
#include "users/users.h"
#include "vouchers/entry_aids.h"

namespace qv::vouchers {
namespace {

using test::BackendKind;

// Each test runs against a fresh accounting opened for the backend kind under test, so rows added
// in one test never reach another.
class EntryAidsTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override { fx = std::make_unique<test::OpenAccounting>(GetParam()); }

  // Appends one tblFavText row; a shortcut of 0 stores a favourite without a hotkey, which
  // FavouriteByShortCut never finds.
  void AddFavourite(std::int64_t no, std::int64_t sort_no, const std::string& text, int shortcut = 0,
                    bool dont_jump = false) {
    auto& t = fx->table("tblFavText");
    t.Append();
    t.Set("No", no);
    t.Set("SortNo", sort_no);
    t.Set("Text", text);
    t.Set("ShortCut", std::int64_t{shortcut});
    t.Set("DontJump", dont_jump);
    t.Post();
  }
  void AddText(std::int64_t no, const std::string& text) {
    auto& t = fx->table("tblTransTxt");
    t.Append();
    t.Set("No", no);
    t.Set("Text", text);
    t.Post();
  }
  // Collects the entries' values in window order, so whole lists can be compared at once.
  static std::vector<std::string> Values(const LookupWindow& w) {
    std::vector<std::string> v;
    for (const auto& e : w.entries) v.push_back(e.value);
    return v;
  }
  static std::string Current(const LookupWindow& w) {
    return w.current >= 0 ? w.entries[static_cast<std::size_t>(w.current)].value : "<none>";
  }

  std::unique_ptr<test::OpenAccounting> fx;
};

// One typed text for a field, the value the list should stand on, and whether that value matched
// the typed text exactly.
struct PositionCase {
  Field field;
  const char* typed;
  const char* current;
  bool exact;
};

TEST_P(EntryAidsTest, TheListStandsOnTheTypedValueOrTheNearestPaddedOne) {
  for (long long no : {1000, 1150, 1210, 1920, 3000}) fx->AddAccount(no, "Account " + std::to_string(no));
  auto& accounts_table = fx->table("tblAccount");
  accounts_table.SetIndex("idxNo");
  // FindKey moves the table onto account 1920, so the Edit and Post that follow change that row.
  ASSERT_TRUE(accounts_table.FindKey({std::int64_t{1920}}));
  accounts_table.Edit();  // the list shows the name in the accounting's language
  accounts_table.Set("ForeignName", std::string("Account 1920"));
  accounts_table.Post();
  for (long long no : {11000, 12000, 12500, 13000}) fx->AddDebCred(no, "Party " + std::to_string(no));
  for (long long no : {10, 1200, 1300}) fx->AddDimension(3, no, "Project " + std::to_string(no));
  // Dimension 4 holds codes packed by PackCode; the cases below show they are matched without
  // regard to case ("ab" stands on "AB" exactly).
  for (const char* code : {"AB", "ABC0", "B"}) fx->AddDimension(4, accounting::PackCode(code), code, code);
  AddText(1, "Goods sold");
  AddText(2, "Rent");
  AddText(3, "Salary");

  // Typed numbers are padded before the search and the list stands on the first row at or above
  // them: "12" becomes 1200, so it stands on 1210; "*121" becomes 12100, so *12500; "9" and "*2"
  // pass every row and stand on the last one. Exact is true only when the typed text itself names
  // the row, so Dim1 "12" on 1200 is not exact.
  const PositionCase cases[] = {
      {Field::kAccount, "12", "1210", false},    {Field::kAccount, "1920", "1920", true},
      {Field::kAccount, "1", "1000", false},     {Field::kAccount, "", "1000", false},
      {Field::kAccount, "9", "3000", false},  // nothing higher: the last account
      {Field::kAccount, "*12", "*12000", false}, {Field::kAccount, "*121", "*12500", false},
      {Field::kAccount, "*2", "*13000", false},  {Field::kAccount, "*13000", "*13000", true},
      {Field::kDim1, "12", "1200", false},       {Field::kDim1, "10", "10", true},
      {Field::kDim2, "ab", "AB", true},          {Field::kDim2, "A", "AB", false},
      {Field::kText, "", "Goods sold", false},   {Field::kText, "Rent", "Rent", true},
      {Field::kText, "sa", "Salary", false},
  };
  EntryLookup lookup(fx->acc());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    // The last argument false asks for the register of the field; true asks for the favourite
    // texts instead.
    const LookupWindow w = lookup.For(c.field, c.typed, false);
    EXPECT_EQ(Current(w), c.current);
    EXPECT_EQ(w.exact, c.exact);
  }
  // Debtors/creditors are listed by their shown number, ascending.
  EXPECT_EQ(Values(lookup.For(Field::kAccount, "*12", false)),
            (std::vector<std::string>{"*11000", "*12000", "*12500", "*13000"}));
  // The shown text is the number, two spaces and the name.
  const auto accounts = lookup.For(Field::kAccount, "1920", false);
  EXPECT_EQ(accounts.entries[static_cast<std::size_t>(accounts.current)].shown, "1920  Account 1920");
  // An amount field has no register, so its lookup is of kind kNone.
  EXPECT_EQ(lookup.For(Field::kAmount, "12", false).kind, LookupKind::kNone);
}

// The register is filled with 3000 accounts, 1000 to 3999, in one append, so the window is cut
// from a long ordered list.
TEST_P(EntryAidsTest, ALargeRegisterIsReadAsAWindowAroundThePosition) {
  std::vector<db::Record> records;
  const auto& def = fx->table("tblAccount").def();
  for (int no = 1000; no < 4000; ++no) {
    db::Record r(&def);
    r.Set("No", std::int64_t{no});
    r.Set("NativeName", "Account " + std::to_string(no));
    records.push_back(std::move(r));
  }
  fx->table("tblAccount").AppendRecords(records);

  EntryLookup lookup(fx->acc());
  // "25" pads to 2500; the window holds kLookupRowsBefore rows before it and kLookupRowsAfter rows
  // from it onward, so it runs from 2500 - before to 2500 + after - 1.
  const LookupWindow w = lookup.For(Field::kAccount, "25", false);
  EXPECT_EQ(Current(w), "2500");
  EXPECT_EQ(w.current, kLookupRowsBefore);
  ASSERT_EQ(w.entries.size(), static_cast<std::size_t>(kLookupRowsBefore + kLookupRowsAfter));
  EXPECT_EQ(w.entries.front().value, std::to_string(2500 - kLookupRowsBefore));
  EXPECT_EQ(w.entries.back().value, std::to_string(2500 + kLookupRowsAfter - 1));

  // At the ends of the register the window is cut short, never wrapped.
  const LookupWindow first = lookup.For(Field::kAccount, "1000", false);
  // On the first account there are no rows before, so the current index is 0 rather than
  // kLookupRowsBefore.
  EXPECT_EQ(first.current, 0);
  EXPECT_EQ(first.entries.front().value, "1000");
  const LookupWindow last = lookup.For(Field::kAccount, "3999", false);
  // On the last account only that row remains from it onward, so the window has kLookupRowsBefore
  // + 1 rows.
  EXPECT_EQ(last.current, kLookupRowsBefore);
  EXPECT_EQ(last.entries.size(), static_cast<std::size_t>(kLookupRowsBefore + 1));
}

TEST_P(EntryAidsTest, FavouritesAreListedBySortNoAndFoundByTheirHotkey) {
  // The key code stays in the low byte and each of the three flags adds a high bit: 'A' (0x41)
  // with all three set gives 0xE041, and key 0 gives 0 whatever the flags are.
  const int ctrl_f1 = MakeShortCut(kVirtualKeyF1, false, true, false);
  EXPECT_EQ(ctrl_f1, 0x4070);
  EXPECT_EQ(MakeShortCut('A', true, true, true), 0xE041);
  EXPECT_EQ(MakeShortCut(0, false, true, false), 0);
  AddFavourite(1, 30, "Rent for the office", ctrl_f1, true);
  AddFavourite(2, 10, "Bank charges");
  AddFavourite(3, 20, "Cash sale", MakeShortCut('K', false, false, true));

  EntryLookup lookup(fx->acc());
  // The favourites are ordered by SortNo (10, 20, 30), not by No, and "cash sale" matches "Cash
  // sale" exactly despite its case.
  const LookupWindow w = lookup.For(Field::kText, "cash sale", true);
  EXPECT_EQ(w.kind, LookupKind::kFavourites);
  EXPECT_EQ(Values(w), (std::vector<std::string>{"Bank charges", "Cash sale", "Rent for the office"}));
  EXPECT_EQ(Current(w), "Cash sale");
  EXPECT_TRUE(w.exact);
  EXPECT_TRUE(w.entries[2].dont_jump);
  EXPECT_EQ(Current(lookup.For(Field::kText, "", true)), "Bank charges");

  const auto rent = FavouriteByShortCut(fx->acc(), ctrl_f1);
  ASSERT_TRUE(rent);
  EXPECT_EQ(rent->text, "Rent for the office");
  EXPECT_TRUE(rent->dont_jump);
  // The same key with another flag set is a different value, so it finds no favourite.
  EXPECT_FALSE(FavouriteByShortCut(fx->acc(), MakeShortCut(kVirtualKeyF1, true, false, false)));
  EXPECT_FALSE(FavouriteByShortCut(fx->acc(), 0));
}

TEST_P(EntryAidsTest, StoringAFavouriteNeedsATextAndNumbersItAboveTheHighest) {
  auto& acc = fx->acc();
  auto& table = fx->table("tblFavText");
  AddFavourite(7, 7, "Old text");

  // Text that is blank once trimmed is no error: the call succeeds without a number and stores
  // nothing.
  auto empty = StoreFavourite(acc, {0, 0, 0, "   ", false}, std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
  EXPECT_EQ(table.RecordCount(), 1);

  // The text is stored trimmed, and both No and SortNo become 8, one above the highest number in
  // use (7).
  auto added = StoreFavourite(acc, {0, 0, 0x4070, "  Postage ", true}, std::nullopt);
  ASSERT_TRUE(added) << added.error();
  ASSERT_EQ(**added, 8);
  const auto postage = FavouriteByShortCut(acc, 0x4070);
  ASSERT_TRUE(postage);
  EXPECT_EQ(*postage, (Favourite{8, 8, 0x4070, "Postage", true}));

  // A changed favourite is numbered again, above the highest.
  auto changed = StoreFavourite(acc, {7, 7, 0, "New text", false}, std::int64_t{7});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(**changed, 9);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_FALSE(acc.services().FFKeyExist(table, "idxNo", {std::int64_t{7}}));

  // A text of 46 characters is refused.
  EXPECT_FALSE(StoreFavourite(acc, {0, 0, 0, std::string(46, 'x'), false}, std::nullopt));
  // kManageVouchers rights are not enough to store a favourite; the refusal carries the rights
  // warning text and leaves the table as it was.
  acc.login.rights_level = accounting::kManageVouchers;
  auto refused = StoreFavourite(acc, {0, 0, 0, "Browse only", false}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), accounting::RightsWarningText());
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST_P(EntryAidsTest, EntryShortcutsAreCheckedAndStoredInThePreferences) {
  auto& acc = fx->acc();
  fx->AddAccount(1920, "Bank", true);
  fx->AddDimension(2, 100, "Sales department");
  fx->AddDimension(3, 10, "Project ten");

  EntryShortcuts s;
  s.auto_bal = {1920, 0};
  s.auto_name = {"Bank", ""};
  s.def_dims = {100, 10, 0, 0};
  // The stored shortcuts read back equal, which makes s the baseline that each refused case below
  // must leave untouched.
  ASSERT_TRUE(StoreEntryShortcuts(acc, s));
  EXPECT_EQ(ReadEntryShortcuts(acc), s);

  struct Case {
    const char* what;
    EntryShortcuts shortcuts;
    std::string message;
  };
  // Each case spoils a single field of the valid set s: a 16-character caption, an account the
  // accounting lacks, and a project number that was never added.
  EntryShortcuts long_name = s;
  long_name.auto_name[1] = std::string(16, 'n');
  EntryShortcuts unknown_account = s;
  unknown_account.auto_bal[1] = 4711;
  EntryShortcuts unknown_project = s;
  unknown_project.def_dims[1] = 11;
  const Case cases[] = {
      {"caption", long_name, "The name of autobalance button 2 takes at most 15 characters."},
      {"account", unknown_account, "Error in Account Number"},
      {"project", unknown_project, "Error in Project"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto stored = StoreEntryShortcuts(acc, c.shortcuts);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), c.message);
    EXPECT_EQ(ReadEntryShortcuts(acc), s) << "nothing changes";
  }
  // With browse-only rights even an empty set of shortcuts is refused.
  acc.login.rights_level = accounting::kBrowseOnly;
  EXPECT_FALSE(StoreEntryShortcuts(acc, {}));
  EXPECT_EQ(ReadEntryShortcuts(acc), s);
}

TEST(DatePickerRuleTest, DatesOfAnotherYearGoBackIntoTheYear) {
  struct Case {
    CalendarDate date;
    std::optional<CalendarDate> expected;
  };
  // Against the year 2026, a December date of the year before moves to the same day in January,
  // and a January date of the year after moves to December. Any other date keeps its month and
  // day, clamped to the month's length in 2026. A date already in 2026 gives no change.
  const Case cases[] = {
      {{2025, 12, 31}, CalendarDate{2026, 1, 31}},  // back from 1 January
      {{2027, 1, 1}, CalendarDate{2026, 12, 1}},    // on from 31 December
      {{2027, 3, 15}, CalendarDate{2026, 3, 15}},   // other months keep theirs
      {{2028, 2, 29}, CalendarDate{2026, 2, 28}},   // a day the month lacks
      {{2026, 5, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month));
    EXPECT_EQ(PutBackIntoYear(c.date, 2026), c.expected);
  }
}

TEST(PeriodEntryRuleTest, OnlyNumbersWithinTheCountSelectAPeriod) {
  struct Case {
    const char* typed;
    int count;
    std::optional<int> period;
  };
  // Only plain digits from 1 up to the count select a period; "0", empty text, "1a" and the
  // zero-padded "003" select nothing.
  const Case cases[] = {{"3", 13, 3},  {"13", 13, 13}, {"14", 13, std::nullopt}, {"13", 12, std::nullopt},
                        {"0", 13, {}}, {"", 13, {}},   {"1a", 13, {}},           {"003", 13, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(PeriodEntryNumber(c.typed, c.count), c.period);
  }
}

// Instantiates the parameterised tests of this fixture for the backend kinds.
QV_ON_EVERY_BACKEND(EntryAidsTest);

}  // namespace
}  // namespace qv::vouchers
