/*
 * Builds the SQL text that orders and compares rows by one index's key fields and then by the row
 * id. The constructor resolves the index's field names to table field definitions and positions
 * once. Term wraps each stored column in COALESCE with its type's zero literal, and Bound renders
 * a search value the same way, so both sides of a comparison pass through the backend's KeyExpr
 * alike. OrderBy and IndexColumns emit the same terms, which lets an ORDER BY match the created
 * index. Compare and Step build WHERE conditions, adding each non-null value to the shared
 * SqlParams in the order its placeholder appears in the text.
 */
#include "db/key_order.h"

#include "base/error.h"
#include "base/text.h"
#include "db/record.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// Literal of the value a null key takes, valid SQL on every backend: the
// untyped literals take the column's type.
const char* ZeroLiteral(FieldType type) {
  // Every type not listed here, numbers among them, takes the untyped 0.
  switch (type) {
    case FieldType::Bool: return "FALSE";
    case FieldType::Str:
    case FieldType::Name:
    case FieldType::ZStr:
    case FieldType::Bytes: return "''";
    case FieldType::Date: return "'0001-01-01'";
    case FieldType::DateTime: return "'0001-01-01 00:00:00'";
    default: return "0";
  }
}

// A descending index flips each inequality, so that Before still means earlier in index order:
// After on a descending index becomes "<". Equal and Same both give "="; Compare adds what sets
// Same apart.
const char* SqlOp(KeyOp op, bool descending) {
  switch (op) {
    case KeyOp::Before: return descending ? ">" : "<";
    case KeyOp::AtOrBefore: return descending ? ">=" : "<=";
    case KeyOp::Equal:
    case KeyOp::Same: return "=";
    case KeyOp::AtOrAfter: return descending ? "<=" : ">=";
    case KeyOp::After: return descending ? "<" : ">";
  }
  // Reached only by a value outside the enumerators.
  return "=";
}

// Loosens the bound on the leading term of a row-value comparison. Rows equal on the leading field
// may still pass a strict comparison at a later field, so the leading bound must admit them.
KeyOp Inclusive(KeyOp op) {
  if (op == KeyOp::After) return KeyOp::AtOrAfter;
  if (op == KeyOp::Before) return KeyOp::AtOrBefore;
  return op;
}

// No separator goes before the first part, and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// For example, a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Placeholder numbers are 1-based: after the first Add, values_ has size 1, so the backend is
// asked for placeholder 1.
std::string SqlParams::Add(Value value) {
  values_.push_back(std::move(value));
  return backend_.Param(static_cast<int>(values_.size()));
}

void SqlParams::BindTo(Statement& statement) const {
  // Values are bound in the order they were added, which is the order their placeholders appear in
  // the text.
  for (size_t i = 0; i < values_.size(); ++i) statement.Bind(static_cast<int>(i), values_[i]);
}

KeyOrder::KeyOrder(const Backend& backend, const TableDef& def, const IndexDef* index) : backend_(backend) {
  // Without an index, fields_ stays empty, so FieldCount is 0 and every ordering and step uses the
  // row id alone.
  if (!index) return;
  if (index->fields.empty())
    throw EngineError(engine_code::kGeneral, fmt::format("Index '{}' has no key fields", index->name));
  descending_ = index->descending;
  for (const auto& name : index->fields) {
    const int pos = def.FieldIndex(name);
    if (pos < 0)
      throw EngineError(engine_code::kGeneral,
                        fmt::format("Index '{}' refers to the unknown field '{}'", index->name, name));
    // These are pointers into def.fields, so the TableDef must outlive this object and keep its
    // fields vector unchanged.
    fields_.push_back(&def.fields[pos]);
    positions_.push_back(pos);
  }
}

std::string KeyOrder::Term(int i) const {
  const FieldDef& f = *fields_[i];
  // A null stored value compares as its zero: an empty Bool column reads as COALESCE("col",
  // FALSE).
  return backend_.KeyExpr(f, fmt::format("COALESCE({}, {})", QuoteName(f.name), ZeroLiteral(f.type)));
}

std::string KeyOrder::Bound(int i, const Value& value, SqlParams& params) const {
  const FieldDef& f = *fields_[i];
  // A null search value is inlined as the zero literal and uses up no parameter.
  if (IsNull(value)) return backend_.KeyExpr(f, ZeroLiteral(f.type));
  return backend_.KeyExpr(f, params.Add(value));
}

std::string KeyOrder::OrderBy(bool reverse, int fixed) const {
  // The != acts as an exclusive or: a descending index read in reverse gives an ascending ORDER
  // BY.
  const char* dir = (descending_ != reverse) ? " DESC" : "";
  std::vector<std::string> terms;
  for (int i = fixed; i < FieldCount(); ++i) terms.push_back(Term(i) + dir);
  // The row id, in the same direction, comes last and makes the order total even among equal keys.
  terms.push_back(QuoteName(kRowIdName) + dir);
  return Join(terms, ", ");
}

std::string KeyOrder::IndexColumns() const {
  const char* dir = descending_ ? " DESC" : "";
  std::vector<std::string> terms;
  // Each term is an expression, which CREATE INDEX takes only inside parentheses.
  for (int i = 0; i < FieldCount(); ++i) terms.push_back("(" + Term(i) + ")" + dir);
  terms.push_back(QuoteName(kRowIdName) + dir);
  return Join(terms, ", ");
}

std::string KeyOrder::Compare(KeyOp op, const std::vector<Value>& key, SqlParams& params, int pinned) const {
  std::vector<std::string> lhs, rhs;
  // The key may be a prefix of the index. When pinned is not below key.size(), nothing is compared
  // and the result is empty.
  for (int i = pinned; i < static_cast<int>(key.size()); ++i) {
    lhs.push_back(Term(i));
    rhs.push_back(Bound(i, key[i], params));
  }
  if (lhs.empty()) return {};
  if (op == KeyOp::Equal || op == KeyOp::Same) {
    std::vector<std::string> terms;
    for (size_t i = 0; i < lhs.size(); ++i) {
      terms.push_back(lhs[i] + " = " + rhs[i]);
      // Text keeps empty and "" alike; the key term still lets the index serve.
      const FieldDef& f = *fields_[pinned + i];
      // For non-text fields an extra test on the raw column keeps a null key from matching a
      // stored 0, and a non-null 0 from matching an empty field. Text and bytes are left out,
      // since empty and "" are the same there.
      if (op == KeyOp::Same && !IsText(f.type) && f.type != FieldType::Bytes)
        terms.push_back(QuoteName(f.name) + (IsNull(key[pinned + i]) ? " IS NULL" : " IS NOT NULL"));
    }
    return Join(terms, " AND ");
  }
  // With two or more fields, After on an ascending key (5, 7) gives t0 >= p AND (t0, t1) > (p, q).
  // The same placeholder p appears twice, so one parameter serves both.
  if (lhs.size() == 1) return lhs[0] + " " + SqlOp(op, descending_) + " " + rhs[0];
  // SQLite seeks an index only on a scalar bound of its leading term; the
  // row-value comparison then decides within the run of equal leading keys.
  return fmt::format("{} {} {} AND ({}) {} ({})", lhs[0], SqlOp(Inclusive(op), descending_), rhs[0], Join(lhs, ", "),
                     SqlOp(op, descending_), Join(rhs, ", "));
}

std::string KeyOrder::Step(bool forward, const std::vector<Value>& key, std::int64_t rid, int level, SqlParams& params,
                           int pinned) const {
  std::vector<std::string> terms;
  // The fields from pinned up to level are held equal to the key. The key must therefore have at
  // least level values, and one more when level is below FieldCount.
  for (int i = pinned; i < level; ++i) terms.push_back(Term(i) + " = " + Bound(i, key[i], params));
  const char* op = SqlOp(forward ? KeyOp::After : KeyOp::Before, descending_);
  // For example, with three fields, level 1 and forward ascending, this gives t0 = k0 AND t1 > k1.
  // At level FieldCount, all fields are equal and "_rid" > rid decides.
  if (level < FieldCount()) terms.push_back(Term(level) + " " + op + " " + Bound(level, key[level], params));
  else terms.push_back(QuoteName(kRowIdName) + " " + op + " " + params.Add(rid));
  return Join(terms, " AND ");
}

std::vector<Value> KeyOrder::KeyOf(const std::vector<Value>& values) const {
  std::vector<Value> key;
  key.reserve(positions_.size());
  // values must be in table field order and reach every key position.
  for (int pos : positions_) key.push_back(values[pos]);
  return key;
}

std::vector<Value> KeyOrder::CoerceKey(const std::vector<Value>& key) const {
  // Fewer values than fields are allowed and form a leading prefix of the key.
  if (key.size() > fields_.size())
    throw EngineError(engine_code::kGeneral,
                      fmt::format("The key has {} values but the index only {} fields", key.size(), fields_.size()));
  std::vector<Value> out;
  for (size_t i = 0; i < key.size(); ++i) {
    Value v = Coerce(key[i], fields_[i]->type, fields_[i]->size);
    // A search text longer than the field looks for what the field can hold.
    if (auto* s = std::get_if<std::string>(&v); s && fields_[i]->size > 0)
      *s = text::Left(*s, static_cast<size_t>(fields_[i]->size));
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace qv::db
