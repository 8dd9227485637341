/*
 * Turns each kind of Value into a text parameter for the server. Null maps to a default
 * ParamValue, and only bytes get the third flag set. Dates become YYYY-MM-DD, and times become
 * "YYYY-MM-DD HH:MM:SS" in whole seconds.
 */
#include "db/postgres/pg_values.h"

#include <cmath>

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
  // floor keeps a time before 1970 on its own calendar day, so the time of day never comes out
  // negative.
  const auto day = floor<days>(t);
  const hh_mm_ss hms{t - day};
  return fmt::format("{} {:02}:{:02}:{:02}", DateText(day), hms.hours().count(), hms.minutes().count(),
                     hms.seconds().count());
}

struct ParamVisitor {
  ParamValue operator()(std::monostate) const { return {}; }
  // A bool is sent as "1" or "0".
  ParamValue operator()(bool b) const { return {b ? "1" : "0", false, false}; }
  ParamValue operator()(std::int64_t i) const { return {std::to_string(i), false, false}; }
  ParamValue operator()(double d) const {
    if (std::isnan(d)) return {"NaN", false, false};
    // NaN and the infinities use the spellings the server accepts for floating-point input.
    if (std::isinf(d)) return {d > 0 ? "Infinity" : "-Infinity", false, false};
    return {fmt::format("{}", d), false, false};
  }
  // Copying through c_str() keeps only the text before the first NUL.
  ParamValue operator()(const std::string& s) const { return {std::string(s.c_str()), false, false}; }
  // Bytes are copied as-is, including any NUL, and are flagged by the third member.
  ParamValue operator()(const Bytes& b) const { return {std::string(b.begin(), b.end()), false, true}; }
  ParamValue operator()(const Date& d) const { return {DateText(d), false, false}; }
  ParamValue operator()(const DateTime& t) const { return {DateTimeText(t), false, false}; }
};

}  // namespace

ParamValue ToParam(const Value& value) { return std::visit(ParamVisitor{}, value); }

}  // namespace qv::db::pg
