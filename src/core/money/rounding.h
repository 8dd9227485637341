#pragma once
// Rounding of amounts and the captions of the balance columns.
#include <string>

namespace qv::money {

// round(x * 10^decimals) / 10^decimals, a half rounded to the even neighbour
// (0.125 -> 0.12, 0.375 -> 0.38 at two decimals). Non-finite values pass through.
double RoundTo(double x, int decimals);

// Significant decimal digits a double holds exactly: the widest amount a
// currency with d decimals can carry is 10^(15 - d) less one unit of its last decimal.
inline constexpr int kAmountDigits = 15;
// True when `x` is finite and, rounded to `decimals`, has at most
// kAmountDigits digits; amounts beyond that would be stored rounded.
bool AmountFits(double x, int decimals);
// The refusal of an amount that does not fit, naming the bound:
// "the amount must be below 10000000000000 (15 digits)".
std::string AmountBoundText(int decimals);

// Days of `period` (1..12 a month, 13 the closing period of 30 days) in
// `year`, leap years included; 0 for any other period.
int DaysInPeriod(int year, int period);

// Captions of the opening balance, closing balance and budget columns. `year`
// is the four-digit accounting year, `this_month` the period whose closing
// balance is shown, `two_line` puts a line break after the first words.
// While `need_recalc` is set every caption is "Recalculate!".
std::string OpeningBalanceCaption(int year, bool two_line, bool need_recalc);
// "Closing balance as of dd.m.yy"; "Closing balance closing period yyyy" for
// 13; without the date for a period outside 1..13.
std::string ClosingBalanceCaption(int year, int this_month, bool two_line, bool need_recalc);
std::string BudgetTotalCaption(int year, bool two_line, bool need_recalc);

}  // namespace qv::money
