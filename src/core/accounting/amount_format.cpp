// Day-month words, period names, amount pictures and the rate rule on a list:
// the small pure helpers of the data module's services.
#include <cmath>
#include <cstdio>

#include "accounting/amount_format.h"
#include "base/text.h"
#include "money/rounding.h"

namespace qv::accounting {

namespace {

// Puts a separator before each digit whose count of remaining digits is a multiple of three:
// "1234567" (n = 7) gets one at i = 1 and at i = 4, giving "1,234,567".
std::string GroupThousands(const std::string& digits, char separator) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

bool IsValidDayMonth(std::int64_t word, int year) {
  // Zero, negative values and anything wider than 16 bits are rejected before the narrowing cast.
  if (word <= 0 || word > 0xFFFF) return false;
  const auto w = static_cast<std::uint16_t>(word);
  const int month = MonthOf(w);
  const int day = DayOf(w);
  if (month < 1 || month > kClosingPeriod || day < 1) return false;
  // For example, 2 * 256 + 29 (29 February) passes only when DaysInPeriod gives 29 for that year.
  return day <= money::DaysInPeriod(year, month);
}

std::uint16_t DayMonthFromText(std::string_view text, int year) {
  if (text.size() != 4) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  const int day = (text[0] - '0') * 10 + (text[1] - '0');
  const int month = (text[2] - '0') * 10 + (text[3] - '0');
  // "3112" gives day 31 and month 12, so the word is 12 * 256 + 31 = 3103.
  const std::uint16_t word = MakeDayMonth(day, month);
  return IsValidDayMonth(word, year) ? word : 0;
}

std::string DayMonthText(std::uint16_t word) {
  if (word == 0) return "";
  char buffer[8];
  // Day and month are at most 255 each, so six digits and the terminator always fit in the buffer.
  std::snprintf(buffer, sizeof buffer, "%02d%02d", DayOf(word), MonthOf(word));
  return buffer;
}

std::string PeriodName(int period) {
  static const char* const kNames[] = {"January", "February",  "March",   "April",    "May",      "June",      "July",
                                       "August",  "September", "October", "November", "December", "Closing period"};
  if (period < 1 || period > kClosingPeriod) return "";
  return kNames[period - 1];
}

// DefaultPicture(2) gives "###,###,###.##"; 0 or a negative count gives no decimal part.
std::string DefaultPicture(int decimals) {
  std::string picture = "###,###,###";
  if (decimals >= 1) picture += "." + std::string(static_cast<size_t>(decimals), '#');
  return picture;
}

std::string FormatWithPicture(double value, std::string_view picture, NumberSeparators separators) {
  if (picture.empty()) picture = "###,###,###";
  if (!std::isfinite(value)) return "";
  const auto point = picture.find('.');
  // The decimals are counted as every character after the first '.', so "###,###.##" gives 2.
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(picture.size() - point - 1);
  // Only a ',' before the point turns on grouping; with no point, substr takes the whole picture.
  const bool grouped = picture.substr(0, point).find(',') != std::string_view::npos;

  const double rounded = money::RoundTo(value, decimals);
  // The rounded value is printed once more at its own precision, so the
  // decimals shown are exactly those the rounding kept.
  char buffer[400];
  // "%f" prints every integer digit, up to 309 for the largest double, so the buffer is large.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(rounded));
  std::string digits = buffer;
  std::string fraction;
  if (const auto dot = digits.find('.'); dot != std::string::npos) {
    fraction = digits.substr(dot + 1);
    digits.erase(dot);
  }
  std::string out = grouped ? GroupThousands(digits, separators.thousands) : digits;
  if (decimals > 0) out += separators.decimal + fraction;
  // The sign is kept only when a non-zero digit is shown, so a small negative amount that rounds
  // away prints as "0.00", not "-0.00".
  const bool negative = rounded < 0 && (digits.find_first_not_of('0') != std::string::npos ||
                                        fraction.find_first_not_of('0') != std::string::npos);
  return negative ? "-" + out : out;
}

// With entries 1 January (257) at 1.1 and 1 April (1025) at 1.2, a date of 15 March (783) takes
// 1.1, because the loop stops at 1025. The loop relies on the list being in date order.
double RateFromList(const std::vector<RateEntry>& list, std::uint16_t day_month) {
  if (list.empty()) return 0.0;
  // The end entry (65535) closes the list; an unsigned comparison keeps it last.
  double rate = list.front().rate;
  for (const auto& entry : list) {
    if (entry.day_month == kEndOfRatesWord) break;
    if (entry.day_month > day_month) break;
    rate = entry.rate;
  }
  return rate;
}

}  // namespace qv::accounting
