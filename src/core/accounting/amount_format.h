#pragma once
// The small pure helpers of the data module's services: day-month words,
// period names, amount pictures and the rate rule on a list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::accounting {

// --- day-month words (month * 256 + day; 0 = no date) and period names ---

inline constexpr std::uint16_t kFirstOfJanuaryWord = 257;
inline constexpr std::uint16_t kEndOfRatesWord = 65535;
inline constexpr int kClosingPeriod = 13;

inline constexpr std::uint16_t MakeDayMonth(int day, int month) {
  return static_cast<std::uint16_t>(month * 256 + day);
}
inline constexpr int DayOf(std::uint16_t word) { return word & 0xFF; }
inline constexpr int MonthOf(std::uint16_t word) { return word >> 8; }
// True for a day that exists in the month of the accounting year (leap years
// by the Gregorian rule); month 13 is the closing period with days 1..30.
bool IsValidDayMonth(std::int64_t word, int year);
// Four digits "DDMM" as typed; 0 for any other length, a non-number, a day or
// month of 0, or a day the month of `year` does not have.
std::uint16_t DayMonthFromText(std::string_view text, int year);
// "DDMM" (day then month, four digits); "" for 0.
std::string DayMonthText(std::uint16_t word);
// "January" .. "December", "Closing period" for 13; "" outside 1..13.
std::string PeriodName(int period);
// The closing period where a column has room for a word only.
inline constexpr const char* kClosingPeriodShort = "Closing";

// --- amount formatting ---

// Separators of formatted numbers. The defaults are the C locale's: "," for
// thousands and "." for decimals; a front end passes the workstation's.
struct NumberSeparators {
  char thousands = ',';
  char decimal = '.';
};

// The picture used when a currency has none: "###,###,###" plus "." and one
// "#" per decimal when decimals >= 1.
std::string DefaultPicture(int decimals);
// Formats with a display picture such as "###,###.##": the value is rounded
// half to even to the picture's decimals (characters after its "."), shown
// with exactly that many decimals and at least one integer digit, digits
// grouped by three when the integer part of the picture has a ","; a minus
// sign leads negative values. Digits beyond the picture's width are shown
// in full. An empty picture formats as DefaultPicture(0).
std::string FormatWithPicture(double value, std::string_view picture, NumberSeparators separators = {});

// --- exchange-rate list ---

struct RateEntry {
  std::uint16_t day_month = 0;
  double rate = 0.0;
};

// The rate rule on a list in date order (an end entry may close it): the rate
// of the last entry whose day-month word is not after `day_month` (compared as
// unsigned 16-bit numbers), the first entry's rate for a date before all
// entries, 0 for an empty list. The end entry itself never answers a real date.
double RateFromList(const std::vector<RateEntry>& list, std::uint16_t day_month);

}  // namespace qv::accounting
