/*
 * Implements the date and period helpers of the voucher editor: moving a day-month word through
 * the year, reading a typed period, finding the first open period, and turning a bad DDMM text or
 * a locked month into the message shown. The functions keep no state and share only kClosingPeriod
 * as the last period.
 */
#include "vouchers/voucher_dates.h"

#include <algorithm>
#include <cctype>

#include "accounting/amount_format.h"
#include "money/rounding.h"

namespace qv::vouchers {

using accounting::DayOf;
using accounting::kClosingPeriod;
using accounting::MakeDayMonth;
using accounting::MonthOf;

// The closing period clamps instead of rolling over. Other dates move one day per loop turn: past
// the last day of a month they go to the 1st of the next. At the last day of month 12, or at 1
// January, further steps change nothing.
std::uint16_t AddDays(int year, std::uint16_t day_month, int delta) {
  if (!accounting::IsValidDayMonth(day_month, year)) return day_month;
  int month = MonthOf(day_month);
  int day = DayOf(day_month);
  if (month == kClosingPeriod) return MakeDayMonth(std::clamp(day + delta, 1, money::DaysInPeriod(year, month)), month);
  for (; delta > 0; --delta) {
    if (day < money::DaysInPeriod(year, month)) ++day;
    else if (month < 12) day = 1, ++month;
  }
  for (; delta < 0; ++delta) {
    if (day > 1) --day;
    else if (month > 1) --month, day = money::DaysInPeriod(year, month);
  }
  return MakeDayMonth(day, month);
}

// "7" and "07" give 7; "0", " 7" and values above kClosingPeriod give nullopt.
std::optional<int> ParsePeriodText(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kClosingPeriod) return std::nullopt;
  return value;
}

// locked_until 3 gives 4 and 0 gives 1; a fully locked year still yields kClosingPeriod.
int FirstUnlockedPeriod(int locked_until) { return std::clamp(locked_until + 1, 1, kClosingPeriod); }

// The checks run in order: four digits, then the month, then the day against DaysInPeriod. "3102"
// reads as day 31, month 2.
std::string DateTextProblem(std::string_view text, int year) {
  constexpr char kPrefix[] = "Error in voucher date: ";
  const bool digits =
      text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
  if (!digits) return std::string(kPrefix) + "type the day and the month as four digits (3101 is 31 January).";
  const int day = (text[0] - '0') * 10 + (text[1] - '0');
  const int month = (text[2] - '0') * 10 + (text[3] - '0');
  if (month < 1 || month > kClosingPeriod)
    return std::string(kPrefix) + "month " + std::string(text.substr(2)) + " is outside the year (01 to 12, or 13 for " +
           accounting::PeriodName(kClosingPeriod) + ").";
  const int days = money::DaysInPeriod(year, month);
  if (day >= 1 && day <= days) return "";
  if (month == kClosingPeriod)
    return std::string(kPrefix) + accounting::PeriodName(kClosingPeriod) + " has the days 1 to " +
           std::to_string(days) + ".";
  return std::string(kPrefix) + "there is no " + std::to_string(day) + " " + accounting::PeriodName(month) + " " +
         std::to_string(year) + ".";
}

std::string LockedMonthNotice(int month, int locked_until) {
  if (month < 1 || !IsPeriodLocked(month, locked_until)) return "";
  return "The month of " + accounting::PeriodName(month) + " is locked: this voucher will be saved in period " +
         accounting::PeriodName(FirstUnlockedPeriod(locked_until)) + ".";
}

}  // namespace qv::vouchers
