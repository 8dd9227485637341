#include "vouchers/voucher_dates.h"

#include <algorithm>
#include <cctype>

#include "accounting/data_services.h"
#include "money/rounding.h"

namespace qv::vouchers {

using accounting::DayOf;
using accounting::kClosingPeriod;
using accounting::MakeDayMonth;
using accounting::MonthOf;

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

int FirstUnlockedPeriod(int locked_until) { return std::clamp(locked_until + 1, 1, kClosingPeriod); }

}  // namespace qv::vouchers
