#pragma once
// Engine-neutral field types, table definitions and field values.
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qv::db {

enum class FieldType {
  Bool,
  U8,
  U16,
  U32,
  I8,
  I16,
  I32,
  F64,
  Date,      // calendar date
  DateTime,  // date and time of day, local time without zone
  Str,       // text of at most `size` characters, ordered by character code
  Name,      // text of at most `size` characters, ordered by the name collation
  ZStr,      // zero-terminated text of at most `size` characters
  Bytes,     // fixed block of `size` bytes
};

// Short stable names used in stored structures ("u16", "str", ...).
const char* FieldTypeName(FieldType t);
// Inverse of FieldTypeName; false for an unknown name.
bool FieldTypeFromName(const std::string& name, FieldType* out);
bool IsText(FieldType t);
bool IsInteger(FieldType t);

struct FieldDef {
  std::string name;
  FieldType type = FieldType::I32;
  int size = 0;  // characters for text types, bytes for Bytes, 0 otherwise
  bool required = false;
  bool operator==(const FieldDef&) const = default;
};

// Every index admits duplicates and compares text without regard to letter case.
struct IndexDef {
  std::string name;
  std::vector<std::string> fields;
  bool descending = false;
  bool operator==(const IndexDef&) const = default;
};

struct TableDef {
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  int block_size = 4096;  // informative: kept with the stored structure

  int FieldIndex(const std::string& name) const;  // -1 when absent (case-insensitive)
  const FieldDef* Field(const std::string& name) const;
  const IndexDef* Index(const std::string& name) const;
  // Length in bytes of one record in the classic fixed layout (sizes of the types).
  int RecordLength() const;
  bool operator==(const TableDef&) const = default;
};

using Bytes = std::vector<std::uint8_t>;
using Date = std::chrono::sys_days;
using DateTime = std::chrono::sys_seconds;

// A field value; std::monostate is null. Integers of every width travel as int64.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Date, DateTime>;

inline bool IsNull(const Value& v) { return v.index() == 0; }

// Current local time, to the second, as stored in DateTime fields.
DateTime Now();

}  // namespace qv::db
