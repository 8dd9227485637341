/*
 * Tests the money helpers. RoundTo rounds exact halves to the even neighbour at a given number of
 * decimals and passes NaN and infinity through. AmountFits limits amounts to fifteen digits
 * counting the currency's decimals. DaysInPeriod gives the length of each accounting month, with
 * period 13 as a 30-day closing period. The caption builders produce balance and budget column
 * headings, with an optional line break and "Recalculate!" when balances are stale.
 */
#include "money/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::money {
namespace {

TEST(RoundTo, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double x;
    int decimals;
    double expected;
  };
  // 0.125, 0.375 and 0.0625 are exact in binary, so they are true halves: 0.125 goes to the even
  // 0.12 and 0.375 to 0.38. 1e12 + 0.5 is also exact and rounds down to the even 1e12.
  const Case cases[] = {
      {0.125, 2, 0.12},
      {0.375, 2, 0.38},
      {-0.125, 2, -0.12},
      {2.5, 0, 2},
      {3.5, 0, 4},
      {-2.5, 0, -2},
      {0.5, 0, 0},
      {1.5, 0, 2},
      {1234.5678, 2, 1234.57},
      {-1234.5678, 2, -1234.57},
      {1234.5678, 0, 1235},
      {0.0625, 3, 0.062},
      {1e12 + 0.5, 0, 1e12},
      {7.0, 2, 7.0},
  };
  // EXPECT_DOUBLE_EQ allows a few units of last place, so results like 1234.57, which has no exact
  // binary form, still match.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTo(c.x, c.decimals), c.expected) << c.x << " at " << c.decimals;
}

TEST(RoundTo, NonFiniteValuesPassThrough) {
  EXPECT_TRUE(std::isnan(RoundTo(std::numeric_limits<double>::quiet_NaN(), 2)));
  EXPECT_EQ(RoundTo(std::numeric_limits<double>::infinity(), 2), std::numeric_limits<double>::infinity());
}

TEST(AmountFits, FifteenDigitsAtTheCurrencysDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
  // With 2 decimals, 13 integer digits plus 2 make 15, so 9999999999999.99 fits and 1e13 does not.
  // With 0 decimals the limit is 1e15, and with 6 it is 1e9. Non-finite values never fit.
  const struct {
    double x;
    int decimals;
    bool fits;
  } cases[] = {
      {9999999999999.99, 2, true},
      {-9999999999999.99, 2, true},
      {10000000000000.0, 2, false},
      {12345678901234567.89, 2, false},
      {1e20, 2, false},
      {999999999999999.0, 0, true},
      {1e15, 0, false},
      {0.0, 6, true},
      {999999999.999999, 6, true},
      {inf, 2, false},
      {-inf, 0, false},
      {std::numeric_limits<double>::quiet_NaN(), 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountFits(c.x, c.decimals), c.fits) << c.x << " at " << c.decimals;
  // For 2 decimals the bound text names 10^13, the first amount that no longer fits.
  EXPECT_EQ(AmountBoundText(2), "the amount must be below 10000000000000 (15 digits)");
}

TEST(DaysInPeriod, MonthsOfTheAccountingYear) {
  EXPECT_EQ(DaysInPeriod(2004, 2), 29);
  EXPECT_EQ(DaysInPeriod(2003, 2), 28);
  // 1900 is divisible by 100 but not 400, so it is not a leap year; 2000 is divisible by 400, so
  // it is.
  EXPECT_EQ(DaysInPeriod(1900, 2), 28);
  EXPECT_EQ(DaysInPeriod(2000, 2), 29);
  EXPECT_EQ(DaysInPeriod(2004, 4), 30);
  EXPECT_EQ(DaysInPeriod(2004, 12), 31);
  EXPECT_EQ(DaysInPeriod(2004, 13), 30);
  // Only periods 1 to 13 have days; 0 and 14 give 0.
  EXPECT_EQ(DaysInPeriod(2004, 0), 0);
  EXPECT_EQ(DaysInPeriod(2004, 14), 0);
}

TEST(Captions, BalanceAndBudgetColumns) {
  EXPECT_EQ(OpeningBalanceCaption(2004, false, false), "Opening balance as of 1.1.04");
  // The second flag breaks the caption after its first two words. Dates read as
  // day.month.two-digit year, with the opening always on 1 January.
  EXPECT_EQ(OpeningBalanceCaption(2004, true, false), "Opening balance \nas of 1.1.04");
  EXPECT_EQ(ClosingBalanceCaption(2004, 4, false, false), "Closing balance as of 30.4.04");
  // The closing date is the last day of the period's month, so February 2004 ends on the 29th.
  EXPECT_EQ(ClosingBalanceCaption(2004, 2, false, false), "Closing balance as of 29.2.04");
  EXPECT_EQ(ClosingBalanceCaption(2003, 2, true, false), "Closing balance \nas of 28.2.03");
  // Period 13 has no calendar date and names the closing period with the full year; period 0 gets
  // no date at all.
  EXPECT_EQ(ClosingBalanceCaption(2000, 13, false, false), "Closing balance closing period 2000");
  EXPECT_EQ(ClosingBalanceCaption(2000, 13, true, false), "Closing balance \nclosing period 2000");
  EXPECT_EQ(ClosingBalanceCaption(2004, 0, false, false), "Closing balance");
  EXPECT_EQ(BudgetTotalCaption(2004, false, false), "Budget total 2004");
  EXPECT_EQ(BudgetTotalCaption(1999, true, false), "Budget total \n1999");
}

TEST(Captions, StaleBalancesAskForRecalculation) {
  // The stale flag replaces the whole caption, whatever the year, period or line-break flag.
  EXPECT_EQ(OpeningBalanceCaption(2004, true, true), "Recalculate!");
  EXPECT_EQ(ClosingBalanceCaption(2004, 4, false, true), "Recalculate!");
  EXPECT_EQ(BudgetTotalCaption(2004, false, true), "Recalculate!");
}

}  // namespace
}  // namespace qv::money
