/*
 * Encodes and decodes PostgreSQL's binary wire format for the engine's field types. COPY rows are
 * built by appending to one string in a fixed order: the header, then for each row a start
 * followed by each value, and finally the trailer. Values go through PutValue, and only values of
 * another variant kind are passed through Coerce first. Result cells go the other way through
 * Decode, which picks a Value kind from the server type number; FromBinary then coerces that Value
 * to the field's type. All integers on the wire are big-endian.
 */
#include "db/postgres/pg_binary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/error.h"
#include "db/record.h"
#include "fmt/format.h"

namespace qv::db::pg {
namespace {

// Server type numbers of pg_type.
constexpr Oid kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kOid = 26, kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

// Days and seconds from 1970-01-01, where the clock types count, to
// 2000-01-01, where the server's date and timestamp count.
constexpr std::int64_t kEpochDays = 10957;
// 10957 days times 86400 gives 946684800 seconds.
constexpr std::int64_t kEpochSeconds = kEpochDays * 86400;

// Writes the value most significant byte first. For example, an int16 of 0x0102 becomes the bytes
// 01 02.
template <typename T>
void Put(T value, std::string& out) {
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  char bytes[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>(u >> (8 * (sizeof(T) - 1 - i)));
  out.append(bytes, sizeof(T));
}

template <typename T>
T Get(const char* data) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // Shifts each byte in from the left, which reads the same big-endian order that Put writes. The
  // byte is cast to unsigned char so a high byte is not sign-extended.
  for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>((u << 8) | static_cast<unsigned char>(data[i]));
  return static_cast<T>(u);
}

void PutInteger(std::int64_t v, int width, std::string& out) {
  // The bounds follow the width. For width 2 the range is -32768..32767, so 40000 bound for a
  // 2-byte column throws before any byte is appended.
  const std::int64_t high = width == 2 ? 32767 : width == 4 ? 2147483647LL : INT64_MAX;
  const std::int64_t low = -high - 1;
  if (v < low || v > high) throw EngineError(engine_code::kGeneral, fmt::format("{} is outside the column's range", v));
  // The width also serves as the value's length prefix, which comes before the value bytes.
  Put<std::int32_t>(width, out);
  if (width == 2) Put(static_cast<std::int16_t>(v), out);
  else if (width == 4) Put(static_cast<std::int32_t>(v), out);
  else Put(v, out);
}

void PutBytes(const char* data, size_t size, std::string& out) {
  Put(static_cast<std::int32_t>(size), out);
  out.append(data, size);
}

// Bytes of the column's binary value for a value already of the field's kind.
void PutValue(const FieldDef& field, const Value& v, std::string& out) {
  switch (field.type) {
    case FieldType::Bool:
      Put<std::int32_t>(1, out);
      // A bool takes one byte of length, holding 1 or 0.
      out += std::get<bool>(v) ? '\1' : '\0';
      return;
    case FieldType::U8:
    case FieldType::I8:
    case FieldType::I16: return PutInteger(std::get<std::int64_t>(v), 2, out);
    case FieldType::U16:
    case FieldType::I32: return PutInteger(std::get<std::int64_t>(v), 4, out);
    // U32 values can exceed int4, so they are written as 8-byte integers.
    case FieldType::U32: return PutInteger(std::get<std::int64_t>(v), 8, out);
    case FieldType::F64:
      Put<std::int32_t>(8, out);
      // The double's bits are reinterpreted as an int64 so that Put emits them in big-endian
      // order.
      Put(std::bit_cast<std::int64_t>(std::get<double>(v)), out);
      return;
    case FieldType::Date:
      Put<std::int32_t>(4, out);
      // Converts days since 1970 into days since 2000. For example, 2000-01-02 is day 10958, which
      // is written as 1.
      Put(static_cast<std::int32_t>(std::get<Date>(v).time_since_epoch().count() - kEpochDays), out);
      return;
    case FieldType::DateTime:
      Put<std::int32_t>(8, out);
      // Converts seconds since 1970 into microseconds since 2000.
      Put(static_cast<std::int64_t>((std::get<DateTime>(v).time_since_epoch().count() - kEpochSeconds) * 1000000), out);
      return;
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr: {
      // The server's texts hold no NUL: a text ends at its first one.
      const auto& s = std::get<std::string>(v);
      // strlen stops at the first NUL, so a string with an embedded NUL is sent only up to that
      // character.
      return PutBytes(s.data(), std::strlen(s.c_str()), out);
    }
    case FieldType::Bytes: {
      const auto& b = std::get<Bytes>(v);
      return PutBytes(reinterpret_cast<const char*>(b.data()), b.size(), out);
    }
  }
}

// The variant alternative a field of `type` holds.
size_t KindOf(FieldType type) {
  switch (type) {
    case FieldType::Bool: return 1;
    case FieldType::F64: return 3;
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr: return 4;
    case FieldType::Bytes: return 5;
    case FieldType::Date: return 6;
    case FieldType::DateTime: return 7;
    default: return 2;
  }
}

[[noreturn]] void BadCell(Oid oid, int length) {
  throw EngineError(
      engine_code::kGeneral,
      fmt::format("The database returned a binary value of type {} and {} bytes that cannot be read", oid, length));
}

// A numeric of the binary form (digit count, weight, sign, display scale,
// then base-10000 digits), as an integer when it has no fraction.
Value Numeric(const char* data, int length) {
  // Eight bytes of header are required before any digit can be read.
  if (length < 8) BadCell(kNumeric, length);
  const int digits = Get<std::int16_t>(data), weight = Get<std::int16_t>(data + 2);
  const auto sign = static_cast<std::uint16_t>(Get<std::int16_t>(data + 4));
  const int scale = Get<std::int16_t>(data + 6);
  // The length must match the digit count exactly. For example, 3 digits require 8 + 6 = 14 bytes.
  if (digits < 0 || length != 8 + 2 * digits) BadCell(kNumeric, length);
  // Sign 0xC000 marks NaN, and 0x4000 marks a negative value.
  if (sign == 0xC000) return std::numeric_limits<double>::quiet_NaN();
  double value = 0;
  // Each base-10000 digit is scaled by its weight. With weight 0 and digits [12, 3400], the value
  // is 12 + 3400 × 10000^-1 = 12.34.
  for (int i = 0; i < digits; ++i) value += Get<std::int16_t>(data + 8 + 2 * i) * std::pow(10000.0, weight - i);
  if (sign == 0x4000) value = -value;
  // Below 9e15 a double still holds every integer exactly, so rounding loses nothing.
  if (scale == 0 && std::fabs(value) < 9e15) return static_cast<std::int64_t>(std::llround(value));
  return value;
}

// The cell as the Value closest to its server type.
Value Decode(const char* data, int length, Oid oid) {
  auto need = [&](int n) {
    if (length != n) BadCell(oid, length);
  };
  switch (oid) {
    case kBool: need(1); return data[0] != 0;
    case kInt2: need(2); return std::int64_t{Get<std::int16_t>(data)};
    case kInt4: need(4); return std::int64_t{Get<std::int32_t>(data)};
    case kInt8: need(8); return Get<std::int64_t>(data);
    case kFloat4: need(4); return static_cast<double>(std::bit_cast<float>(Get<std::int32_t>(data)));
    case kFloat8: need(8); return std::bit_cast<double>(Get<std::int64_t>(data));
    // An oid is unsigned 32-bit, so it is widened without a sign before becoming an int64.
    case kOid: need(4); return std::int64_t{static_cast<std::uint32_t>(Get<std::int32_t>(data))};
    case kNumeric: return Numeric(data, length);
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kChar:
    // Every text-like type is passed through as raw bytes of the given length.
    case kUnknown: return std::string(data, static_cast<size_t>(length));
    case kBytea: return Bytes(data, data + length);
    case kDate: need(4); return Date(std::chrono::days(Get<std::int32_t>(data) + kEpochDays));
    case kTimestamp:
    case kTimestampTz: {
      need(8);
      const std::int64_t micro = Get<std::int64_t>(data);
      // Rounds toward negative infinity so that times before 2000 land on the earlier second. For
      // example, -1 µs gives -((1 + 999999) / 1000000) = -1 second.
      const std::int64_t seconds = micro >= 0 ? micro / 1000000 : -((-micro + 999999) / 1000000);
      return DateTime(std::chrono::seconds(seconds + kEpochSeconds));
    }
    default: BadCell(oid, length);
  }
}

}  // namespace

void AppendCopyHeader(std::string& out) {
  // The signature ends in a NUL byte, so its 11-byte length is passed explicitly.
  out.append("PGCOPY\n\377\r\n\0", 11);
  Put<std::int32_t>(0, out);  // flags
  Put<std::int32_t>(0, out);  // header extension length
}

// A field count of -1 in place of a row marks the end of the data.
void AppendCopyTrailer(std::string& out) { Put<std::int16_t>(-1, out); }

// Each row must be followed by exactly `fields` calls to AppendCopyValue.
void AppendRowStart(int fields, std::string& out) { Put(static_cast<std::int16_t>(fields), out); }

void AppendCopyValue(const FieldDef& field, const Value& value, std::string& out) {
  if (IsNull(value)) {
    // A length of -1 with no bytes after it encodes SQL null.
    Put<std::int32_t>(-1, out);
    return;
  }
  try {
    // The value is converted only when its variant kind differs from the field's kind.
    if (value.index() == KindOf(field.type)) PutValue(field, value, out);
    else PutValue(field, Coerce(value, field.type, field.size), out);
  } catch (const EngineError& e) {
    // The rethrow prefixes the field's name to the message, so a COPY failure can be traced to its
    // column.
    throw EngineError(engine_code::kGeneral, fmt::format("Field '{}': {}", field.name, e.what()));
  }
}

Value FromBinary(const char* data, int length, Oid oid, FieldType type) {
  Value v = Decode(data, length, oid);
  // Coerce is given a size of 0 on this path, unlike AppendCopyValue, which passes field.size.
  return v.index() == KindOf(type) ? v : Coerce(v, type, 0);
}

}  // namespace qv::db::pg
