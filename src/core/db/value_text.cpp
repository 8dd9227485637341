/*
 * Converts dates, datetimes and other field values to and from fixed text forms. Parsing works on
 * exact character positions. DatePart reads and calendar-checks the leading "YYYY-MM-DD", and both
 * parsers build on it. Formatting pads each part with zeros, so formatted text parses back to the
 * same value.
 */
#include "db/value_text.h"

#include <charconv>

#include "fmt/format.h"

namespace qv::db {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `pos`.
bool Digits(std::string_view s, size_t pos, size_t digits, int* out) {
  // The bounds check comes first, so a short string fails instead of being read past its end.
  if (pos + digits > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

std::optional<Date> DatePart(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // The first Digits call checks its own bounds, which makes the size test before the separators
  // enough to guard s[4] and s[7].
  if (!Digits(s, 0, 4, &y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, &m) || s[7] != '-' ||
      !Digits(s, 8, 2, &d))
    return std::nullopt;
  year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  // This rejects dates the calendar lacks: "2023-02-30" is refused, and "2024-02-29" passes.
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

}  // namespace

std::string FormatDate(Date date) {
  year_month_day ymd(date);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

std::string FormatDateTime(DateTime time) {
  // floor, not truncation, keeps times before 1970 on the right day with a non-negative time of
  // day.
  const auto day = floor<days>(time);
  hh_mm_ss hms(time - day);
  return fmt::format("{} {:02}:{:02}:{:02}", FormatDate(day), hms.hours().count(), hms.minutes().count(),
                     hms.seconds().count());
}

std::optional<Date> ParseDateText(std::string_view text) {
  // "2024-03-05T10:00" gives 2024-03-05 and drops the rest. "2024-03-051" is refused because its
  // eleventh character is a digit.
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return std::nullopt;
  return DatePart(text);
}

std::optional<DateTime> ParseDateTimeText(std::string_view text) {
  auto date = DatePart(text);
  if (!date) return std::nullopt;
  // A date alone stands for midnight. Lengths 11 to 18 fall through to the check below and are
  // refused.
  if (text.size() == 10) return DateTime(*date);
  int h = 0, m = 0, s = 0;
  if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T') || !Digits(text, 11, 2, &h) || text[13] != ':' ||
      !Digits(text, 14, 2, &m) || text[16] != ':' || !Digits(text, 17, 2, &s) || h > 23 || m > 59 || s > 59)
    return std::nullopt;
  // Fractions of a second are not kept.
  if (text.size() > 19 && text[19] != '.') return std::nullopt;
  return DateTime(*date) + hours(h) + minutes(m) + seconds(s);
}

std::string ValueToText(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    // "{}" writes the shortest form that reads back to the same double, so 0.1 stays "0.1".
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Bytes& b) const { return fmt::format("<{} bytes>", b.size()); }
    std::string operator()(Date d) const { return FormatDate(d); }
    std::string operator()(DateTime t) const { return FormatDateTime(t); }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace qv::db
