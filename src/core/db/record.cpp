/*
 * Converts field values between the kinds a Value holds and what each field type stores, and backs
 * Record's typed access. Set and SetAt pass every value through Coerce, which keeps null as null
 * and otherwise dispatches on the field type to one To* helper. CheckFits is a separate check of
 * integer ranges and text or byte widths, made on the already coerced value. The As* readers reuse
 * the same helpers with a representative type, so reading converts by the same rules as storing,
 * while null reads as a zero value.
 */
#include "db/record.h"

#include <cmath>

#include "base/error.h"
#include "base/text.h"
#include "db/value_text.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// Every failed conversion ends here, quoting the value as text along with the name of the target
// type.
[[noreturn]] void ThrowConversion(const Value& value, FieldType type) {
  throw EngineError(engine_code::kGeneral,
                    fmt::format("'{}' is not a valid {} value", ValueToText(value), FieldTypeName(type)));
}

// Accepts integers, booleans as 1 or 0, finite doubles and texts that text::ParseInt accepts.
// Other texts, bytes and dates throw. No range is checked here; CheckFits does that.
std::int64_t ToInt(const Value& value, FieldType type) {
  if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (auto* d = std::get_if<double>(&value)) {
    if (!std::isfinite(*d)) ThrowConversion(value, type);
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(*d);
  }
  if (auto* s = std::get_if<std::string>(&value)) {
    if (auto parsed = text::ParseInt(*s)) return *parsed;
  }
  ThrowConversion(value, type);
}

// Integers widen to double, so magnitudes beyond 2^53 may lose their lowest digits. Bytes and
// dates throw.
double ToFloat(const Value& value, FieldType type) {
  if (auto* d = std::get_if<double>(&value)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  if (auto* s = std::get_if<std::string>(&value)) {
    if (auto parsed = text::ParseDouble(*s)) return *parsed;
  }
  ThrowConversion(value, type);
}

bool ToBool(const Value& value, FieldType type) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
  if (auto* d = std::get_if<double>(&value)) return *d != 0.0;
  if (auto* s = std::get_if<std::string>(&value)) {
    // Texts are trimmed and upper-cased before matching, so " true ", "t" and "1" all read as
    // true. Any other text, such as "yes", throws.
    const std::string t = text::Upper(text::Trim(*s));
    if (t == "TRUE" || t == "T" || t == "1") return true;
    if (t == "FALSE" || t == "F" || t == "0") return false;
  }
  ThrowConversion(value, type);
}

// Texts and bytes keep their content unchanged. Any other kind becomes its ValueToText form, so an
// integer 42 given to a text field is stored as its text.
std::string ToText(const Value& value, FieldType type, int size) {
  std::string s;
  if (auto* str = std::get_if<std::string>(&value)) s = *str;
  else if (auto* bytes = std::get_if<Bytes>(&value)) s.assign(bytes->begin(), bytes->end());
  else s = ValueToText(value);
  if (type == FieldType::ZStr) {
    // The stored text ends at its terminator, as the classic layout did.
    auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
  }
  return s;
}

struct IntRange {
  std::int64_t low;
  std::int64_t high;
};

// Inclusive bounds per integer field type. I32 and any type not listed fall to the signed 32-bit
// range.
IntRange RangeOf(FieldType type) {
  switch (type) {
    case FieldType::U8: return {0, 255};
    case FieldType::U16: return {0, 65535};
    case FieldType::U32: return {0, 4294967295LL};
    case FieldType::I8: return {-128, 127};
    case FieldType::I16: return {-32768, 32767};
    default: return {-2147483648LL, 2147483647LL};
  }
}

Bytes ToBytes(const Value& value, FieldType type) {
  // Only bytes and texts convert; a text becomes its bytes one for one.
  if (auto* b = std::get_if<Bytes>(&value)) return *b;
  if (auto* s = std::get_if<std::string>(&value)) return Bytes(s->begin(), s->end());
  ThrowConversion(value, type);
}

Date ToDate(const Value& value, FieldType type) {
  if (auto* d = std::get_if<Date>(&value)) return *d;
  // A datetime is cut to the start of its day.
  if (auto* t = std::get_if<DateTime>(&value)) return std::chrono::floor<std::chrono::days>(*t);
  if (auto* s = std::get_if<std::string>(&value)) {
    if (auto parsed = ParseDateText(*s)) return *parsed;
  }
  ThrowConversion(value, type);
}

DateTime ToDateTime(const Value& value, FieldType type) {
  if (auto* t = std::get_if<DateTime>(&value)) return *t;
  // A date becomes the first instant of that day.
  if (auto* d = std::get_if<Date>(&value)) return DateTime(*d);
  if (auto* s = std::get_if<std::string>(&value)) {
    if (auto parsed = ParseDateTimeText(*s)) return *parsed;
  }
  ThrowConversion(value, type);
}

}  // namespace

Value Coerce(const Value& value, FieldType type, int size) {
  // Null passes through for every field type, so clearing a field never throws.
  if (IsNull(value)) return value;
  switch (type) {
    case FieldType::Bool: return ToBool(value, type);
    case FieldType::U8:
    case FieldType::U16:
    case FieldType::U32:
    case FieldType::I8:
    case FieldType::I16:
    case FieldType::I32: return ToInt(value, type);
    case FieldType::F64: return ToFloat(value, type);
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr: return ToText(value, type, size);
    case FieldType::Bytes: return ToBytes(value, type);
    case FieldType::Date: return ToDate(value, type);
    case FieldType::DateTime: return ToDateTime(value, type);
  }
  // Reached only with a FieldType value outside the listed cases.
  ThrowConversion(value, type);
}

void CheckFits(const FieldDef& field, const Value& value, std::string_view table) {
  if (IsNull(value)) return;
  switch (field.type) {
    case FieldType::U8:
    case FieldType::U16:
    case FieldType::U32:
    case FieldType::I8:
    case FieldType::I16:
    case FieldType::I32: {
      // Precondition: the value was coerced, so every integer type holds an int64 and std::get
      // needs no check. For example, 256 in a U8 field fails against {0, 255}.
      const std::int64_t v = std::get<std::int64_t>(value);
      const IntRange range = RangeOf(field.type);
      if (v < range.low || v > range.high)
        throw EngineError(engine_code::kGeneral,
                          fmt::format("{} does not fit field '{}' of {}: {} holds {} to {}", v, field.name, table,
                                      FieldTypeName(field.type), range.low, range.high));
      return;
    }
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr: {
      const auto& s = std::get<std::string>(value);
      // Counting characters is needed only when the bytes alone could be too many.
      if (field.size <= 0 || s.size() <= static_cast<size_t>(field.size)) return;
      // Text can exceed the width in bytes yet still fit in characters. With size 3, "åøæ" is 6
      // bytes in UTF-8 but 3 characters, so it passes.
      if (const size_t length = text::Length(s); length > static_cast<size_t>(field.size))
        throw EngineError(engine_code::kGeneral,
                          fmt::format("A text of {} characters does not fit field '{}' of {}, which holds {}", length,
                                      field.name, table, field.size));
      return;
    }
    case FieldType::Bytes: {
      const auto& b = std::get<Bytes>(value);
      // A size of 0 or less allows a block of any length.
      if (field.size > 0 && b.size() > static_cast<size_t>(field.size))
        throw EngineError(engine_code::kGeneral, fmt::format("{} bytes do not fit field '{}' of {}, which holds {}",
                                                             b.size(), field.name, table, field.size));
      return;
    }
    // Booleans, doubles and dates have no range or width to check.
    default: return;
  }
}

// A definition the caller keeps alive: shared with no owner.
Record::Record(const TableDef* def)
    : def_(std::shared_ptr<const TableDef>(), def), values_(def ? def->fields.size() : 0) {}

// values_ is sized from def_, because def has already been moved from; def_ is declared first and
// so initialised first. A null definition gives a record with no values.
Record::Record(std::shared_ptr<const TableDef> def) : def_(std::move(def)), values_(def_ ? def_->fields.size() : 0) {}

// Unlike FieldIndex, this answers false instead of throwing, also when the record has no
// definition.
bool Record::HasField(std::string_view name) const { return def_ && def_->FieldIndex(std::string(name)) >= 0; }

int Record::FieldIndex(std::string_view name) const {
  const int i = def_ ? def_->FieldIndex(std::string(name)) : -1;
  if (i < 0) throw EngineError(engine_code::kGeneral, fmt::format("Field '{}' not found", name));
  return i;
}

const Value& Record::Get(std::string_view name) const { return values_[FieldIndex(name)]; }

void Record::Set(std::string_view name, Value value) { SetAt(FieldIndex(name), std::move(value)); }

void Record::SetAt(int index, Value value) {
  const FieldDef& field = def_->fields.at(index);
  // The value is coerced before it is assigned, so a failed conversion throws and leaves the old
  // value in place. at() throws std::out_of_range for a bad index.
  values_.at(index) = Coerce(value, field.type, field.size);
}

std::int64_t Record::AsInt(std::string_view name) const {
  const Value& v = Get(name);
  // I32 only names the type in a conversion error; ToInt checks no range, so a large U32 value
  // reads back whole.
  return db::IsNull(v) ? 0 : ToInt(v, FieldType::I32);
}

double Record::AsFloat(std::string_view name) const {
  const Value& v = Get(name);
  return db::IsNull(v) ? 0.0 : ToFloat(v, FieldType::F64);
}

std::string Record::AsString(std::string_view name) const {
  const Value& v = Get(name);
  // Passing Str skips the NUL cut, so a ZStr value reads back exactly as stored.
  return db::IsNull(v) ? std::string() : ToText(v, FieldType::Str, 0);
}

bool Record::AsBool(std::string_view name) const {
  const Value& v = Get(name);
  return db::IsNull(v) ? false : ToBool(v, FieldType::Bool);
}

Bytes Record::AsBytes(std::string_view name) const {
  const Value& v = Get(name);
  return db::IsNull(v) ? Bytes() : ToBytes(v, FieldType::Bytes);
}

}  // namespace qv::db
