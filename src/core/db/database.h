#pragma once
// A connection to the database of the alias: the embedded SQLite file or a
// PostgreSQL database. Owns the backend, the stored structures of the tables
// and the database transaction. Not thread-safe: one connection per thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/types.h"

namespace qv::db {

// Reports progress of a long engine operation: done of total records.
using ProgressFn = std::function<void(long long done, long long total)>;

class Database {
 public:
  explicit Database(std::unique_ptr<Backend> backend);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  static std::unique_ptr<Database> OpenSqlite(const std::string& file, const std::string& collation_locale = "");
  static std::unique_ptr<Database> OpenPostgres(const std::string& conninfo, const std::string& collation_locale = "");

  Backend& backend() { return *backend_; }
  std::string Location() const { return backend_->Location(); }
  bool IsNetwork() const { return backend_->IsNetwork(); }

  // --- table lifecycle ---
  bool TableExists(const std::string& table);
  // The structure stored with the table, read without opening it.
  // Throws EngineError 10024 when the table does not exist.
  TableDef ReadStructure(const std::string& table);
  // Creates the table with every index, replacing an existing one.
  void CreateTable(const std::string& table, const TableDef& def);
  // Deletes the table; a missing table throws EngineError 10024.
  void DropTable(const std::string& table);
  // Changes the table to `new_def` keeping every record. `source_of` maps a
  // field of the new definition to the stored field it takes its data from;
  // new fields absent from the map take the stored field of the same name, if
  // any, else stay null; a field mapped to "" stays null. Runs in its own transaction (or the running one).
  void Restructure(const std::string& table, const TableDef& new_def,
                   const std::map<std::string, std::string>& source_of = {}, const ProgressFn& progress = {});
  // Drops and recreates every index of the table from its stored structure.
  void RebuildIndexes(const std::string& table);
  // Appends rows (values in the order of `stored.fields`) in one transaction.
  // A load of at least kBulkRebuildFrom rows and at least as large as the
  // table already is drops the indexes first and builds them again
  // afterwards: sorting once beats updating every index for every row.
  // `existing_rows` is only looked at for such a load.
  static constexpr size_t kBulkRebuildFrom = 10000;
  void BulkLoad(const std::string& table, const TableDef& stored, const std::vector<std::vector<Value>>& rows,
                long long existing_rows);
  // Replaces every record of the table by the rows `next` hands out chunk by
  // chunk (it returns false when none are left), in the running transaction:
  // the table is created anew from `def` without indexes, filled, then
  // indexed and its structure stored. Whatever throws leaves the caller's
  // transaction to roll back.
  void ReplaceTable(const std::string& table, const TableDef& def,
                    const std::function<bool(std::vector<std::vector<Value>>& rows)>& next);
  // Calls `row` with every record's values (fields of `def`, in order) in
  // the order the records were stored.
  void ScanRows(const std::string& table, const TableDef& def,
                const std::function<void(const std::vector<Value>& values)>& row);
  // Names of the stored tables beginning with `prefix` (all when empty), sorted.
  std::vector<std::string> TableNames(const std::string& prefix = "");

  // --- transactions (nested starts join the outer transaction) ---
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return depth_ > 0; }
  // See Backend::LockForUpdate.
  void LockForUpdate(const std::string& resource) { backend_->LockForUpdate(resource); }

  // --- small key/value store inside the database (organisation profiles and
  // other data every workstation must see alike) ---
  std::optional<std::string> GetMeta(const std::string& key);
  void SetMeta(const std::string& key, const std::string& value);
  void DeleteMeta(const std::string& key);
  // The keys that begin with `prefix`, sorted.
  std::vector<std::string> MetaKeys(const std::string& prefix);
  // Sets many keys at once, in few statements; of pairs with the same key
  // the last wins.
  void SetMetas(const std::vector<std::pair<std::string, std::string>>& pairs);
  // Every key that begins with `prefix`, with its value, in one query.
  std::map<std::string, std::string> MetaWithPrefix(const std::string& prefix);

  // See Backend::CheckIntegrity.
  IntegrityReport CheckIntegrity() { return backend_->CheckIntegrity(); }

  // Identifier quoted for SQL.
  static std::string Quote(const std::string& name);

 private:
  void EnsureCatalogTables();
  void WriteStructure(const std::string& table, const TableDef& def);
  void CreateIndexes(const std::string& table, const TableDef& def);
  // CreateIndexes for a table that has just been filled in bulk.
  void BuildIndexes(const std::string& table, const TableDef& def);
  void DropIndexes(const std::string& table, const TableDef& def);

  std::unique_ptr<Backend> backend_;
  int depth_ = 0;
};

// Rolls back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.StartTransaction(); }
  ~Transaction();
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

// Serialised stored structure, as kept in the engine's catalogue.
std::string SerializeTableDef(const TableDef& def);
// Throws EngineError (general code) on a malformed text.
TableDef ParseTableDef(const std::string& text);

}  // namespace qv::db
