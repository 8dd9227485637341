// The embedded engine: one SQLite database file holds every table of the alias.
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "db/backend.h"
#include "db/key_order.h"
#include "db/sqlite/collations.h"
#include "db/value_text.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// How long a statement waits for another connection's lock before it reports
// the file as in use.
constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kDefaultLocale = "nb-NO";
// The backend's own settings: the locale that orders names.
constexpr const char* kSettingsTable = "qv_sqlite_settings";

[[noreturn]] void Throw(int rc, const std::string& message, const std::string& context) {
  const int primary = rc & 0xff;
  int code = engine_code::kGeneral;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) code = engine_code::kFileInUse;
  else if (message.rfind("no such table", 0) == 0) code = engine_code::kTableMissing;
  if (code == engine_code::kFileInUse)
    throw EngineError(code, fmt::format("The database is in use by another application ({}) [{}]", message, context));
  throw EngineError(code, fmt::format("{} [{}]", message, context));
}

// What the file system of the database says about a failed write or open:
// SQLite reports a full disk while opening only as a disk I/O error, and a
// read-only one as a file it cannot open. Empty when nothing is known.
std::string FileSystemProblem(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  if (!db ||
      (primary != SQLITE_FULL && primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY))
    return "";
  const char* file = sqlite3_db_filename(db, "main");
  if (!file || !*file) return "";
  const std::string folder = std::filesystem::path(file).parent_path().string();
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return "";
  if (fs.f_flag & ST_RDONLY) return fmt::format("The database's folder {} is on a read-only file system: ", folder);
  if (primary == SQLITE_FULL || fs.f_bavail == 0)
    return fmt::format("The disk holding the database's folder {} is full: ", folder);
  return "";
}

// The page cache while the indexes of a bulk load are built, in KB. The
// sorter keeps runs of keys in memory up to about this size and merges them
// from temporary files: small runs sort within the processor's caches, and
// a million-line table's ten indexes build in about two thirds of the time
// they take with one run of 512 MB (and a third of the memory).
constexpr int kIndexBuildCacheKb = 2 * 1024;

// Binds a value to parameter i (1-based). `keep` is SQLITE_STATIC when the
// value outlives the statement's next step, so texts and blocks are not copied.
int BindValue(sqlite3_stmt* st, int i, const Value& value, sqlite3_destructor_type keep) {
  switch (value.index()) {
    case 0: return sqlite3_bind_null(st, i);
    case 1: return sqlite3_bind_int64(st, i, std::get<bool>(value) ? 1 : 0);
    case 2: return sqlite3_bind_int64(st, i, std::get<std::int64_t>(value));
    case 3: return sqlite3_bind_double(st, i, std::get<double>(value));
    case 4: {
      const auto& s = std::get<std::string>(value);
      return sqlite3_bind_text64(st, i, s.data(), s.size(), keep, SQLITE_UTF8);
    }
    case 5: {
      // A null data pointer would bind SQL null; an empty block stays a block.
      const auto& b = std::get<Bytes>(value);
      return b.empty() ? sqlite3_bind_zeroblob(st, i, 0) : sqlite3_bind_blob64(st, i, b.data(), b.size(), keep);
    }
    case 6: {
      const std::string text = FormatDate(std::get<Date>(value));
      return sqlite3_bind_text64(st, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
      const std::string text = FormatDateTime(std::get<DateTime>(value));
      return sqlite3_bind_text64(st, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

[[noreturn]] void Throw(sqlite3* db, int rc, const std::string& context) {
  Throw(rc, FileSystemProblem(db, rc) + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), context);
}

// Prepared statements of one connection kept for the next use of the same
// SQL: parsing and planning cost far more than running the small lookups
// that an editor or posting repeats. Shared by the backend and every
// statement it handed out, so that either may go first.
class StatementPool {
 public:
  // At most this many idle statements are kept; beyond it they are finalized.
  static constexpr size_t kMaxIdle = 200;

  ~StatementPool() { Close(); }

  // An idle statement prepared from exactly `sql`, or null.
  sqlite3_stmt* Take(const std::string& sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* st = it->second.back();
    it->second.pop_back();
    --count_;
    return st;
  }

  // Keeps a statement for its SQL, reset and without bindings; finalizes it
  // when the pool is closed or full.
  void Give(const std::string& sql, sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (closed_ || count_ >= kMaxIdle) {
      sqlite3_finalize(st);
      return;
    }
    idle_[sql].push_back(st);
    ++count_;
  }

  // Finalizes every idle statement; those still in use are finalized when
  // given back.
  void Close() {
    for (auto& [sql, statements] : idle_)
      for (auto* st : statements) sqlite3_finalize(st);
    idle_.clear();
    count_ = 0;
    closed_ = true;
  }

 private:
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
  size_t count_ = 0;
  bool closed_ = false;
};

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, std::string sql, std::shared_ptr<StatementPool> pool)
      : db_(db), stmt_(stmt), sql_(std::move(sql)), pool_(std::move(pool)) {}
  ~SqliteStatement() override { pool_->Give(sql_, stmt_); }

  void Bind(int index, const Value& value) override {
    if (started_) Reset();
    const int rc = BindValue(stmt_, index + 1, value, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Throw(db_, rc, sql_);
  }

  bool Step() override {
    if (done_) return false;
    started_ = true;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    const std::string message = FileSystemProblem(db_, rc) + sqlite3_errmsg(db_);
    // Resetting releases the locks the failed statement held.
    sqlite3_reset(stmt_);
    Throw(rc, message, sql_);
  }

  Value Column(int index, FieldType type) override {
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return Value{};
    switch (type) {
      case FieldType::Bool: return sqlite3_column_int64(stmt_, index) != 0;
      case FieldType::U8:
      case FieldType::U16:
      case FieldType::U32:
      case FieldType::I8:
      case FieldType::I16:
      case FieldType::I32: return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
      case FieldType::F64: return sqlite3_column_double(stmt_, index);
      case FieldType::Str:
      case FieldType::Name:
      case FieldType::ZStr: return Text(index);
      case FieldType::Bytes: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
        return Bytes(data, data + sqlite3_column_bytes(stmt_, index));
      }
      case FieldType::Date:
        if (auto d = ParseDateText(Text(index))) return *d;
        break;
      case FieldType::DateTime:
        if (auto t = ParseDateTimeText(Text(index))) return *t;
        break;
    }
    throw EngineError(engine_code::kGeneral, fmt::format("'{}' in column {} is not a valid {} value [{}]", Text(index),
                                                         index, FieldTypeName(type), sql_));
  }

  std::int64_t IntColumn(int index, bool* present) override {
    // sqlite3_column_int64 reads a null as 0 already; its type is asked only
    // when the caller wants to know.
    if (!present) return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    const bool null = sqlite3_column_type(stmt_, index) == SQLITE_NULL;
    if (present) *present = !null;
    return null ? 0 : static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
  }

  // The base class's loop, with the calls to IntColumn bound here rather
  // than looked up per column (the class is final).
  void IntColumns(int first, int count, std::int64_t* out, bool* present) override {
    for (int i = 0; i < count; ++i) out[i] = IntColumn(first + i, present ? present + i : nullptr);
  }

  double FloatColumn(int index) override {
    // A null reads as 0.0 here too.
    return sqlite3_column_double(stmt_, index);
  }

  void Reset() override {
    // The error of a failed step was reported by Step already.
    sqlite3_reset(stmt_);
    started_ = done_ = false;
  }

 private:
  std::string Text(int index) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return data ? std::string(data, sqlite3_column_bytes(stmt_, index)) : std::string();
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::string sql_;
  std::shared_ptr<StatementPool> pool_;
  bool started_ = false;
  bool done_ = false;
};

class SqliteBackend final : public Backend {
 public:
  SqliteBackend(const std::string& file, const std::string& collation_locale) : file_(file) {
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw EngineError((rc & 0xff) == SQLITE_BUSY ? engine_code::kFileInUse : engine_code::kGeneral,
                        fmt::format("Cannot open {}: {}", file, message));
    }
    try {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      Exec("PRAGMA journal_mode=WAL");
      // WAL is safe with NORMAL synchronisation: a power cut may lose the last
      // commits but never corrupts the file. A cache of 64 MB keeps index
      // pages of large accountings in memory while loading and recalculating.
      Exec("PRAGMA synchronous=NORMAL");
      Exec("PRAGMA cache_size=-65536");
      Exec("PRAGMA temp_store=MEMORY");
      // Statistics from a sample of each index are as good for planning and
      // take milliseconds instead of a full scan of a large table.
      Exec("PRAGMA analysis_limit=1000");
      // Deleted rows are still overwritten in every page a change writes
      // anyway; whole pages freed by dropping or emptying a large table are
      // not written a second time only to be zeroed (that doubled the
      // writes of replacing the transactions table).
      Exec("PRAGMA secure_delete=FAST");
      SetUpCollations(collation_locale);
    } catch (...) {
      pool_->Close();
      sqlite3_close_v2(db_);
      throw;
    }
  }

  ~SqliteBackend() override {
    pool_->Close();
    sqlite3_close_v2(db_);
  }

  std::string Param(int n) const override { return fmt::format("?{}", n); }

  std::string ColumnType(const FieldDef& field) const override {
    switch (field.type) {
      case FieldType::F64: return "REAL";
      case FieldType::Name: return fmt::format("TEXT COLLATE {}", sqlite::kNameCollation);
      case FieldType::Str:
      case FieldType::ZStr: return fmt::format("TEXT COLLATE {}", sqlite::kCodeCollation);
      case FieldType::Bytes: return "BLOB";
      case FieldType::Date:
      case FieldType::DateTime: return "TEXT";
      default: return "INTEGER";
    }
  }

  std::string KeyExpr(const FieldDef& field, const std::string& operand) const override {
    if (field.type == FieldType::Name) return fmt::format("{} COLLATE {}", operand, sqlite::kNameCollation);
    if (IsText(field.type)) return fmt::format("{} COLLATE {}", operand, sqlite::kCodeCollation);
    return operand;
  }

  std::string CastExpr(const FieldDef& field, const std::string& expr) const override {
    switch (field.type) {
      case FieldType::F64: return fmt::format("CAST({} AS REAL)", expr);
      case FieldType::Str:
      case FieldType::Name:
      case FieldType::ZStr: return fmt::format("CAST({} AS TEXT)", expr);
      case FieldType::Bytes: return fmt::format("CAST({} AS BLOB)", expr);
      case FieldType::Date: return fmt::format("date({})", expr);
      case FieldType::DateTime: return fmt::format("datetime({})", expr);
      default: return fmt::format("CAST({} AS INTEGER)", expr);
    }
  }

  std::string RowIdColumn() const override { return "\"_rid\" INTEGER PRIMARY KEY"; }
  bool IsNetwork() const override { return false; }

  void Exec(const std::string& sql) override {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) Throw(db_, rc, sql);
  }

  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    if (sqlite3_stmt* idle = pool_->Take(sql)) return std::make_unique<SqliteStatement>(db_, idle, sql, pool_);
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      Throw(db_, rc, sql);
    }
    return std::make_unique<SqliteStatement>(db_, stmt, sql, pool_);
  }

  bool TableExists(const std::string& table) override {
    auto st = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    st->Bind(0, table);
    return st->Step();
  }

  // BEGIN IMMEDIATE takes the database's write lock at once, so two
  // workstations that read the highest voucher number and then write the next
  // one are serialised for the whole transaction, not only at its first write.
  void Begin() override { Exec("BEGIN IMMEDIATE"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override {
    // A failed statement may have ended the transaction already.
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  }

  // The write lock of BEGIN IMMEDIATE already serialises every writer.
  void LockForUpdate(const std::string& resource) override {
    if (sqlite3_get_autocommit(db_))
      throw EngineError(engine_code::kGeneral, fmt::format("Locking '{}' needs a running transaction", resource));
  }

  void BulkInsert(const std::string& table, const std::vector<FieldDef>& fields,
                  const std::vector<std::vector<Value>>& rows) override {
    // One prepared statement stepped per row is the fastest way into SQLite;
    // the values are bound straight from the rows, which outlive each step.
    std::string columns, values;
    for (size_t i = 0; i < fields.size(); ++i) {
      columns += (i ? ", " : "") + QuoteName(fields[i].name);
      values += (i ? ", " : "") + Param(static_cast<int>(i) + 1);
    }
    const std::string sql = fmt::format("INSERT INTO {} ({}) VALUES ({})", QuoteName(table), columns, values);
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), 0, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) Throw(db_, rc, sql);
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size() && i < fields.size(); ++i) {
        rc = BindValue(raw, static_cast<int>(i) + 1, row[i], SQLITE_STATIC);
        if (rc != SQLITE_OK) Throw(db_, rc, sql);
      }
      rc = sqlite3_step(raw);
      if (rc != SQLITE_DONE) {
        const std::string message = FileSystemProblem(db_, rc) + sqlite3_errmsg(db_);
        sqlite3_reset(raw);
        Throw(rc, message, sql);
      }
      sqlite3_reset(raw);
    }
  }

  // SQLite sorts the keys of a new index in runs bounded by the page cache's
  // size and merges them from temporary files. With temporary storage in
  // memory it gives up that bound and allocates every key on its own, which
  // makes the sort about half again as slow; so the build runs with a small
  // cache (kIndexBuildCacheKb) and file-backed temporary storage. Both
  // settings return to their values afterwards.
  void BuildIndexes(const std::vector<std::string>& statements) override {
    const std::string cache_size = PragmaValue("cache_size");
    const std::string temp_store = PragmaValue("temp_store");
    auto restore = [&] {
      Exec("PRAGMA cache_size=" + cache_size);
      TrySetTempStore(temp_store);
    };
    Exec(fmt::format("PRAGMA cache_size=-{}", kIndexBuildCacheKb));
    TrySetTempStore("FILE");
    try {
      for (const auto& sql : statements) Exec(sql);
    } catch (...) {
      try {
        restore();
      } catch (...) {
        // The index build's own failure is the one to report.
      }
      throw;
    }
    restore();
  }

  IntegrityReport CheckIntegrity() override {
    IntegrityReport report;
    auto st = Prepare("PRAGMA integrity_check");
    while (st->Step()) {
      auto line = st->Column(0, FieldType::Str);
      const std::string text = IsNull(line) ? std::string() : std::get<std::string>(line);
      if (text != "ok") report.problems.push_back(text);
    }
    return report;
  }

  std::string Location() const override {
    std::error_code ec;
    auto path = std::filesystem::absolute(file_, ec);
    return ec ? file_ : path.string();
  }

 private:
  // SQLite refuses to change the temporary storage inside a transaction once
  // a temporary table is open; the build then keeps the setting it has.
  void TrySetTempStore(const std::string& value) {
    char* error = nullptr;
    sqlite3_exec(db_, ("PRAGMA temp_store=" + value).c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
  }

  // A value of the given PRAGMA as its text, to set it back later.
  std::string PragmaValue(const char* pragma) {
    auto st = Prepare(fmt::format("PRAGMA {}", pragma));
    if (!st->Step()) throw EngineError(engine_code::kGeneral, fmt::format("PRAGMA {} returned nothing", pragma));
    Value v = st->Column(0, FieldType::I32);
    return std::to_string(std::get<std::int64_t>(v));
  }

  std::optional<std::string> StoredLocale() {
    if (!TableExists(kSettingsTable)) return std::nullopt;
    auto st = Prepare(fmt::format("SELECT v FROM {} WHERE k = 'name_locale'", kSettingsTable));
    if (!st->Step()) return std::nullopt;
    Value v = st->Column(0, FieldType::Str);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
  }

  // Names order by the given locale, else by the one the database was made
  // with. When the locale changes, every index over names is rebuilt so that
  // it agrees with the new order.
  void SetUpCollations(const std::string& requested) {
    const auto stored = StoredLocale();
    const std::string locale = !requested.empty() ? requested : stored.value_or(kDefaultLocale);
    sqlite::RegisterCollations(db_, locale);
    if (stored == locale) return;
    Begin();
    try {
      Exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (k TEXT PRIMARY KEY, v TEXT NOT NULL)", kSettingsTable));
      auto st = Prepare(
          fmt::format("INSERT INTO {} (k, v) VALUES ('name_locale', ?1) ON CONFLICT (k) DO UPDATE SET v = excluded.v",
                      kSettingsTable));
      st->Bind(0, locale);
      st->Step();
      st.reset();
      if (stored) ReindexNames();
      Commit();
    } catch (...) {
      Rollback();
      throw;
    }
  }

  // "REINDEX qv_name" passes over indexes on expressions, which every key
  // index is, so each index that orders by names is rebuilt by name.
  void ReindexNames() {
    std::vector<std::string> indexes;
    {
      auto st = Prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND sql LIKE ?1");
      st->Bind(0, fmt::format("%{}%", sqlite::kNameCollation));
      while (st->Step()) indexes.push_back(std::get<std::string>(st->Column(0, FieldType::Str)));
    }
    for (const auto& index : indexes) Exec("REINDEX " + QuoteName(index));
  }

  std::string file_;
  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementPool> pool_ = std::make_shared<StatementPool>();
};

}  // namespace

std::unique_ptr<Backend> OpenSqliteBackend(const std::string& file, const std::string& collation_locale) {
  return std::make_unique<SqliteBackend>(file, collation_locale);
}

}  // namespace qv::db
