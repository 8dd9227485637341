/*
 * Converts between stored records and JSON objects field by field. RecordToJson visits each value
 * by its variant alternative: period arrays become 13 numbers, other byte blocks lowercase hex,
 * dates and date-times fixed-width text. RecordFromJson parses one line and converts each named
 * member through JsonToValue, which checks the JSON type against the field's declared type and
 * then its range, length or format. The text formats written by ValueToJson are the ones
 * ParseDate, ParseDateTime and FromHex accept on loading.
 */
#include "exchange/record_json.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "accounting/line_rules.h"
#include "base/text.h"
#include "fmt/format.h"
#include "money/period_array.h"
#include "nlohmann/json.hpp"

namespace qv::accounting {
namespace {

using json = nlohmann::ordered_json;

// Bounds a whole-number field by its declared width; any other integer type gets the signed 32-bit
// range. For example a U8 field accepts 0..255, so 300 is refused.
std::pair<long long, long long> IntegerRange(db::FieldType type) {
  switch (type) {
    case db::FieldType::U8: return {0, 255};
    case db::FieldType::U16: return {0, 65535};
    case db::FieldType::U32: return {0, 4294967295LL};
    case db::FieldType::I8: return {-128, 127};
    case db::FieldType::I16: return {-32768, 32767};
    default: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  }
}

// Each byte becomes two lowercase hex digits, high nibble first: the byte 0xA5 becomes "a5".
std::string Hex(const db::Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::optional<db::Bytes> FromHex(const std::string& text) {
  // Odd-length text cannot split into byte pairs, so it is refused; empty text gives an empty byte
  // block.
  if (text.size() % 2) return std::nullopt;
  db::Bytes out;
  for (size_t i = 0; i < text.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// Zero padding makes every date exactly 10 characters, which ParseDate requires on loading.
std::string DateText(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

json ValueToJson(const db::FieldDef& field, const db::Value& value) {
  using namespace std::chrono;
  return std::visit(
      [&](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, db::Bytes>) {
          // Only the bytes(104) ba fields are decoded as 13 doubles; every other byte block is
          // written as hex.
          if (!IsPeriodArrayField(field)) return Hex(v);
          auto values = money::DecodePeriodArray(v);
          return json(std::vector<double>(values.begin(), values.end()));
        } else if constexpr (std::is_same_v<T, db::Date>) {
          return DateText(v);
        } else if constexpr (std::is_same_v<T, db::DateTime>) {
          // Flooring to days gives the date at midnight; the remainder is the time of day, split
          // into hours, minutes and seconds.
          const auto day = floor<days>(v);
          const hh_mm_ss<seconds> time(v - day);
          return fmt::format("{} {:02}:{:02}:{:02}", DateText(day), time.hours().count(), time.minutes().count(),
                             time.seconds().count());
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Damaged bytes stored by an older version are shown, not fatal.
          return text::EscapeInvalidUtf8(v);
        } else {
          // Any other alternative is handed to the JSON library as it is.
          return v;
        }
      },
      value);
}

std::optional<db::Date> ParseDate(const std::string& text) {
  int y, m, d;
  char tail;
  // The trailing %c catches extra text: if anything follows the day, sscanf fills tail and returns
  // 4, so the date is refused.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  // ok() refuses impossible dates that the pattern allows, such as month 2 day 30 or month 13.
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

std::optional<db::DateTime> ParseDateTime(const std::string& text) {
  if (text.size() != 19 || text[10] != ' ') return std::nullopt;
  auto day = ParseDate(text.substr(0, 10));
  int h, mi, s;
  char tail;
  if (!day || std::sscanf(text.c_str() + 11, "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3) return std::nullopt;
  // sscanf accepts signed numbers, so negative parts are refused here along with hours over 23 and
  // minutes or seconds over 59.
  if (h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return db::DateTime(*day) + std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s);
}

Result<db::Value> JsonToValue(const db::FieldDef& f, const json& j) {
  const auto wrong = [&](const char* what) { return Error{fmt::format("field {}: {}", f.name, what)}; };
  // JSON null gives a null value for any field type; whether the field is required is not checked
  // here.
  if (j.is_null()) return db::Value{};
  switch (f.type) {
    case db::FieldType::Bool:
      if (!j.is_boolean()) return wrong("expected true or false");
      return db::Value{j.get<bool>()};
    case db::FieldType::F64:
      if (!j.is_number() || !std::isfinite(j.get<double>())) return wrong("expected a finite number");
      return db::Value{j.get<double>()};
    case db::FieldType::Str:
    case db::FieldType::Name:
    case db::FieldType::ZStr: {
      if (!j.is_string()) return wrong("expected a text");
      auto s = j.get<std::string>();
      // Text is measured against the field's size by the shared field-text rule before it is
      // accepted.
      if (auto fits = CheckFieldText("field " + f.name, s, f.size); !fits) return Error{fits.error()};
      return db::Value{s};
    }
    case db::FieldType::Date: {
      auto d = j.is_string() ? ParseDate(j.get<std::string>()) : std::nullopt;
      if (!d) return wrong("expected a date YYYY-MM-DD");
      return db::Value{*d};
    }
    case db::FieldType::DateTime: {
      auto d = j.is_string() ? ParseDateTime(j.get<std::string>()) : std::nullopt;
      if (!d) return wrong("expected a date and time YYYY-MM-DD HH:MM:SS");
      return db::Value{*d};
    }
    case db::FieldType::Bytes: {
      if (IsPeriodArrayField(f)) {
        if (!j.is_array() || j.size() != money::kPeriods) return wrong("expected an array of 13 numbers");
        money::PeriodArray values{};
        for (size_t i = 0; i < values.size(); ++i) {
          if (!j[i].is_number() || !std::isfinite(j[i].get<double>()))
            return wrong("expected an array of 13 finite numbers");
          values[i] = j[i].get<double>();
        }
        return db::Value{money::EncodePeriodArray(values)};
      }
      auto bytes = j.is_string() ? FromHex(j.get<std::string>()) : std::nullopt;
      // A hex block longer than the field's size is refused; a shorter one is stored at its own
      // length.
      if (!bytes || bytes->size() > static_cast<size_t>(f.size)) return wrong("expected hexadecimal bytes");
      return db::Value{*bytes};
    }
    default: {
      if (!j.is_number_integer()) return wrong("expected a whole number");
      const auto [lo, hi] = IntegerRange(f.type);
      // Unsigned values above the range are caught before the cast to long long: for an I8 field,
      // 18446744073709551615 would cast to -1 and pass the -128..127 check.
      if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(hi))
        return wrong(fmt::format("{} is outside {}..{}", j.get<unsigned long long>(), lo, hi).c_str());
      const long long v =
          j.is_number_unsigned() ? static_cast<long long>(j.get<unsigned long long>()) : j.get<long long>();
      if (v < lo || v > hi) return wrong(fmt::format("{} is outside {}..{}", v, lo, hi).c_str());
      return db::Value{static_cast<std::int64_t>(v)};
    }
  }
}

}  // namespace

bool IsPeriodArrayField(const db::FieldDef& field) {
  // A period array is known by shape and name: bytes type, size 104 (13 doubles of 8 bytes) and a
  // name starting with "ba".
  return field.type == db::FieldType::Bytes && field.size == 104 && field.name.rfind("ba", 0) == 0;
}

std::string RecordToJson(const db::Record& record) {
  // The ordered JSON type keeps members in field-definition order.
  json object = json::object();
  const auto& def = record.def();
  // Every field is written, nulls included, so a dumped line names all fields of the record.
  for (size_t i = 0; i < def.fields.size(); ++i)
    object[def.fields[i].name] = ValueToJson(def.fields[i], record.At(static_cast<int>(i)));
  return object.dump();
}

Result<void> RecordFromJson(const std::string& line, db::Record& record) {
  json object;
  try {
    object = json::parse(line);
  } catch (const json::exception& e) {
    // Syntax errors and numbers beyond what a double holds both end here.
    return Error{std::string("not valid JSON: ") + e.what()};
  }
  if (!object.is_object()) return Error{"expected a JSON object"};
  const auto& def = record.def();
  // The first unknown field or failed conversion ends the fill; fields set before it stay set in
  // the record.
  for (const auto& [name, value] : object.items()) {
    const int index = def.FieldIndex(name);
    if (index < 0) return Error{"unknown field " + name};
    auto converted = JsonToValue(def.fields[index], value);
    if (!converted) return Error{converted.error()};
    record.SetAt(index, *converted);
  }
  return Ok();
}

}  // namespace qv::accounting
