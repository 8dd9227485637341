#pragma once
// One record of a table: its values in field order, with typed access by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/types.h"

namespace qv::db {

class Record {
 public:
  Record() = default;
  explicit Record(const TableDef* def);  // all fields null; def is not owned
  // All fields null; the record shares `def`, so it may outlive whoever made
  // it (a cursor's records do).
  explicit Record(std::shared_ptr<const TableDef> def);

  const TableDef& def() const { return *def_; }
  bool HasField(std::string_view name) const;
  // Throws EngineError (general code) for an unknown field name.
  int FieldIndex(std::string_view name) const;

  const Value& Get(std::string_view name) const;
  const Value& At(int index) const { return values_[index]; }
  // Stores the value converted to the field's type. Whether it fits the
  // field's range or width is checked when the record is written (CheckFits).
  void Set(std::string_view name, Value value);
  void SetAt(int index, Value value);
  void Clear(std::string_view name) { Set(name, Value{}); }
  bool IsNull(std::string_view name) const { return db::IsNull(Get(name)); }

  // Null reads as 0, "", false, empty bytes.
  std::int64_t AsInt(std::string_view name) const;
  double AsFloat(std::string_view name) const;
  std::string AsString(std::string_view name) const;
  bool AsBool(std::string_view name) const;
  Bytes AsBytes(std::string_view name) const;

  std::vector<Value>& values() { return values_; }
  const std::vector<Value>& values() const { return values_; }
  bool operator==(const Record& other) const { return values_ == other.values_; }

 private:
  std::shared_ptr<const TableDef> def_;
  std::vector<Value> values_;
};

// Converts a value to the representation a field of `type` stores; throws
// EngineError (general code) for a value that cannot be converted.
Value Coerce(const Value& value, FieldType type, int size);
// Throws EngineError (general code) naming the field and `table` when a
// coerced value lies outside the field's integer range or is longer than its
// width (characters of a text, bytes of a block). One comparison per field
// for numbers and for texts no longer in bytes than the width.
void CheckFits(const FieldDef& field, const Value& value, std::string_view table);

}  // namespace qv::db
