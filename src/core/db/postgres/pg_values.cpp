#include "db/postgres/pg_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/error.h"
#include "fmt/format.h"

namespace qv::db::pg {
namespace {

using namespace std::chrono;

std::string DateText(const Date& d) {
  const year_month_day ymd{d};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

std::string DateTimeText(const DateTime& t) {
  const auto day = floor<days>(t);
  const hh_mm_ss hms{t - day};
  return fmt::format("{} {:02}:{:02}:{:02}", DateText(day), hms.hours().count(), hms.minutes().count(),
                     hms.seconds().count());
}

[[noreturn]] void Unreadable(std::string_view text, FieldType type) {
  throw EngineError(engine_code::kGeneral,
                    fmt::format("The database returned \"{}\", which is not a valid {} value", text, FieldTypeName(type)));
}

template <typename T>
bool ParseWhole(std::string_view s, T* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end;
}

bool ParseDouble(std::string_view s, double* out) {
  // from_chars takes no leading '+', which the server never writes either.
  return ParseWhole(s, out);
}

// Integer-typed fields may be read from expressions of other types (a boolean
// test, an average); those are converted rather than refused.
std::int64_t ParseInteger(std::string_view s, FieldType type) {
  std::int64_t i = 0;
  if (ParseWhole(s, &i)) return i;
  if (s == "t" || s == "true") return 1;
  if (s == "f" || s == "false") return 0;
  double d = 0;
  if (ParseDouble(s, &d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return std::llround(d);
  Unreadable(s, type);
}

bool ParseBool(std::string_view s) {
  if (s == "t" || s == "true") return true;
  if (s == "f" || s == "false") return false;
  double d = 0;
  if (ParseDouble(s, &d)) return d != 0;
  Unreadable(s, FieldType::Bool);
}

// "YYYY-MM-DD" at the start of `s`; `rest` receives what follows it.
bool ParseDate(std::string_view s, Date* out, std::string_view* rest) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  if (!ParseWhole(s.substr(0, 4), &y) || !ParseWhole(s.substr(5, 2), &m) || !ParseWhole(s.substr(8, 2), &d))
    return false;
  const year_month_day ymd{year(y), month(m), day(d)};
  if (!ymd.ok()) return false;
  *out = sys_days(ymd);
  *rest = s.substr(10);
  return true;
}

// "HH:MM:SS" with fractions of a second ignored; empty means midnight.
bool ParseTime(std::string_view s, seconds* out) {
  if (s.empty()) {
    *out = seconds(0);
    return true;
  }
  if (s.size() < 9 || (s[0] != ' ' && s[0] != 'T') || s[3] != ':' || s[6] != ':') return false;
  if (s.size() > 9 && s[9] != '.') return false;
  int h = 0, m = 0, sec = 0;
  if (!ParseWhole(s.substr(1, 2), &h) || !ParseWhole(s.substr(4, 2), &m) || !ParseWhole(s.substr(7, 2), &sec))
    return false;
  if (h > 23 || m > 59 || sec > 60) return false;
  *out = hours(h) + minutes(m) + seconds(sec);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Bytes ParseBytes(std::string_view s) {
  // bytea arrives as "\x" and hex pairs; anything else (a text column read as
  // bytes) is taken byte for byte.
  if (s.size() < 2 || s[0] != '\\' || s[1] != 'x') return Bytes(s.begin(), s.end());
  if (s.size() % 2 != 0) Unreadable(s.substr(0, 40), FieldType::Bytes);
  Bytes out;
  out.reserve((s.size() - 2) / 2);
  for (size_t i = 2; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) Unreadable(s.substr(0, 40), FieldType::Bytes);
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

struct ParamVisitor {
  ParamValue operator()(std::monostate) const { return {}; }
  ParamValue operator()(bool b) const { return {b ? "1" : "0", false, false}; }
  ParamValue operator()(std::int64_t i) const { return {std::to_string(i), false, false}; }
  ParamValue operator()(double d) const {
    if (std::isnan(d)) return {"NaN", false, false};
    if (std::isinf(d)) return {d > 0 ? "Infinity" : "-Infinity", false, false};
    return {fmt::format("{}", d), false, false};
  }
  ParamValue operator()(const std::string& s) const { return {std::string(s.c_str()), false, false}; }
  ParamValue operator()(const Bytes& b) const { return {std::string(b.begin(), b.end()), false, true}; }
  ParamValue operator()(const Date& d) const { return {DateText(d), false, false}; }
  ParamValue operator()(const DateTime& t) const { return {DateTimeText(t), false, false}; }
};

}  // namespace

ParamValue ToParam(const Value& value) { return std::visit(ParamVisitor{}, value); }

Value FromText(const char* text, int length, FieldType type) {
  const std::string_view s(text, static_cast<size_t>(length));
  switch (type) {
    case FieldType::Bool:
      return ParseBool(s);
    case FieldType::U8: case FieldType::U16: case FieldType::U32:
    case FieldType::I8: case FieldType::I16: case FieldType::I32:
      return ParseInteger(s, type);
    case FieldType::F64: {
      double d = 0;
      if (!ParseDouble(s, &d)) Unreadable(s, type);
      return d;
    }
    case FieldType::Date: {
      Date d;
      std::string_view rest;
      seconds ignored;
      if (!ParseDate(s, &d, &rest) || !ParseTime(rest, &ignored)) Unreadable(s, type);
      return d;
    }
    case FieldType::DateTime: {
      Date d;
      std::string_view rest;
      seconds time_of_day;
      if (!ParseDate(s, &d, &rest) || !ParseTime(rest, &time_of_day)) Unreadable(s, type);
      return DateTime(d) + time_of_day;
    }
    case FieldType::Str: case FieldType::Name: case FieldType::ZStr:
      return std::string(s);
    case FieldType::Bytes:
      return ParseBytes(s);
  }
  Unreadable(s, type);
}

}  // namespace qv::db::pg
