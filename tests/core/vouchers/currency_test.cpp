/*
 * Tests currency codes and their texts from a profile, and the ExchangePanel conversion between
 * native and foreign amounts. It also tests the inverse-rate texts and, on every backend, how
 * exchange-rate records are validated, stored and preset. The RateRecordTest fixture opens one
 * accounting per backend, whose records 0 to 2 are opening rates already seeded. It can lock
 * periods by writing LockedUntil straight into tblSave.
 */
#include "vouchers/currency.h"

#include <gtest/gtest.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/recalc_mark.h"
#include "profiles/profile_store.h"
#include "support/accounting_fixture.h"

namespace qv::vouchers {
namespace {

using accounting::MakeDayMonth;
using test::BackendKind;

TEST(CurrencyCodeTest, CodesAndTheirTexts) {
  const auto& profile = accounting::DemoProfile();  // NOK, EUR, ISK
  // The list starts with "Normal handling" and then gives one "Only" entry per profile currency.
  // Code 9 is past the list and gives an empty text.
  EXPECT_EQ(CurrencyCodeList(profile),
            (std::vector<std::string>{"Normal handling", "Only NOK", "Only EUR", "Only ISK"}));
  EXPECT_EQ(CurrencyCodeText(profile, 0), "Normal handling");
  EXPECT_EQ(CurrencyCodeText(profile, 2), "Only EUR");
  EXPECT_EQ(CurrencyCodeText(profile, 9), "");
  EXPECT_EQ(OnlyCurrencyText(profile, 3), "[Only ISK]");
  EXPECT_EQ(OnlyCurrencyText(profile, 0), "");

  // The code sits in the low byte and the year stamp in the high byte: 3 + 26 * 256 = 6659.
  const auto word = MakeCurrCode(3, 26);
  EXPECT_EQ(word, 3 + 26 * 256);
  EXPECT_EQ(CurrencyCodeOf(word), 3);
  EXPECT_EQ(YearStampOf(word), 26);
  EXPECT_EQ(DisplayCurrencyForCode(0), 0);
  EXPECT_EQ(DisplayCurrencyForCode(3), 2);
  EXPECT_EQ(OnlyCurrencyCode(OnlyCurrencyIndex(2)), 2);
}

// At rate 0.125 the inverse 8 appears in the text. Native 800 gives foreign 100, and foreign 110
// gives native 880. Typing native 1000 against that foreign 110 gives a new rate of 110 / 1000 =
// 0.11. CopyAmount returns 1000 and adopts 0.11 as the rate of the day, which clears the
// correction.
TEST(ExchangePanelTest, WorkedExampleOfTheEuroAtOneEighth) {
  ExchangePanel panel(2);
  panel.SetRateOfDay(0.125, 2);
  EXPECT_EQ(panel.RateOfDayText(), "0.125 (8)");
  panel.AmountChanged(800);
  EXPECT_DOUBLE_EQ(panel.foreign(), 100);
  EXPECT_FALSE(panel.RateCorrected());
  EXPECT_EQ(panel.NewRateText(), "");

  panel.ForeignTyped(110);
  EXPECT_DOUBLE_EQ(panel.native(), 880);
  panel.NativeTyped(1000);
  EXPECT_DOUBLE_EQ(panel.new_rate(), 0.11);
  EXPECT_TRUE(panel.RateCorrected());
  EXPECT_EQ(panel.NewRateText(), "0.11");
  EXPECT_DOUBLE_EQ(panel.CopyAmount(), 1000);
  EXPECT_DOUBLE_EQ(panel.rate_of_day(), 0.11);
  EXPECT_FALSE(panel.RateCorrected());
}

TEST(ExchangePanelTest, RoundingAndZeroes) {
  ExchangePanel panel(2);
  // Zero decimals: 804 * 0.125 = 100.5 rounds to 100.
  panel.SetRateOfDay(0.125, 0);  // a currency without decimals
  panel.AmountChanged(804);      // 100.5: the half goes to the even neighbour
  EXPECT_DOUBLE_EQ(panel.foreign(), 100);
  panel.ForeignTyped(1);
  EXPECT_DOUBLE_EQ(panel.native(), 8);
  // A native amount of 0 gives a new rate of 0 instead of dividing by zero.
  panel.NativeTyped(0);
  EXPECT_DOUBLE_EQ(panel.new_rate(), 0);

  // With a rate of 0 every native amount is 0. No new rate arises, so nothing counts as corrected.
  panel.SetRateOfDay(0, 2);
  EXPECT_EQ(panel.RateOfDayText(), "0");
  panel.ForeignTyped(50);
  EXPECT_DOUBLE_EQ(panel.native(), 0);
  panel.ForeignTyped(0);
  panel.NativeTyped(10);
  EXPECT_DOUBLE_EQ(panel.new_rate(), 0);
  EXPECT_FALSE(panel.RateCorrected());

  panel.SetRateOfDay(1.0 / 3.0, 2);
  // The rate of the day is kept to ten decimals.
  EXPECT_DOUBLE_EQ(panel.rate_of_day(), 0.3333333333);
}

TEST(RateTextsTest, InverseRateAndRateLine) {
  EXPECT_EQ(InverseRatePrompt("EUR", "NOK"), "One EUR is equal to how many NOK");
  // The text is the inverse rate: 8 gives 1/8 = 0.125. "0", empty, letters and a decimal comma are
  // all refused with one message.
  auto rate = RateFromInverseText(" 8 ");
  ASSERT_TRUE(rate.ok());
  EXPECT_DOUBLE_EQ(*rate, 0.125);
  EXPECT_DOUBLE_EQ(*RateFromInverseText("3"), 0.3333333333);
  for (const char* bad : {"abc", "", "0", "1,5"}) {
    auto refused = RateFromInverseText(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), "Conversion error.  Please enter a decimal value!");
  }
  EXPECT_EQ(RateLine(0.125, "EUR", "NOK"), "1 EUR = 8 NOK");
  // A zero rate gives no rate line.
  EXPECT_EQ(RateLine(0, "EUR", "NOK"), "");
  EXPECT_EQ(RateCorrectedQuestion(),
            "You have corrected the current exchange rate.\nDo you want to add a new currency exchange rate?");
}

class RateRecordTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  test::OpenAccounting fx{GetParam()};

  // Every form has rate 0.125 and exchanged sum 800 filled in, and currency 1 unless another is
  // given.
  static RateForm Form(std::uint16_t date, int currency = 1) {
    RateForm form;
    form.date = date;
    form.currency = currency;
    form.rate = 0.125;
    form.exchanged_sum = 800;
    return form;
  }

  void LockUntil(int period) {
    auto& save = fx.table("tblSave");
    save.First();
    save.Edit();
    save.Set("LockedUntil", std::int64_t{period});
    save.Post();
  }
};

// Date validity is checked first and the lock second. A date inside the locked months names March,
// the first open month. Day 30 of month 13 passes while day 31 fails. Every date problem puts the
// focus on kDate.
TEST_P(RateRecordTest, ValidationMessagesInTheirOrder) {
  LockUntil(2);
  const std::string duplicate =
      "You have already another EUR exchange record for this date.\nPlease discard or select another date!";
  struct Case {
    RateForm form;
    std::string message;
  } cases[] = {
      {Form(0), "Error in Exchange Rate Date!"},
      {Form(MakeDayMonth(30, 2)), "Error in Exchange Rate Date!"},
      {Form(MakeDayMonth(29, 2)), "Error in Exchange Rate Date!"},  // 2026 is no leap year
      {Form(MakeDayMonth(31, 13)), "Error in Exchange Rate Date!"},
      {Form(MakeDayMonth(15, 2)), "The acccounting is locked until March"},
      {Form(accounting::kFirstOfJanuaryWord), "The acccounting is locked until March"},
      {Form(MakeDayMonth(1, 3)), ""},
      {Form(MakeDayMonth(30, 13)), ""},
  };
  for (const auto& c : cases) {
    const auto problem = ValidateRate(fx.acc(), c.form, std::nullopt);
    EXPECT_EQ(problem ? problem->message : "", c.message) << c.form.date;
    if (problem) {
      EXPECT_EQ(problem->focus, RateField::kDate);
    }
  }

  // Unlocked, January 1 for currency 1 clashes with a seeded opening rate. Only an original with
  // the same date and currency is exempt; currency 2 still clashes.
  LockUntil(0);
  auto seeded = Form(accounting::kFirstOfJanuaryWord);
  auto problem = ValidateRate(fx.acc(), seeded, std::nullopt);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->message, duplicate);
  // The record's own date and currency are no duplicate.
  EXPECT_FALSE(ValidateRate(fx.acc(), seeded, RateOriginal{accounting::kFirstOfJanuaryWord, 1}));
  EXPECT_TRUE(ValidateRate(fx.acc(), seeded, RateOriginal{accounting::kFirstOfJanuaryWord, 2}));

  // Each missing or negative value is reported, and the missing ones move the focus to their own
  // field.
  auto no_rate = Form(MakeDayMonth(1, 3));
  no_rate.rate.reset();
  EXPECT_EQ(ValidateRate(fx.acc(), no_rate, std::nullopt)->message, "No Exchange rate entered!");
  EXPECT_EQ(ValidateRate(fx.acc(), no_rate, std::nullopt)->focus, RateField::kRate);
  auto negative = Form(MakeDayMonth(1, 3));
  negative.rate = -1;
  EXPECT_EQ(ValidateRate(fx.acc(), negative, std::nullopt)->message,
            "The exchange rate must be a number of 0 or more!");
  auto no_sum = Form(MakeDayMonth(1, 3));
  no_sum.exchanged_sum.reset();
  EXPECT_EQ(ValidateRate(fx.acc(), no_sum, std::nullopt)->message, "No Exchange transfer amount entered!");
  EXPECT_EQ(ValidateRate(fx.acc(), no_sum, std::nullopt)->focus, RateField::kExchangedSum);
}

// After storing, the new rate applies from March 1 on, earlier dates keep 1.0, and the accounting
// is marked for recalculation.
TEST_P(RateRecordTest, StoringNumbersStampsAndMarksForRecalculation) {
  fx.acc().display_currency().SetDisplayCurrency(1, false);
  ASSERT_FALSE(fx.acc().recalc_mark().NeedsRecalc());

  auto stored = StoreRate(fx.acc(), Form(MakeDayMonth(1, 3)), std::nullopt);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateAt(MakeDayMonth(15, 2)), 1.0);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateAt(MakeDayMonth(1, 3)), 0.125);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateAt(MakeDayMonth(31, 12)), 0.125);
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc());

  // The three seeded opening rates hold 0..2, so the new record is 3.
  EXPECT_EQ(*stored, 3);
  auto& rates = fx.table("tblCurrency");
  rates.SetIndex("idxNo");
  ASSERT_TRUE(rates.FindKey({std::int64_t{*stored}}));
  EXPECT_EQ(rates.AsInt("AddedUser"), 0);
  EXPECT_FALSE(rates.IsNull("DateAdded"));
  EXPECT_DOUBLE_EQ(rates.AsFloat("ExchangedSum"), 800);

  auto changed = Form(MakeDayMonth(1, 3));
  changed.rate = 0.1;
  // Editing record 3 keeps its number and changes the rate. Storing the same form as a new record
  // is a duplicate.
  auto edited = StoreRate(fx.acc(), changed, *stored);
  ASSERT_TRUE(edited.ok()) << edited.error();
  EXPECT_EQ(*edited, *stored);
  EXPECT_DOUBLE_EQ(fx.acc().display_currency().RateAt(MakeDayMonth(1, 3)), 0.1);
  auto again = StoreRate(fx.acc(), changed, std::nullopt);
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().find("You have already another EUR"), std::string::npos);
}

// Rights level 2 is refused. At level 3, the native currency 0, editing seeded record 0 and
// unknown currency 5 are each refused. None of them marks a recalculation.
TEST_P(RateRecordTest, RefusedWithoutRightsOrForTheNativeCurrency) {
  fx.acc().login.rights_level = 2;
  auto refused = StoreRate(fx.acc(), Form(MakeDayMonth(1, 3)), std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("browsing only"), std::string::npos);
  fx.acc().login.rights_level = 3;
  auto native = StoreRate(fx.acc(), Form(MakeDayMonth(1, 3), 0), std::nullopt);
  ASSERT_FALSE(native.ok());
  EXPECT_EQ(native.error(), "You are not supposed to edit the transaction currency!");
  auto seeded_native = StoreRate(fx.acc(), Form(MakeDayMonth(1, 3)), 0);  // record 0 is NOK's opening rate
  ASSERT_FALSE(seeded_native.ok());
  EXPECT_EQ(seeded_native.error(), "You are not supposed to edit the transaction currency!");
  EXPECT_FALSE(StoreRate(fx.acc(), Form(MakeDayMonth(1, 3), 5), std::nullopt).ok());
  EXPECT_FALSE(fx.acc().recalc_mark().NeedsRecalc());
}

TEST_P(RateRecordTest, NewFormTakesPresetsOrTheRateOfTheDay) {
  // Asked for March 2 with currency 2 and a zero rate, the form takes the March 1 rate of 15.5 and
  // leaves voucher and sum empty. Given values fill those fields, and currency 0 becomes currency
  // 1. A zero date is replaced with a non-zero one.
  fx.AddRate(2, MakeDayMonth(1, 3), 15.5);
  const auto preset = NewRateForm(fx.acc(), MakeDayMonth(2, 3), 2, 0, 0, 0);
  EXPECT_EQ(preset.currency, 2);
  EXPECT_DOUBLE_EQ(*preset.rate, 15.5);
  EXPECT_FALSE(preset.voucher_no);
  EXPECT_FALSE(preset.exchanged_sum);
  const auto given = NewRateForm(fx.acc(), MakeDayMonth(2, 3), 0, 0.2, 12, 500);
  EXPECT_EQ(given.currency, 1);
  EXPECT_DOUBLE_EQ(*given.rate, 0.2);
  EXPECT_EQ(*given.voucher_no, 12);
  EXPECT_DOUBLE_EQ(*given.exchanged_sum, 500);
  EXPECT_NE(NewRateForm(fx.acc(), 0, 0, 0, 0, 0).date, 0);
}

QV_ON_EVERY_BACKEND(RateRecordTest);

}  // namespace
}  // namespace qv::vouchers
