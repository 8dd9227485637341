/*
 * Describes the engine-neutral field types and answers lookups on a table definition. One constant
 * table gives each type its stored name and its fixed byte size, and the name conversions, the
 * kind checks and RecordLength all read from it. Field lookups try an exact match first and only
 * then ignore letter case. Now turns the local clock into a DateTime.
 */
#include "db/types.h"

#include <ctime>

#include "base/text.h"

namespace qv::db {
namespace {
struct TypeInfo {
  FieldType type;
  const char* name;
  int bytes;  // fixed size; 0 = from the field's size
};
// Zero in the size column marks the types whose width comes from the field's own size.
constexpr TypeInfo kTypes[] = {
    {FieldType::Bool, "bool", 1},         {FieldType::U8, "u8", 1},       {FieldType::U16, "u16", 2},
    {FieldType::U32, "u32", 4},           {FieldType::I8, "i8", 1},       {FieldType::I16, "i16", 2},
    {FieldType::I32, "i32", 4},           {FieldType::F64, "f64", 8},     {FieldType::Date, "date", 4},
    {FieldType::DateTime, "datetime", 8}, {FieldType::Str, "str", 0},     {FieldType::Name, "name", 0},
    {FieldType::ZStr, "zstr", 0},         {FieldType::Bytes, "bytes", 0},
};
// A type missing from the table falls back to the first entry, so its name would read "bool" and
// its size 1.
const TypeInfo& Info(FieldType t) {
  for (const auto& i : kTypes)
    if (i.type == t) return i;
  return kTypes[0];
}
}  // namespace

const char* FieldTypeName(FieldType t) { return Info(t).name; }

// Names are compared exactly, so "U16" is not accepted where "u16" is.
bool FieldTypeFromName(const std::string& name, FieldType* out) {
  for (const auto& i : kTypes)
    if (name == i.name) {
      *out = i.type;
      return true;
    }
  return false;
}

bool IsText(FieldType t) { return t == FieldType::Str || t == FieldType::Name || t == FieldType::ZStr; }

bool IsInteger(FieldType t) {
  switch (t) {
    case FieldType::U8:
    case FieldType::U16:
    case FieldType::U32:
    case FieldType::I8:
    case FieldType::I16:
    case FieldType::I32: return true;
    default: return false;
  }
}

int TableDef::FieldIndex(const std::string& name) const {
  // Callers nearly always spell names as defined: the exact pass is cheap.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  // This pass runs only when no exact match exists, so a later field whose name differs only in
  // case is never chosen over an exact one.
  for (size_t i = 0; i < fields.size(); ++i)
    if (text::EqualsNoCase(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

const FieldDef* TableDef::Field(const std::string& name) const {
  int i = FieldIndex(name);
  return i < 0 ? nullptr : &fields[i];
}

// Indexes are matched only without regard to case; the first match in definition order wins.
const IndexDef* TableDef::Index(const std::string& name) const {
  for (const auto& idx : indexes)
    if (text::EqualsNoCase(idx.name, name)) return &idx;
  return nullptr;
}

// Example: an i32, a str of size 30 and bytes of size 16 give 4 + 31 + 16 = 51, since text takes
// one byte beyond its size.
int TableDef::RecordLength() const {
  int n = 0;
  for (const auto& f : fields) {
    const int fixed = Info(f.type).bytes;
    if (fixed) n += fixed;
    else if (f.type == FieldType::Bytes) n += f.size;
    else n += f.size + 1;
  }
  return n;
}

DateTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  using namespace std::chrono;
  // The local calendar fields are rebuilt as a zone-free time point, so the result is local
  // wall-clock time and not UTC.
  auto day = sys_days(year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday);
  return DateTime(day) + hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec);
}

}  // namespace qv::db
