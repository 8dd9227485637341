#pragma once
// What the common engine layer needs of an SQL backend. Everything that differs
// between SQLite and PostgreSQL lives behind this interface, in sqlite/ and postgres/.
// Every failure is thrown as qv::EngineError with one of the engine codes of
// base/error.h (missing table, file in use, connection lost) or the general code.
#include <memory>
#include <string>
#include <vector>

#include "db/types.h"

namespace qv::db {

// A prepared statement with positional parameters (0-based in Bind, written
// in SQL with Backend::Param(1..n)).
class Statement {
 public:
  virtual ~Statement() = default;
  virtual void Bind(int index, const Value& value) = 0;
  // Runs the statement on the first call after binding, then advances;
  // true while a result row is available.
  virtual bool Step() = 0;
  // Column of the current row, converted to the field type (null stays null).
  virtual Value Column(int index, FieldType type) = 0;
  // The column of the current row as an integer (0 for null, with *present
  // set false when given) or as a double (0 for null), without building a
  // Value: for statements that read many rows of numbers.
  virtual std::int64_t IntColumn(int index, bool* present = nullptr) {
    const Value v = Column(index, FieldType::I32);
    if (present) *present = !IsNull(v);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
  }
  // IntColumn for `count` columns from `first` on, into out[0..count); with
  // `present`, present[i] tells whether column first + i holds a value. One
  // call for the columns of a row that are read as numbers.
  virtual void IntColumns(int first, int count, std::int64_t* out, bool* present = nullptr) {
    for (int i = 0; i < count; ++i) out[i] = IntColumn(first + i, present ? present + i : nullptr);
  }
  virtual double FloatColumn(int index) {
    const Value v = Column(index, FieldType::F64);
    const auto* d = std::get_if<double>(&v);
    return d ? *d : 0.0;
  }
  // Ready to bind and run again; keeps the bindings.
  virtual void Reset() = 0;
};

// What the engine's own check of a database found.
struct IntegrityReport {
  std::vector<std::string> problems;  // one text per fault; empty when sound
  std::vector<std::string> notes;     // checks that could not be made, and why
};

class Backend {
 public:
  virtual ~Backend() = default;

  // --- dialect ---
  // Parameter placeholder number n (1-based): "?n" or "$n".
  virtual std::string Param(int n) const = 0;
  // Column type for DDL, with collation for text types.
  virtual std::string ColumnType(const FieldDef& field) const = 0;
  // Expression that orders and compares `operand` (a quoted column or a
  // parameter) as the field's index key: text without regard to letter case,
  // names by the name collation.
  virtual std::string KeyExpr(const FieldDef& field, const std::string& operand) const = 0;
  // `expr` converted to the field's stored type, for copying during a restructure.
  virtual std::string CastExpr(const FieldDef& field, const std::string& expr) const = 0;
  // Column definition of the hidden row id, the bookmark of every record.
  virtual std::string RowIdColumn() const = 0;
  // True for a server reached over the network (batched reading pays off).
  virtual bool IsNetwork() const = 0;
  // True when GROUP BY GROUPING SETS is understood.
  virtual bool HasGroupingSets() const { return false; }

  // --- execution ---
  virtual void Exec(const std::string& sql) = 0;
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
  virtual bool TableExists(const std::string& table) = 0;
  // Appends rows (values in the order of `fields`, already of the fields'
  // types) to the table in the fastest way the engine offers. Runs inside the
  // caller's transaction; any failure throws and the caller rolls back.
  virtual void BulkInsert(const std::string& table, const std::vector<FieldDef>& fields,
                          const std::vector<std::vector<Value>>& rows) = 0;
  // Runs the CREATE INDEX statements of a freshly filled table inside the
  // caller's transaction, with whatever memory settings make the engine sort
  // faster; every setting is back as it was when this returns or throws.
  virtual void BuildIndexes(const std::vector<std::string>& statements) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Serialises writers of one named resource until the running transaction
  // ends (voucher numbering and the like). Must be called inside a transaction.
  virtual void LockForUpdate(const std::string& resource) = 0;
  // The engine's own check of the stored data and indexes of the whole
  // database (with the collations of this connection, which its indexes use).
  virtual IntegrityReport CheckIntegrity() = 0;
  // Human-readable place of the data ("/home/u/.local/share/.../VIDoredozi.db",
  // "VIDoredozi on host:5432").
  virtual std::string Location() const = 0;
};

// Opens the embedded database file, creating it when absent. `collation_locale`
// is the ICU locale that orders names (for example "nb-NO"); an empty text uses
// the locale stored in the database, or "nb-NO" for a new one.
std::unique_ptr<Backend> OpenSqliteBackend(const std::string& file, const std::string& collation_locale);
// Connects with a libpq connection string; credentials come from libpq's own
// mechanisms (password file, service file, environment).
std::unique_ptr<Backend> OpenPostgresBackend(const std::string& conninfo, const std::string& collation_locale);

enum class CreateDatabaseOutcome { kCreated, kExists, kNotPermitted };
// Creates the PostgreSQL database `name` (UTF-8) through a connection to an
// existing database of the server (`maintenance_conninfo`, such as one to
// "postgres"), when the logged-in role may create databases. Throws
// EngineError when the server cannot be reached, refuses the login or fails.
CreateDatabaseOutcome CreatePostgresDatabase(const std::string& maintenance_conninfo, const std::string& name);

}  // namespace qv::db
