#include "db/database.h"

#include <algorithm>
#include <set>

#include "base/error.h"
#include "base/text.h"
#include "db/key_order.h"
#include "db/record.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// The engine's own tables: the stored structure of every table and a small
// key/value store. Plain SQL that both backends accept.
constexpr const char* kStructureTable = "qv_structure";
constexpr const char* kMetaTable = "qv_meta";

std::string IndexName(const std::string& table, const IndexDef& index) { return table + "$" + index.name; }

// One value of the first result row of `sql`, or nothing when there is no row.
std::optional<Value> QueryOne(Backend& backend, const std::string& sql, const std::vector<Value>& params,
                              FieldType type) {
  auto st = backend.Prepare(sql);
  for (size_t i = 0; i < params.size(); ++i) st->Bind(static_cast<int>(i), params[i]);
  std::optional<Value> out;
  if (st->Step()) out = st->Column(0, type);
  st->Reset();
  return out;
}

std::vector<std::string> QueryTexts(Backend& backend, const std::string& sql) {
  auto st = backend.Prepare(sql);
  std::vector<std::string> out;
  while (st->Step()) {
    Value v = st->Column(0, FieldType::Str);
    if (auto* s = std::get_if<std::string>(&v)) out.push_back(*s);
  }
  return out;
}

void Run(Backend& backend, const std::string& sql, const std::vector<Value>& params) {
  auto st = backend.Prepare(sql);
  for (size_t i = 0; i < params.size(); ++i) st->Bind(static_cast<int>(i), params[i]);
  while (st->Step()) {
  }
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && text::EqualsNoCase(std::string_view(s).substr(0, prefix.size()), prefix);
}

// CREATE TABLE with the hidden row id and the fields of `def` in order.
std::string CreateTableSql(const Backend& backend, const std::string& table, const TableDef& def) {
  std::string columns = backend.RowIdColumn();
  for (const auto& f : def.fields) columns += ", " + QuoteName(f.name) + " " + backend.ColumnType(f);
  return fmt::format("CREATE TABLE {} ({})", QuoteName(table), columns);
}

// Every index of `def` must name fields of `def`; checked before anything changes.
void CheckIndexes(const Backend& backend, const TableDef& def) {
  for (const auto& index : def.indexes) KeyOrder check(backend, def, &index);
}

// One engine index per distinct key: two named indexes with the same fields
// and options (the transactions table orders by voucher and line under two
// names) share the first one's, since a cursor asks the engine for the key
// order, not for an index by name. Each copy would be one more sort in a bulk
// load and one more update per written line.
std::vector<std::string> IndexStatements(const Backend& backend, const std::string& table, const TableDef& def) {
  std::vector<std::string> statements;
  std::set<std::string> keys;
  for (const auto& index : def.indexes) {
    KeyOrder order(backend, def, &index);
    auto columns = order.IndexColumns();
    if (!keys.insert(columns).second) continue;
    statements.push_back(
        fmt::format("CREATE INDEX {} ON {} ({})", QuoteName(IndexName(table, index)), QuoteName(table), columns));
  }
  return statements;
}

[[noreturn]] void ThrowMissing(const std::string& table) {
  throw EngineError(engine_code::kTableMissing, fmt::format("Table {} does not exist", table));
}

}  // namespace

Database::Database(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) { EnsureCatalogTables(); }

Database::~Database() {
  if (depth_ > 0) {
    try {
      backend_->Rollback();
    } catch (...) {
      // The connection goes away with the backend; nothing more can be done.
    }
  }
}

std::unique_ptr<Database> Database::OpenSqlite(const std::string& file, const std::string& collation_locale) {
  return std::make_unique<Database>(OpenSqliteBackend(file, collation_locale));
}

std::unique_ptr<Database> Database::OpenPostgres(const std::string& conninfo, const std::string& collation_locale) {
  return std::make_unique<Database>(OpenPostgresBackend(conninfo, collation_locale));
}

std::string Database::Quote(const std::string& name) { return QuoteName(name); }

void Database::EnsureCatalogTables() {
  // Checking first keeps opening a read-only affair once the tables exist.
  if (backend_->TableExists(kStructureTable) && backend_->TableExists(kMetaTable)) return;
  // Workstations opening a new database at the same moment take turns, since
  // "IF NOT EXISTS" alone does not keep two creators apart on every engine.
  Transaction tx(*this);
  backend_->LockForUpdate(kStructureTable);
  backend_->Exec(
      fmt::format("CREATE TABLE IF NOT EXISTS {} (tbl TEXT PRIMARY KEY, def TEXT NOT NULL)", kStructureTable));
  backend_->Exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (k TEXT PRIMARY KEY, v TEXT NOT NULL)", kMetaTable));
  tx.Commit();
}

bool Database::TableExists(const std::string& table) { return backend_->TableExists(table); }

TableDef Database::ReadStructure(const std::string& table) {
  auto def = QueryOne(*backend_, fmt::format("SELECT def FROM {} WHERE tbl = {}", kStructureTable, backend_->Param(1)),
                      {table}, FieldType::Str);
  if (!def || IsNull(*def) || !backend_->TableExists(table)) ThrowMissing(table);
  return ParseTableDef(std::get<std::string>(*def));
}

void Database::WriteStructure(const std::string& table, const TableDef& def) {
  Run(*backend_,
      fmt::format("INSERT INTO {} (tbl, def) VALUES ({}, {}) ON CONFLICT (tbl) DO UPDATE SET def = excluded.def",
                  kStructureTable, backend_->Param(1), backend_->Param(2)),
      {table, SerializeTableDef(def)});
}

void Database::CreateIndexes(const std::string& table, const TableDef& def) {
  for (const auto& sql : IndexStatements(*backend_, table, def)) backend_->Exec(sql);
}

void Database::BuildIndexes(const std::string& table, const TableDef& def) {
  backend_->BuildIndexes(IndexStatements(*backend_, table, def));
}

void Database::DropIndexes(const std::string& table, const TableDef& def) {
  for (const auto& index : def.indexes) backend_->Exec("DROP INDEX IF EXISTS " + Quote(IndexName(table, index)));
}

void Database::BulkLoad(const std::string& table, const TableDef& stored, const std::vector<std::vector<Value>>& rows,
                        long long existing_rows) {
  const bool rebuild = rows.size() >= kBulkRebuildFrom && static_cast<long long>(rows.size()) >= existing_rows;
  Transaction tx(*this);
  if (rebuild) DropIndexes(table, stored);
  backend_->BulkInsert(table, stored.fields, rows);
  if (rebuild) BuildIndexes(table, stored);
  tx.Commit();
  // Planners work from statistics; after a large load the old ones mislead.
  if (rows.size() >= kBulkRebuildFrom) backend_->Exec("ANALYZE " + Quote(table));
}

void Database::ReplaceTable(const std::string& table, const TableDef& def,
                            const std::function<bool(std::vector<std::vector<Value>>& rows)>& next) {
  CheckIndexes(*backend_, def);
  Transaction tx(*this);
  if (backend_->TableExists(table)) backend_->Exec("DROP TABLE " + Quote(table));
  backend_->Exec(CreateTableSql(*backend_, table, def));
  std::vector<std::vector<Value>> rows;
  size_t total = 0;
  while (next(rows)) {
    // The embedded engine would store any integer: every engine gets the
    // same refusal of a value its field cannot hold.
    for (const auto& row : rows)
      for (size_t i = 0; i < row.size() && i < def.fields.size(); ++i) CheckFits(def.fields[i], row[i], table);
    backend_->BulkInsert(table, def.fields, rows);
    total += rows.size();
    rows.clear();
  }
  // Indexes built once over the whole table beat updating them row by row.
  BuildIndexes(table, def);
  WriteStructure(table, def);
  if (total >= 10000) backend_->Exec("ANALYZE " + Quote(table));
  tx.Commit();
}

void Database::ScanRows(const std::string& table, const TableDef& def,
                        const std::function<void(const std::vector<Value>& values)>& row) {
  std::string columns;
  for (const auto& f : def.fields) columns += (columns.empty() ? "" : ", ") + Quote(f.name);
  auto st = backend_->Prepare(fmt::format("SELECT {} FROM {} ORDER BY {}", columns, Quote(table), Quote(kRowIdName)));
  std::vector<Value> values(def.fields.size());
  while (st->Step()) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = st->Column(static_cast<int>(i), def.fields[i].type);
    row(values);
  }
}

void Database::CreateTable(const std::string& table, const TableDef& def) {
  CheckIndexes(*backend_, def);
  Transaction tx(*this);
  if (backend_->TableExists(table)) backend_->Exec("DROP TABLE " + Quote(table));
  backend_->Exec(CreateTableSql(*backend_, table, def));
  CreateIndexes(table, def);
  WriteStructure(table, def);
  tx.Commit();
}

void Database::DropTable(const std::string& table) {
  if (!backend_->TableExists(table)) ThrowMissing(table);
  Transaction tx(*this);
  backend_->Exec("DROP TABLE " + Quote(table));
  Run(*backend_, fmt::format("DELETE FROM {} WHERE tbl = {}", kStructureTable, backend_->Param(1)), {table});
  tx.Commit();
}

void Database::Restructure(const std::string& table, const TableDef& new_def,
                           const std::map<std::string, std::string>& source_of, const ProgressFn& progress) {
  if (new_def.fields.empty())
    throw EngineError(engine_code::kGeneral,
                      fmt::format("Cannot restructure {}: the new structure has no fields", table));
  CheckIndexes(*backend_, new_def);
  Transaction tx(*this);
  const TableDef old_def = ReadStructure(table);

  // Each new field takes its data from the mapped stored field, else from the
  // stored field of its own name.
  std::vector<std::string> targets, sources;
  for (const auto& f : new_def.fields) {
    std::string source = f.name;
    for (const auto& [to, from] : source_of)
      if (text::EqualsNoCase(to, f.name)) source = from;
    if (source.empty()) continue;  // mapped to nothing: the field starts empty
    const FieldDef* old_field = old_def.Field(source);
    if (!old_field) {
      if (!text::EqualsNoCase(source, f.name))
        throw EngineError(engine_code::kGeneral,
                          fmt::format("Cannot restructure {}: field '{}' does not exist", table, source));
      continue;
    }
    std::string expr = backend_->CastExpr(f, Quote(old_field->name));
    if (IsText(f.type) && f.size > 0) expr = fmt::format("substr({}, 1, {})", expr, f.size);
    targets.push_back(Quote(f.name));
    sources.push_back(expr);
  }

  auto count = QueryOne(*backend_, "SELECT count(*) FROM " + Quote(table), {}, FieldType::I32);
  const long long total = count ? std::get<std::int64_t>(*count) : 0;
  if (progress) progress(0, total);

  // The stored table moves aside first so that the new one is created under
  // its final name, with index and key names of its own.
  const std::string old_name = table + "$old";
  if (backend_->TableExists(old_name)) backend_->Exec("DROP TABLE " + Quote(old_name));
  DropIndexes(table, old_def);
  backend_->Exec(fmt::format("ALTER TABLE {} RENAME TO {}", Quote(table), Quote(old_name)));
  backend_->Exec(CreateTableSql(*backend_, table, new_def));
  if (targets.empty()) {
    // Not one field keeps its data: the records stay, as empty ones.
    targets.push_back(Quote(new_def.fields[0].name));
    sources.push_back("NULL");
  }
  std::string target_list, source_list;
  for (size_t i = 0; i < targets.size(); ++i) {
    target_list += (i ? ", " : "") + targets[i];
    source_list += (i ? ", " : "") + sources[i];
  }
  backend_->Exec(fmt::format("INSERT INTO {} ({}) SELECT {} FROM {} ORDER BY {}", Quote(table), target_list,
                             source_list, Quote(old_name), Quote(kRowIdName)));
  backend_->Exec("DROP TABLE " + Quote(old_name));
  BuildIndexes(table, new_def);
  WriteStructure(table, new_def);
  tx.Commit();
  if (progress) progress(total, total);
}

void Database::RebuildIndexes(const std::string& table) {
  const TableDef def = ReadStructure(table);
  Transaction tx(*this);
  DropIndexes(table, def);
  BuildIndexes(table, def);
  tx.Commit();
}

std::vector<std::string> Database::TableNames(const std::string& prefix) {
  std::vector<std::string> names;
  for (auto& name : QueryTexts(*backend_, fmt::format("SELECT tbl FROM {}", kStructureTable)))
    if (StartsWithNoCase(name, prefix)) names.push_back(std::move(name));
  std::sort(names.begin(), names.end());
  return names;
}

void Database::StartTransaction() {
  if (depth_ == 0) backend_->Begin();
  ++depth_;
}

void Database::Commit() {
  if (depth_ == 0) throw EngineError(engine_code::kGeneral, "No transaction is active");
  if (--depth_ > 0) return;
  try {
    backend_->Commit();
  } catch (...) {
    try {
      backend_->Rollback();
    } catch (...) {
      // The commit's own error is the one to report.
    }
    throw;
  }
}

void Database::Rollback() {
  if (depth_ == 0) return;
  depth_ = 0;
  backend_->Rollback();
}

std::optional<std::string> Database::GetMeta(const std::string& key) {
  auto v = QueryOne(*backend_, fmt::format("SELECT v FROM {} WHERE k = {}", kMetaTable, backend_->Param(1)), {key},
                    FieldType::Str);
  if (!v || IsNull(*v)) return std::nullopt;
  return std::get<std::string>(*v);
}

void Database::SetMeta(const std::string& key, const std::string& value) {
  Run(*backend_,
      fmt::format("INSERT INTO {} (k, v) VALUES ({}, {}) ON CONFLICT (k) DO UPDATE SET v = excluded.v", kMetaTable,
                  backend_->Param(1), backend_->Param(2)),
      {key, value});
}

void Database::DeleteMeta(const std::string& key) {
  Run(*backend_, fmt::format("DELETE FROM {} WHERE k = {}", kMetaTable, backend_->Param(1)), {key});
}

void Database::SetMetas(const std::vector<std::pair<std::string, std::string>>& pairs) {
  // One statement may not set a key twice, so the last value of each key is taken first.
  std::map<std::string, std::string> last;
  for (const auto& [key, value] : pairs) last[key] = value;
  constexpr size_t kPerStatement = 500;  // two parameters each, well inside both engines' limits
  auto it = last.begin();
  while (it != last.end()) {
    std::string rows;
    std::vector<Value> params;
    for (size_t n = 0; n < kPerStatement && it != last.end(); ++n, ++it) {
      rows += fmt::format("{}({}, {})", rows.empty() ? "" : ", ", backend_->Param(static_cast<int>(params.size()) + 1),
                          backend_->Param(static_cast<int>(params.size()) + 2));
      params.emplace_back(it->first);
      params.emplace_back(it->second);
    }
    Run(*backend_,
        fmt::format("INSERT INTO {} (k, v) VALUES {} ON CONFLICT (k) DO UPDATE SET v = excluded.v", kMetaTable, rows),
        params);
  }
}

std::map<std::string, std::string> Database::MetaWithPrefix(const std::string& prefix) {
  std::map<std::string, std::string> found;
  // substr and length count characters on both engines; the comparison
  // below settles it byte for byte whatever the column's collation.
  auto st = backend_->Prepare(fmt::format("SELECT k, v FROM {} WHERE substr(k, 1, length(CAST({} AS text))) = {}",
                                          kMetaTable, backend_->Param(1), backend_->Param(1)));
  st->Bind(0, Value{prefix});
  while (st->Step()) {
    auto key = st->Column(0, FieldType::Str);
    auto value = st->Column(1, FieldType::Str);
    if (IsNull(key) || IsNull(value)) continue;
    auto& k = std::get<std::string>(key);
    if (k.compare(0, prefix.size(), prefix) == 0) found.emplace(std::move(k), std::move(std::get<std::string>(value)));
  }
  return found;
}

std::vector<std::string> Database::MetaKeys(const std::string& prefix) {
  std::vector<std::string> keys;
  for (auto& [key, value] : MetaWithPrefix(prefix)) keys.push_back(key);
  return keys;
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.Rollback();
  } catch (...) {
    // A destructor must not throw; the failure that brought us here is reported.
  }
}

void Transaction::Commit() {
  done_ = true;
  db_.Commit();
}

}  // namespace qv::db
