#pragma once
// SQL for ordering and comparing rows by the keys of one index, shared by table
// creation and the cursor. An index orders by its key fields and then by the
// row id, so every order is total. A null key value orders and compares as
// the zero value of its type (0, false, "", the earliest date), which keeps the
// comparisons free of SQL's three-valued logic on both engines.
#include <cstdint>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/types.h"

namespace qv::db {

// Name of the hidden row id column, the bookmark of every record.
inline constexpr const char* kRowIdName = "_rid";

// Placeholders of one statement under construction and the values they take.
class SqlParams {
 public:
  explicit SqlParams(const Backend& backend) : backend_(backend) {}
  // Placeholder text for the next parameter, which takes `value`.
  std::string Add(Value value);
  void BindTo(Statement& statement) const;

 private:
  const Backend& backend_;
  std::vector<Value> values_;
};

// Positions relative to a key, in the order of the index. `Same` is `Equal`
// except that an empty number, date or flag is not the zero value: an empty
// key value matches only empty fields, any other value only fields holding it.
enum class KeyOp { Before, AtOrBefore, Equal, AtOrAfter, After, Same };

class KeyOrder {
 public:
  // `index` null orders by the row id alone. Throws EngineError (general code)
  // when the index names a field the table lacks. Keeps references to all three.
  KeyOrder(const Backend& backend, const TableDef& def, const IndexDef* index);

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Position of key field i in the table definition.
  int FieldPosition(int i) const { return positions_[i]; }
  bool descending() const { return descending_; }

  // Terms for ORDER BY, in index order or (reverse) against it. The first
  // `fixed` key fields, which the statement holds equal, are left out: the
  // engines then read the index in order instead of sorting.
  std::string OrderBy(bool reverse, int fixed = 0) const;
  // Column list of CREATE INDEX.
  std::string IndexColumns() const;
  // Condition on the rows whose leading key.size() key fields stand at `op`
  // relative to `key`. The first `pinned` fields are known equal to `key`
  // already (a range holds them) and are left out. Empty when nothing remains.
  std::string Compare(KeyOp op, const std::vector<Value>& key, SqlParams& params, int pinned = 0) const;
  // Condition on the rows after (forward) or before the row with every key
  // field `key` and row id `rid` that share its key fields from `pinned` up
  // to `level` and differ at field `level` (at the row id when `level` is
  // FieldCount()). The rows after a row are the union of these steps over
  // the levels, nearest first from the deepest level; each step is a plain
  // index seek on every engine.
  std::string Step(bool forward, const std::vector<Value>& key, std::int64_t rid, int level, SqlParams& params,
                   int pinned = 0) const;
  // The key values (the row id excluded) of a record in table field order.
  std::vector<Value> KeyOf(const std::vector<Value>& values) const;
  // Converts leading key values to the types of the key fields. Throws
  // EngineError (general code) when more values are given than the index has.
  std::vector<Value> CoerceKey(const std::vector<Value>& key) const;

 private:
  std::string Term(int i) const;
  std::string Bound(int i, const Value& value, SqlParams& params) const;

  const Backend& backend_;
  std::vector<const FieldDef*> fields_;
  std::vector<int> positions_;
  bool descending_ = false;
};

// Quoted SQL identifier (double quotes, inner quotes doubled).
std::string QuoteName(const std::string& name);

}  // namespace qv::db
