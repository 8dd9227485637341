/*
 * Checks the accounting's data services on each backend: key texts and numbers, level captions and
 * name lookups, display-currency rates and conversions, amount pictures, day-month words, the
 * transaction text register and its purge, the recalculation flag and period locks, and the view
 * filters. The parameterized tests each open their own demo accounting through OpenAccounting and
 * work on its tables. RateListTest, FormatWithPictureTest and DayMonthTest call free functions
 * only. The services report to fx.messages(), which records the texts shown and replays scripted
 * answers to their questions, so tests can check both the wording and the path taken after each
 * answer.
 */
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "views/view_filters.h"

#include <gtest/gtest.h>

#include "accounting/codes.h"
#include "support/accounting_fixture.h"

namespace qv::accounting {
namespace {

using test::BackendKind;

// kFeb15 falls before kMar1, the one rate date that the rate tests add, and kDec31 falls after it.
constexpr std::uint16_t kFeb15 = MakeDayMonth(15, 2);
constexpr std::uint16_t kMar1 = MakeDayMonth(1, 3);
constexpr std::uint16_t kDec31 = MakeDayMonth(31, 12);

class DataServicesTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  test::OpenAccounting fx{GetParam()};

  // A transaction line in memory (not stored).
  db::Record Line(double sum, bool debit, int curr_code, std::uint16_t date = kMar1) {
    db::Record r(&fx.table("tblTrans").def());
    r.Set("Sum", sum);
    r.Set("Options", std::int64_t{debit ? 128 : 0});
    r.Set("CurrCode", std::int64_t{curr_code + 26 * 256});
    r.Set("Date", std::int64_t{date});
    return r;
  }

  // Unlike Line, this appends and posts a real tblTrans row, which is what the purge counts. Every
  // stored line has Sum 10.
  void StoreLine(long long no, long long voucher, long long text_no) {
    auto& t = fx.table("tblTrans");
    t.Append();
    t.Set("No", std::int64_t{no});
    t.Set("VoucherNo", std::int64_t{voucher});
    t.Set("TextNo", std::int64_t{text_no});
    t.Set("Sum", 10.0);
    t.Post();
  }

  // Gives -1 when the text number has no row. This lets the purge test tell an erased text from
  // one whose Used count is zero.
  long long UsedOf(long long text_no) {
    auto& t = fx.table("tblTransTxt");
    t.SetIndex("idxNo");
    return t.FindKey({std::int64_t{text_no}}) ? t.AsInt("Used") : -1;
  }
};

// Level 4 upper-cases "ab" and packs it as 'A'*256+'B'. The numeric levels strip a leading star
// into a negative number ("*12" gives -12, a bare "*" gives 0) and trim spaces. -1 marks empty or
// non-numeric text.
TEST_P(DataServicesTest, KeyConversionsFollowTheLevel) {
  // The demo profile keys level 4 (Dim2) by codes; the others by numbers.
  struct Case {
    int level;
    std::string text;
    std::int64_t number;
  } cases[] = {
      {4, "ab", 'A' * 256 + 'B'}, {4, "", -1},    {0, "", -1},       {1, "*12", -12}, {1, "*", 0},
      {0, "4000", 4000},          {0, "40x", -1}, {2, " 100 ", 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fx.acc().codes().KeyTextToNumber(c.level, c.text), c.number) << c.level << " " << c.text;

  // NumberToKeyText reverses the conversion: a negative number at level 1 gets its star back, and
  // a packed code at level 4 becomes its letters.
  EXPECT_EQ(fx.acc().codes().NumberToKeyText(1, -12), "*12");
  EXPECT_EQ(fx.acc().codes().NumberToKeyText(4, PackCode("AB")), "AB");
  EXPECT_EQ(fx.acc().codes().NumberToKeyText(3, 77), "77");
  // EntryKeyOf trims and upper-cases the text and gives both the packed number and the cleaned
  // text.
  const auto entry = fx.acc().codes().EntryKeyOf(4, " xy ");
  EXPECT_EQ(entry.number, PackCode("XY"));
  EXPECT_EQ(entry.text, "XY");
  EXPECT_EQ(fx.acc().codes().EntryKeyOf(1, "*7").text, "*7");
  EXPECT_EQ(fx.acc().codes().EntryKeyOf(0, "bad").number, -1);

  EXPECT_TRUE(fx.acc().codes().IsAlphaLevel("tblDim2"));
  EXPECT_TRUE(fx.acc().codes().IsAlphaLevel("tblExpGrp"));
  EXPECT_FALSE(fx.acc().codes().IsAlphaLevel("mtblAccReport"));
  EXPECT_FALSE(fx.acc().codes().IsAlphaLevel("tblDept"));
  EXPECT_EQ(fx.acc().codes().KeyFieldName("tblDim2"), "Code");
  EXPECT_EQ(fx.acc().codes().KeyFieldName("tblDept"), "No");
  // The warning count is taken first, so the next check proves that a known table ("tblUDim",
  // number 5) adds no warning. An unknown table returns 0 and logs the warning checked two lines
  // below.
  const auto warnings = fx.messages().Texts(RecordedMessages::Entry::kWarning).size();
  EXPECT_EQ(fx.acc().codes().GetTableNo("tblUDim"), 5);
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning).size(), warnings);
  EXPECT_EQ(fx.acc().codes().GetTableNo("tblVoucher"), 0);
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning).back(), "GetTableNo: Unknown table");

  auto& dim = fx.table("tblDim1");
  dim.Append();
  // KeyTextToField writes the converted number into the given field of the appended record.
  // Non-numeric text returns false, while blank text succeeds and leaves the field null.
  EXPECT_TRUE(fx.acc().codes().KeyTextToField(3, "55", dim, "No"));
  EXPECT_EQ(dim.AsInt("No"), 55);
  EXPECT_FALSE(fx.acc().codes().KeyTextToField(3, "5x", dim, "No"));
  EXPECT_TRUE(fx.acc().codes().KeyTextToField(3, "  ", dim, "No"));
  EXPECT_TRUE(dim.IsNull("No"));
  // Cancel drops the appended record, so nothing is stored in tblDim1.
  dim.Cancel();
}

TEST_P(DataServicesTest, LevelCaptionsOfLevelsNotInUse) {
  // This accounting is opened with an extra argument of 3. In the checks below, a true last
  // argument gives the profile's caption for level 2 and an empty text for level 3, while a false
  // last argument gives the ordinal captions "1st Dimension" and "3rd Dimension" for levels 3 and
  // 5.
  test::OpenAccounting small(GetParam(), 3);
  EXPECT_EQ(small.acc().codes().LevelCaption(0, 2, true), "Department");  // the profile's caption
  EXPECT_EQ(small.acc().codes().LevelCaption(3, 2), "Avdeling");
  EXPECT_EQ(small.acc().codes().LevelCaption(0, 3, true), "");
  EXPECT_EQ(small.acc().codes().LevelCaption(0, 3, false), "1st Dimension");
  EXPECT_EQ(small.acc().codes().LevelCaption(0, 5, false), "3rd Dimension");
  EXPECT_TRUE(small.acc().codes().ShowLevelControls(0));
  EXPECT_FALSE(small.acc().codes().ShowLevelControls(1));
}

// A debtor or creditor is looked up in tblAccount under its negative number. The last argument of
// LUDimName decides whether the key is put before the name.
TEST_P(DataServicesTest, LookupsFindDebtorsThroughTheAccountTable) {
  fx.AddDebCred(12, "Acme Ltd");
  fx.AddAccount(4000, "Sales");
  fx.AddDimension(4, PackCode("AB"), "Alpha product", "AB");
  fx.acc().state.acc_lang = 0;

  EXPECT_EQ(fx.acc().codes().LUDimName("tblAccount", -12, false, true), "*12 Acme Ltd");
  EXPECT_EQ(fx.acc().codes().LUDimName("tblAccount", -12, false, false), "Acme Ltd");
  EXPECT_EQ(fx.acc().codes().LUDimName("tblAccount", 4000, false, true), "4000 Sales");
  // A missing key gives "[NOT FOUND]". Department 0 with the third argument true gives "[none]"
  // with the key and an empty text without it.
  EXPECT_EQ(fx.acc().codes().LUDimName("tblAccount", 4001, false, true), "[NOT FOUND]");
  EXPECT_EQ(fx.acc().codes().LUDimName("tblDept", 0, true, true), "[none]");
  EXPECT_EQ(fx.acc().codes().LUDimName("tblDept", 0, true, false), "");
  EXPECT_EQ(fx.acc().codes().LUDimName("tblDim2", PackCode("AB"), false, true), "AB Alpha product");
  // Department 100 comes from the demo profile's own records, and an unknown department gives an
  // empty text.
  EXPECT_EQ(fx.acc().codes().KeyAndName("tblDept", 100), "100 Administration");
  EXPECT_EQ(fx.acc().codes().KeyAndName("tblDept", 999), "");
  // An unknown table gives an empty text and an error message instead of an exception.
  EXPECT_EQ(fx.acc().codes().LUDimName("tblNothing", 1, false, true), "");
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kError).back(), "Exception in LUDimName");

  EXPECT_EQ(fx.acc().codes().NameFieldName("tblDebCrd"), "Name");
  EXPECT_EQ(fx.acc().codes().NameFieldName("tblAccount"), "NativeName");
  // Language 3 switches the report table's name field to ForeignName and department 100's name to
  // its other-language text.
  fx.acc().state.acc_lang = 3;
  EXPECT_EQ(fx.acc().codes().NameFieldName("mtblAccReport"), "ForeignName");
  EXPECT_EQ(fx.acc().codes().KeyAndName("tblDept", 100), "100 Administrasjon");

  // Export-number display shows ExportCodeInt in place of No.
  db::Record account(&fx.table("tblAccount").def());
  account.Set("No", std::int64_t{4000});
  account.Set("ExportCodeInt", std::int64_t{31});
  // AccountNoText shows No until SetExportNumbers(true) makes it show ExportCodeInt.
  EXPECT_EQ(fx.acc().codes().AccountNoText(account), "4000");
  fx.acc().codes().SetExportNumbers(true);
  EXPECT_EQ(fx.acc().codes().AccountNoText(account), "31");
}

// The only rate is 0.125 for currency 1 from kMar1. Earlier dates read 1.0, while kMar1 and every
// later date read 0.125, including day 30 of period 13. ConvertAt gives 800 × 0.125 = 100.
TEST_P(DataServicesTest, RatesOfTheEuroWorkedExample) {
  fx.AddRate(1, kMar1, 0.125);
  fx.acc().display_currency().SetDisplayCurrency(1, false);
  EXPECT_EQ(fx.acc().display_currency().DisplayCurrencyCode(), "EUR");
  struct Case {
    std::uint16_t date;
    double rate;
  } cases[] = {{5, 1.0},        {kFirstOfJanuaryWord, 1.0},   {kFeb15, 1.0}, {kMar1, 0.125},
               {kDec31, 0.125}, {MakeDayMonth(30, 13), 0.125}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateAt(c.date), c.rate) << c.date;
    EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateOf(1, c.date), c.rate) << c.date;
  }
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().ConvertAt(kMar1, 800), 100);
  // The rate list ends with a kEndOfRatesWord entry after the dated ones.
  EXPECT_EQ(fx.acc().display_currency().rate_list().back().day_month, kEndOfRatesWord);
  // A currency with no rates reads 0.0, not 1.0.
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateOf(7, kMar1), 0.0);  // a currency without rates

  // The display currency is kept in tblSave and read back at opening; the
  // saved-state cursor stays usable for the next writer.
  auto& save = fx.table("tblSave");
  // SetDisplayCurrency wrote to tblSave. Edit succeeding on a refreshed cursor shows that the
  // cursor was left in a state where another change can begin, and Cancel leaves the stored row as
  // it was.
  save.Refresh();
  save.First();
  save.Edit();
  EXPECT_EQ(save.state(), db::TableState::Edit);
  save.Cancel();
  // Reset reads the display currency back from tblSave, which still holds 1.
  fx.acc().display_currency().Reset();
  EXPECT_EQ(fx.acc().display_currency().DisplayCurrency(), 1);
  fx.acc().display_currency().SetDisplayCurrency(1, true);  // the two-entry list: 1 is the updated currency
  EXPECT_EQ(fx.acc().display_currency().DisplayCurrency(), fx.acc().state.updated_currency);
}

// An empty list and a list holding only the end entry both give 0.0. 0xFF00, read as a signed
// 16-bit value, would be negative and fall before 257. The expected 3.0 shows it is compared as
// unsigned, beyond the last dated entry and before the end entry.
TEST(RateListTest, EndEntryAndUnsignedComparison) {
  EXPECT_DOUBLE_EQ(RateFromList({}, 300), 0.0);
  EXPECT_DOUBLE_EQ(RateFromList({{kEndOfRatesWord, 0.0}}, 300), 0.0);
  const std::vector<RateEntry> list{{257, 2.0}, {MakeDayMonth(30, 13), 3.0}, {kEndOfRatesWord, 0.0}};
  EXPECT_DOUBLE_EQ(RateFromList(list, 0xFF00), 3.0);
  EXPECT_DOUBLE_EQ(RateFromList(list, kEndOfRatesWord), 3.0);
}

// Debit texts show only debit lines and credit texts only credit lines. SignedAmount makes credits
// negative. The line in currency 3 shows "[Only ISK]" and counts as 0.
TEST_P(DataServicesTest, TransactionAmountsFollowTheDisplayCurrency) {
  fx.AddRate(1, kMar1, 0.125);
  // Native display currency: native lines as they stand, "Only" lines of another currency not at all.
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(800, true, 0)), "800.00");
  EXPECT_EQ(fx.acc().display_texts().CreditText(Line(800, true, 0)), "");
  EXPECT_EQ(fx.acc().display_texts().CreditText(Line(800, false, 0)), "800.00");
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(50, true, 3)), "[Only ISK]");
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().SignedAmount(Line(50, true, 3), kMar1), 0.0);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().SignedAmount(Line(800, false, 0), kMar1), -800.0);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().SignedAmount(Line(25, true, 1), kMar1), 25.0);

  // With currency 1 shown, a native 800 on kMar1 becomes 100. The same 800 on kFeb15 stays 800,
  // since the rate there is 1.0. A currency 2 line keeps its 70, and a currency 1 line shows
  // "[Only NOK]".
  fx.acc().display_currency().SetDisplayCurrency(1, false);
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(800, true, 0)), "100.00");
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(800, true, 0, kFeb15)), "800.00");
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(70, true, 2)), "70.00");
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(70, true, 1)), "[Only NOK]");
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().SignedAmount(Line(800, true, 0), kMar1), 100.0);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().SignedAmount(Line(70, false, 2), kMar1), -70.0);
  // The rate text has four decimals.
  EXPECT_EQ(fx.acc().display_texts().ExRateText(Line(1, true, 0)), "0.1250");

  // The expected results send a half to the even neighbour: 1234.5 gives 1234 and -1234567.5 gives
  // -1234568.
  fx.acc().display_currency().SetDisplayCurrency(2, false);  // ISK has no decimals
  EXPECT_EQ(fx.acc().display_texts().DebitText(Line(1234.5, true, 3)), "1,234");
  EXPECT_EQ(fx.acc().display_currency().FormatAmount(-1234567.5), "-1,234,568");
}

// Each '#' is a digit place, ',' groups and '.' starts the decimals. Halves go to the even
// neighbour (0.125 gives 0.12, -1234.5 gives -1234, -1235.5 gives -1236). -0.001 rounds to an
// unsigned zero. An empty picture groups with no decimals. The separator pair gives the group mark
// first and the decimal mark second, as "1.234,50" shows.
TEST(FormatWithPictureTest, PicturesSeparatorsAndSigns) {
  struct Case {
    double value;
    std::string picture;
    std::string text;
  } cases[] = {
      {1234567.891, "###,###.##", "1,234,567.89"},
      {-1234.5, "###,###", "-1,234"},
      {-1235.5, "###,###", "-1,236"},
      {0.125, "###.##", "0.12"},
      {0.0, "###,###.##", "0.00"},
      {-0.001, "###.##", "0.00"},
      {1234.5, "####.######", "1234.500000"},
      {999.995, "###,###.##", "1,000.00"},
      {1234.5, "", "1,234"},
      {12.0, "###", "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatWithPicture(c.value, c.picture), c.text) << c.value << " " << c.picture;
  EXPECT_EQ(FormatWithPicture(1234.5, "###,###.##", {'.', ','}), "1.234,50");
  // The argument of DefaultPicture is the number of decimals added after three groups of three
  // digits.
  EXPECT_EQ(DefaultPicture(0), "###,###,###");
  EXPECT_EQ(DefaultPicture(2), "###,###,###.##");
}

// The text is a four-digit day then month. The day is checked against the month and the year, so
// 29 February passes in 2024 but not in 2026 and 31 April is refused. Month 13 is accepted up to
// day 30. Any invalid text gives 0, and DayMonthText(0) gives an empty text.
TEST(DayMonthTest, ValidDatesOfTheYear) {
  struct Case {
    std::string text;
    int year;
    std::uint16_t word;
  } cases[] = {{"1503", 2026, 783},
               {"153", 2026, 0},
               {"2902", 2026, 0},
               {"2902", 2024, MakeDayMonth(29, 2)},
               {"3013", 2026, MakeDayMonth(30, 13)},
               {"3113", 2026, 0},
               {"0003", 2026, 0},
               {"12ab", 2026, 0},
               {"3104", 2026, 0}};
  for (const auto& c : cases) EXPECT_EQ(DayMonthFromText(c.text, c.year), c.word) << c.text;
  EXPECT_EQ(DayMonthText(783), "1503");
  EXPECT_EQ(DayMonthText(0), "");
  EXPECT_EQ(PeriodName(13), "Closing period");
  EXPECT_EQ(PeriodName(3), "March");
  EXPECT_EQ(PeriodName(14), "");
}

// Texts are trimmed and their first letter is capitalised, non-ASCII letters included, and a later
// lookup ignores case. A blank text gets number 0, and an unknown number gives an empty text.
TEST_P(DataServicesTest, TextRegisterKeepsEachTextOnce) {
  const auto rent = fx.acc().text_register().TextNumberFor("  rent for march ");
  EXPECT_GT(rent, 0);
  EXPECT_EQ(fx.acc().text_register().TextOfNumber(rent), "Rent for march");
  EXPECT_EQ(fx.acc().text_register().TextNumberFor("RENT FOR MARCH"), rent);
  const auto other = fx.acc().text_register().TextNumberFor("øl");
  EXPECT_NE(other, rent);
  EXPECT_EQ(fx.acc().text_register().TextOfNumber(other), "Øl");
  EXPECT_EQ(fx.acc().text_register().TextNumberFor("   "), 0);
  EXPECT_EQ(fx.acc().text_register().TextOfNumber(9999), "");
  // A text longer than the stored field is kept cut to it and found again
  // under its full length, not stored a second time.
  const std::string long_text(60, 'x');
  const auto cut = fx.acc().text_register().TextNumberFor(long_text);
  EXPECT_GT(cut, 0);
  EXPECT_NE(cut, rent);
  // The stored text keeps 45 characters, so a 60-character text and a 45-character text of the
  // same letters both find this entry.
  EXPECT_EQ(fx.acc().text_register().TextOfNumber(cut), "X" + std::string(44, 'x'));
  EXPECT_EQ(fx.acc().text_register().TextNumberFor(long_text), cut);
  EXPECT_EQ(fx.acc().text_register().TextNumberFor(std::string(45, 'x')), cut);
}

// Two texts are registered, and "Used twice" is named by two of the stored lines while the third
// line names no text.
TEST_P(DataServicesTest, PurgeCountsEveryUseAndErasesOnlyWhenAsked) {
  const auto twice = fx.acc().text_register().TextNumberFor("Used twice");
  const auto unused = fx.acc().text_register().TextNumberFor("Never used");
  StoreLine(1, 1, twice);
  StoreLine(2, 2, twice);
  StoreLine(3, 3, 0);

  // A declined confirmation still recounts every Used value but erases nothing. The result then
  // counts the erased texts, here 0, and the caller's suffix is appended to the information text.
  fx.messages().answers = {false};
  auto kept = fx.acc().text_register().PurgeTransactionTexts("Click OK to continue.");
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(*kept, 0);
  EXPECT_EQ(UsedOf(twice), 2);
  EXPECT_EQ(UsedOf(unused), 0);
  // "1 out of 2" counts the register's two texts, of which "Never used" has no line.
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kConfirm).back(),
            "1 out of 2 saved texts are NO LONGER USED in any transaction.\n\n"
            "Do you want to permanently ERASE these unused transaction text entries?\n\n"
            "Do NOT reply 'Yes' if this is a new accounting, and you want to keep\n"
            "transferred transaction texts from last year, these will obviously not\n"
            "be marked as 'used' before you start adding vouchers this year!");
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kInformation).back(),
            "The use of every transaction text has been counted again; no text was erased.\n\nClick OK to continue.");

  // Text 4242 is not in the register. Its line is reported by voucher number in an error, and the
  // purge still goes on to erase the one unused text.
  StoreLine(4, 9, 4242);  // a line whose text is gone
  fx.messages().answers = {true};
  // next_answer is reset so the new answer list is read from its start.
  fx.messages().next_answer = 0;
  auto erased = fx.acc().text_register().PurgeTransactionTexts("");
  ASSERT_TRUE(erased.ok());
  EXPECT_EQ(*erased, 1);
  EXPECT_EQ(UsedOf(unused), -1);
  EXPECT_EQ(UsedOf(twice), 2);
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kError).back(),
            "There is a problem with a transaction text\non voucher no 9, please correct it\n"
            "and retry this operation.");
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kInformation).back(),
            "Transaction text table has been successfully purged.\n\nUnused text items have been erased.\n");

  // At rights level 3 the purge is refused before anything is counted.
  fx.acc().login.rights_level = 3;
  auto refused = fx.acc().text_register().PurgeTransactionTexts("");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Purging the transaction texts needs administration rights.");
}

// MarkNeedRecalc sets the flag, clears recalc_needed_after_open and stamps LastModified in
// tblSave. While the flag is set, OpenBalText hides the opening balance. ClearNeedRecalc stamps
// LastUpdated and shows the balance again.
TEST_P(DataServicesTest, RecalculationFlagAndLocks) {
  EXPECT_FALSE(fx.acc().recalc_mark().NeedsRecalc());
  fx.acc().recalc_needed_after_open = true;
  fx.acc().recalc_mark().MarkNeedRecalc();
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc());
  EXPECT_FALSE(fx.acc().recalc_needed_after_open);
  auto& save = fx.table("tblSave");
  EXPECT_FALSE(save.IsNull("LastModified"));
  fx.AddAccount(1500, "Stock", true);
  db::Record account(&fx.table("tblAccount").def());
  account.Set("OpenBalance", 100.0);
  EXPECT_EQ(fx.acc().display_texts().OpenBalText(account), "");  // stale figures are not shown

  fx.acc().recalc_mark().ClearNeedRecalc();
  EXPECT_FALSE(fx.acc().recalc_mark().NeedsRecalc());
  EXPECT_FALSE(save.IsNull("LastUpdated"));
  EXPECT_EQ(fx.acc().display_texts().OpenBalText(account), "100.00");

  // Group changes: free while nothing is locked or the record is untouched.
  account.Set("GroupNo", std::int64_t{1});
  EXPECT_TRUE(fx.acc().recalc_mark().GroupChangeAllowed(account, "tblAccGrp"));
  // LockedUntil 2 locks periods. After that, account 1500 with GroupNo 1 and opening balance 100
  // may not change group, while the same record with GroupNo 77, or with a zero balance, may.
  save.Edit();
  save.Set("LockedUntil", std::int64_t{2});
  save.Post();
  EXPECT_TRUE(fx.acc().recalc_mark().HasLockedPeriods());
  EXPECT_FALSE(fx.acc().recalc_mark().GroupChangeAllowed(account, "tblAccGrp"));
  account.Set("GroupNo", std::int64_t{77});
  EXPECT_TRUE(fx.acc().recalc_mark().GroupChangeAllowed(account, "tblAccGrp"));
  account.Set("GroupNo", std::int64_t{1});
  account.Set("OpenBalance", 0.0);
  EXPECT_TRUE(fx.acc().recalc_mark().GroupChangeAllowed(account, "tblAccGrp"));

  // With tblSave closed, NeedsRecalc reports true and HasLockedPeriods reports false.
  save.Close();
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc());
  EXPECT_FALSE(fx.acc().recalc_mark().HasLockedPeriods());
}

TEST_P(DataServicesTest, UsedOnlyHidesAnUnusedDepartment) {
  auto& dept = fx.table("tblDept");
  dept.SetIndex("idxNo");
  ASSERT_TRUE(dept.FindKey({std::int64_t{100}}));
  dept.Edit();
  // Options 128 marks department 100 as the one used department.
  dept.Set("Options", std::int64_t{128});
  dept.Post();
  const auto all = dept.RecordCount();
  ViewFilters filters;
  dept.SetFilter(FilterFor("tblDept", filters));
  dept.SetFiltered(true);
  // The count walks the cursor, so only records passing its current filter are counted.
  auto count = [&] {
    long long n = 0;
    for (dept.First(); !dept.Eof(); dept.Next()) ++n;
    return n;
  };
  EXPECT_EQ(count(), all);
  filters.used_only = true;
  // FilterFor copies the filters when it builds the predicate, so setting used_only has no effect
  // until the filter is rebuilt.
  EXPECT_EQ(count(), all) << "the filter keeps the value it was made from";
  dept.SetFilter(FilterFor("tblDept", filters));
  EXPECT_EQ(count(), 1);
  dept.First();
  EXPECT_EQ(dept.AsInt("No"), 100);
}

TEST_P(DataServicesTest, FiltersOfAccountsGroupsBudgetsAndTransactions) {
  const auto& account_def = fx.table("tblAccount").def();
  // The result record has no Balance flag and no Options. The balance record has Balance set and
  // Options 128.
  db::Record result(&account_def), balance(&account_def);
  balance.Set("Balance", true);
  balance.Set("Options", std::int64_t{128});
  ViewFilters filters;
  const struct {
    int state;
    bool used_only;
    bool result_passes;
    bool balance_passes;
  } account_cases[] = {
      {-1, false, true, true}, {0, false, true, false}, {1, false, false, true}, {-1, true, false, true}};
  // State -1 passes both records, 0 passes only the one without Balance and 1 only the one with
  // it. used_only then drops the record without Options 128.
  for (const auto& c : account_cases) {
    filters.balance_filter_state = c.state;
    filters.used_only = c.used_only;
    const auto accounts = FilterAccounts(filters);
    EXPECT_EQ(accounts(result), c.result_passes) << c.state;
    EXPECT_EQ(accounts(balance), c.balance_passes) << c.state;
  }
  filters.used_only = false;

  db::Record debtors(&fx.table("tblDebCrdGrp").def()), creditors(&fx.table("tblDebCrdGrp").def());
  debtors.Set("GroupType", std::int64_t{0});
  creditors.Set("GroupType", std::int64_t{1});
  // States 2 and 3 keep the groups of GroupType 0 and of GroupType 1 respectively.
  filters.balance_filter_state = 2;
  EXPECT_TRUE(FilterFor("tblDebCrdGrp", filters)(debtors));
  EXPECT_FALSE(FilterFor("tblDebCrdGrp", filters)(creditors));
  filters.balance_filter_state = 3;
  EXPECT_FALSE(FilterFor("tblDebCrdGrp", filters)(debtors));
  EXPECT_TRUE(FilterFor("tblDebCrdGrp", filters)(creditors));

  db::Record line(&fx.table("tblTrans").def());
  line.Set("Period", std::int64_t{3});
  line.Set("AccNo", std::int64_t{4000});
  line.Set("DeptNo", std::int64_t{200});
  auto trans = [&](const db::Record& r) { return FilterFor("tblTrans", filters)(r); };
  EXPECT_TRUE(trans(line));
  // Index 0 of the dimension lists holds departments. A line passes only if its DeptNo is in the
  // list, its period is at least from_period and its account is at most highest_account.
  filters.dim_filter_lists[0] = {100};
  EXPECT_TRUE(trans(line));  // the lists apply only while the dimension filter is active
  filters.dim_filter_active = true;
  EXPECT_FALSE(trans(line));
  filters.dim_filter_lists[0] = {100, 200};
  EXPECT_TRUE(trans(line));
  filters.from_period = 4;
  EXPECT_FALSE(trans(line));
  filters.from_period = 3;
  filters.highest_account = 3999;
  EXPECT_FALSE(trans(line));

  db::Record budget_line(&fx.table("tblBudgetD").def());
  budget_line.Set("DeptNo", std::int64_t{300});
  // Budget lines use the same department list, and an empty list no longer restricts them.
  EXPECT_FALSE(FilterFor("tblBudgetD", filters)(budget_line));
  filters.dim_filter_lists[0].clear();
  EXPECT_TRUE(FilterFor("tblBudgetD", filters)(budget_line));
}

TEST_P(DataServicesTest, AuditTextsAndBudgets) {
  db::Record r(&fx.table("tblAccount").def());
  // Without DateAdded, the text is a single space.
  EXPECT_EQ(fx.acc().display_texts().AddedText(r, false), " ");
  r.Set("DateAdded", db::DateTime{std::chrono::seconds{1767225600}});  // 2026-01-01 00:00:00 UTC
  r.Set("AddedUser", std::int64_t{0});
  EXPECT_EQ(fx.acc().display_texts().AddedText(r, false).rfind("Added 2026-01-01", 0), 0u)
      << fx.acc().display_texts().AddedText(r, false);
  // User number 0 is shown as ADMIN. A true second argument, or user number 9, gives the single
  // space again.
  EXPECT_TRUE(fx.acc().display_texts().AddedText(r, false).ends_with(" by ADMIN"));
  EXPECT_EQ(fx.acc().display_texts().AddedText(r, true), " ");
  r.Set("AddedUser", std::int64_t{9});
  EXPECT_EQ(fx.acc().display_texts().AddedText(r, false), " ");
  EXPECT_EQ(fx.acc().display_texts().ModifiedText(r, false), " ");

  // BudgetExists becomes true once tblBudgetM has a row.
  EXPECT_FALSE(fx.acc().recalc_mark().BudgetExists());
  auto& budgets = fx.table("tblBudgetM");
  budgets.Append();
  budgets.Set("No", std::int64_t{1});
  for (const char* f : {"DeptNo", "Dim1No", "Dim2No", "Dim3No"}) budgets.Set(f, std::int64_t{0});
  budgets.Post();
  EXPECT_TRUE(fx.acc().recalc_mark().BudgetExists());

  db::Record account(&fx.table("tblAccount").def()), report(&fx.table("tblAccount").def());
  account.Set("CalcedBudget", 10.0);
  report.Set("CalcedForBudget", 7.0);
  ViewFilters filters;
  // Without an active dimension filter the account's CalcedBudget is used. With one, the report's
  // CalcedForBudget is used when the second argument is true and 0 when it is false.
  EXPECT_DOUBLE_EQ(BudgetTotalForReport(filters, false, account, &report), 10.0);
  filters.dim_filter_active = true;
  EXPECT_DOUBLE_EQ(BudgetTotalForReport(filters, true, account, &report), 7.0);
  EXPECT_DOUBLE_EQ(BudgetTotalForReport(filters, false, account, &report), 0.0);
}

QV_ON_EVERY_BACKEND(DataServicesTest);

}  // namespace
}  // namespace qv::accounting
