#pragma once
// One record of a table: its values in field order, with typed access by name.
#include <string>
#include <string_view>
#include <vector>

#include "db/types.h"

namespace qv::db {

class Record {
 public:
  Record() = default;
  explicit Record(const TableDef* def);  // all fields null; def is not owned

  const TableDef& def() const { return *def_; }
  bool HasField(std::string_view name) const;
  // Throws EngineError (general code) for an unknown field name.
  int FieldIndex(std::string_view name) const;

  const Value& Get(std::string_view name) const;
  const Value& At(int index) const { return values_[index]; }
  // Stores the value converted to the field's type: integers are clamped to
  // nothing, texts longer than the field are cut to its width.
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
  const TableDef* def_ = nullptr;
  std::vector<Value> values_;
};

// Converts a value to the representation a field of `type` and `size` stores.
Value Coerce(const Value& value, FieldType type, int size);

}  // namespace qv::db
