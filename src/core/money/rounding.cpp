/*
 * Rounds amounts and checks that an amount fits 15 significant digits at a currency's decimals. It
 * also builds the captions of the opening, closing and budget columns. Each caption function
 * returns "Recalculate!" first when need_recalc is set, before any other case.
 */
#include "money/rounding.h"

#include <chrono>
#include <cmath>

#include "fmt/format.h"

namespace qv::money {
namespace {

const char* const kRecalculate = "Recalculate!";

std::string LineBreak(bool two_line) { return two_line ? "\n" : ""; }

// Adding 100 before the second modulo keeps negative years inside 00..99; -1 gives "99".
std::string TwoDigitYear(int year) { return fmt::format("{:02}", ((year % 100) + 100) % 100); }

}  // namespace

double RoundTo(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  // At 2 decimals the scale is 100, so 1.234 becomes nearbyint(123.4) / 100 = 1.23.
  const double scale = std::pow(10.0, decimals);
  // nearbyint follows the default rounding mode, which rounds halves to even.
  return std::nearbyint(x * scale) / scale;
}

bool AmountFits(double x, int decimals) {
  if (!std::isfinite(x)) return false;
  // The bound shrinks as decimals grow: 10^13 at 2 decimals. The amount is rounded first, so the
  // compared value is the one that would be stored.
  return std::fabs(RoundTo(x, decimals)) < std::pow(10.0, kAmountDigits - decimals);
}

std::string AmountBoundText(int decimals) {
  return fmt::format("the amount must be below {:.0f} ({} digits)", std::pow(10.0, kAmountDigits - decimals),
                     kAmountDigits);
}

int DaysInPeriod(int year, int period) {
  if (period == 13) return 30;
  if (period < 1 || period > 12) return 0;
  using namespace std::chrono;
  // year_month_day_last yields the month's last day for that year, so period 2 gives 29 in a leap
  // year and 28 otherwise.
  const year_month_day_last last{std::chrono::year{year} / month{static_cast<unsigned>(period)} / std::chrono::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string OpeningBalanceCaption(int year, bool two_line, bool need_recalc) {
  if (need_recalc) return kRecalculate;
  return "Opening balance " + LineBreak(two_line) + "as of 1.1." + TwoDigitYear(year);
}

std::string ClosingBalanceCaption(int year, int this_month, bool two_line, bool need_recalc) {
  if (need_recalc) return kRecalculate;
  if (this_month < 1 || this_month > 13) return "Closing balance";
  // The closing period has no calendar date to show.
  if (this_month == 13) return fmt::format("Closing balance {}closing period {:04}", LineBreak(two_line), year);
  // The date part is the period's last day from DaysInPeriod, then the unpadded period number,
  // then the two-digit year.
  return fmt::format("Closing balance {}as of {}.{}.{}", LineBreak(two_line), DaysInPeriod(year, this_month),
                     this_month, TwoDigitYear(year));
}

std::string BudgetTotalCaption(int year, bool two_line, bool need_recalc) {
  if (need_recalc) return kRecalculate;
  return fmt::format("Budget total {}{:04}", LineBreak(two_line), year);
}

}  // namespace qv::money
