// Creating an accounting, bulk-inserting transaction lines through the engine
// adaptor and reading them back through a cursor, each beside its floor in
// the same run: for the insert the same rows stored by a bare sqlite3
// prepared-statement loop or a bare libpq COPY, then the same indexes built
// by plain CREATE INDEX; for the reads a bare sqlite3 step loop. SQLite in a
// temporary folder, or PostgreSQL when QV_TEST_PG names a server
// (scripts/with-postgres.sh). Usage: bench_accounting_io [lines]
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "db/database.h"
#include "db/key_order.h"
#include "db/table.h"
#include "pg_floor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPrefix = "BEN0126";

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void Report(const char* step, long long lines, double seconds) {
  std::printf("%-34s %9lld lines %7.3f s %10.0f lines/s  peak %ld MB\n", step, lines, seconds,
              seconds > 0 ? lines / seconds : 0.0, PeakMegabytes());
}

// Wall and processor time of this process since `start` / `cpu_start`.
void ReportTimes(const char* step, long long lines, Clock::time_point start, double cpu_start) {
  const double wall = Seconds(start), cpu = qv::bench::CpuSeconds() - cpu_start;
  std::printf("%-34s %9lld lines %7.3f s wall %7.3f s cpu %10.0f lines/s  peak %ld MB\n", step, lines, wall, cpu,
              wall > 0 ? lines / wall : 0.0, PeakMegabytes());
  std::fflush(stdout);
}

// CREATE INDEX of every index of `def` on `table`, as the adaptor words them.
std::vector<std::string> IndexStatements(const qv::db::Backend& backend, const qv::db::TableDef& def,
                                         const std::string& table) {
  std::vector<std::string> out;
  for (const auto& index : def.indexes) {
    qv::db::KeyOrder order(backend, def, &index);
    out.push_back("CREATE INDEX " + qv::db::QuoteName(table + "$" + index.name) + " ON " + qv::db::QuoteName(table) +
                  " (" + order.IndexColumns() + ")");
  }
  return out;
}

std::string ColumnList(const qv::db::TableDef& def) {
  std::string columns;
  for (const auto& f : def.fields) columns += (columns.empty() ? "" : ", ") + qv::db::QuoteName(f.name);
  return columns;
}

// The insert floor on SQLite: the same rows into an unindexed copy of the
// table by one prepared statement in one transaction, then its indexes.
void SqliteInsertFloor(const std::string& file, const qv::db::Backend& backend, const qv::db::TableDef& def,
                       const std::string& table, const std::vector<qv::db::Record>& lines) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string params;
  for (size_t i = 0; i < def.fields.size(); ++i) params += i ? ", ?" : "?";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      db, ("INSERT INTO " + qv::db::QuoteName(table) + " (" + ColumnList(def) + ") VALUES (" + params + ")").c_str(),
      -1, &st, nullptr);
  auto start = Clock::now();
  double cpu = qv::bench::CpuSeconds();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& r : lines) {
    for (size_t i = 0; i < def.fields.size(); ++i) {
      const auto& v = r.At(static_cast<int>(i));
      if (auto* n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(st, static_cast<int>(i) + 1, *n);
      else if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(st, static_cast<int>(i) + 1, *d);
      else sqlite3_bind_null(st, static_cast<int>(i) + 1);
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  ReportTimes("floor: bare sqlite3 insert loop", static_cast<long long>(lines.size()), start, cpu);
  start = Clock::now();
  cpu = qv::bench::CpuSeconds();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& sql : IndexStatements(backend, def, table)) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  ReportTimes("floor: plain CREATE INDEX, each", static_cast<long long>(lines.size()), start, cpu);
  sqlite3_close(db);
}

// The insert floor on PostgreSQL: the same rows by a bare COPY in text
// format (the data prepared beforehand), then the indexes by plain CREATE INDEX.
void PostgresInsertFloor(const std::string& conninfo, const qv::db::Backend& backend, const qv::db::TableDef& def,
                         const std::string& table, const std::vector<qv::db::Record>& lines) {
  std::string data;
  for (const auto& r : lines) {
    for (size_t i = 0; i < def.fields.size(); ++i) {
      if (i) data += '\t';
      const auto& v = r.At(static_cast<int>(i));
      if (auto* n = std::get_if<std::int64_t>(&v)) data += std::to_string(*n);
      else if (auto* d = std::get_if<double>(&v)) data += std::to_string(*d);
      else data += "\\N";
    }
    data += '\n';
  }
  PGconn* conn = PQconnectdb(conninfo.c_str());
  auto run = [conn](const std::string& sql) { PQclear(PQexec(conn, sql.c_str())); };
  auto start = Clock::now();
  run("BEGIN");
  run("COPY " + qv::db::QuoteName(table) + " (" + ColumnList(def) + ") FROM STDIN");
  PQputCopyData(conn, data.data(), static_cast<int>(data.size()));
  PQputCopyEnd(conn, nullptr);
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
  run("COMMIT");
  ReportTimes("floor: bare libpq COPY (text)", static_cast<long long>(lines.size()), start, qv::bench::CpuSeconds());
  start = Clock::now();
  run("BEGIN");
  for (const auto& sql : IndexStatements(backend, def, table)) run(sql);
  run("COMMIT");
  ReportTimes("floor: plain CREATE INDEX, each", static_cast<long long>(lines.size()), start, qv::bench::CpuSeconds());
  PQfinish(conn);
}

// A year of lines: 2..8 lines per voucher, 400 accounts and 2,000
// debtors/creditors, all dimensions, some foreign-currency lines.
std::vector<qv::db::Record> Lines(const qv::db::TableDef& def, long long count) {
  std::vector<qv::db::Record> lines;
  lines.reserve(static_cast<size_t>(count));
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  long long voucher = 1, line_no = 0, lines_left = 2;
  for (long long i = 0; i < count; ++i) {
    if (lines_left-- == 0) {
      ++voucher;
      line_no = 0;
      lines_left = 1 + next() % 7;
    }
    qv::db::Record r(&def);
    const int period = static_cast<int>(voucher * 12 / (count / 4 + 1)) % 12 + 1;
    const long long account = next() % 10 < 3 ? -static_cast<long long>(1 + next() % 2000) : 1000 + next() % 400;
    r.Set("No", std::int64_t{++line_no});
    r.Set("VoucherNo", std::int64_t{voucher % 65535});
    r.Set("AccNo", std::int64_t{account});
    r.Set("DeptNo", std::int64_t{next() % 20});
    r.Set("Dim1No", std::int64_t{next() % 50});
    r.Set("Dim2No", std::int64_t{next() % 30});
    r.Set("Dim3No", std::int64_t{next() % 10});
    r.Set("Date", std::int64_t{period * 256 + 1 + static_cast<int>(next() % 28)});
    r.Set("Period", std::int64_t{period});
    r.Set("TextNo", std::int64_t{next() % 5000});
    r.Set("Sum", (next() % 1000000) / 100.0);
    r.Set("Options", std::int64_t{(line_no % 2 ? 128 : 0) | (account < 2000 ? 32 : 0)});
    r.Set("CurrCode", std::int64_t{26 * 256 + (next() % 10 == 0 ? 2 : 0)});
    lines.push_back(std::move(r));
  }
  return lines;
}

// The floor: sqlite3_step over the table reading seven columns, and reading
// every column of the record as the cursor does (type test and value).
double BareSqliteLoop(const std::string& file, const std::string& table, bool all_columns) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  const std::string sql =
      all_columns
          ? "SELECT \"AccNo\", \"_rid\", \"No\", \"VoucherNo\", \"Sum\", \"DeptNo\", \"Dim1No\", \"Dim2No\", "
            "\"Dim3No\", \"Date\", \"Period\", \"TextNo\", \"Options\", \"CurrCode\" FROM \"" +
                table + "\""
          : "SELECT \"AccNo\", \"DeptNo\", \"Period\", \"Sum\", \"Options\", \"CurrCode\", \"VoucherNo\" FROM \"" +
                table + "\"";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  const int columns = sqlite3_column_count(st);
  const auto start = Clock::now();
  double checksum = 0;
  long long rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    if (all_columns)
      for (int c = 2; c < columns; ++c)
        if (sqlite3_column_type(st, c) != SQLITE_NULL) checksum += sqlite3_column_int64(st, c) * 0.0;
    checksum += sqlite3_column_double(st, all_columns ? 4 : 3) + sqlite3_column_int(st, 0);
    ++rows;
  }
  const double seconds = Seconds(start);
  sqlite3_finalize(st);
  sqlite3_close(db);
  Report(all_columns ? "bare sqlite3 loop, all 14 columns" : "bare sqlite3 loop, 7 columns (floor)", rows, seconds);
  std::printf("  (checksum %.2f)\n", checksum);
  return seconds;
}

// The read floor on PostgreSQL: the whole table by a bare COPY TO STDOUT.
void PostgresReadFloor(const std::string& conninfo, const std::string& table) {
  const auto start = Clock::now();
  const long long rows = qv::bench::PostgresCopyOut(conninfo, "COPY " + qv::db::QuoteName(table) + " TO STDOUT");
  Report("floor: bare libpq COPY TO STDOUT", rows, Seconds(start));
}

}  // namespace

int main(int argc, char** argv) {
  const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
  std::unique_ptr<qv::db::Database> db;
  std::filesystem::path folder;
  std::string file;
  if (const char* pg = std::getenv("QV_TEST_PG")) {
    db = qv::db::Database::OpenPostgres(pg);
  } else {
    folder = std::filesystem::temp_directory_path() / "qv-bench-accounting-io";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    file = (folder / "VIDoredozi.db").string();
    db = qv::db::Database::OpenSqlite(file);
  }
  std::printf("%s, %lld lines\n", db->Location().c_str(), count);

  auto start = Clock::now();
  qv::catalogue::CreateAccountingTables(*db, kPrefix, {}, true);
  std::printf("%-34s %7.3f s (25 tables with every index)\n", "create accounting", Seconds(start));

  const std::string name = std::string(kPrefix) + "T";
  const auto& def = qv::catalogue::ByComponent("tblTrans")->def;
  auto lines = Lines(def, count);
  qv::db::Table trans(*db, name, def);
  trans.Open();
  start = Clock::now();
  const double cpu = qv::bench::CpuSeconds();
  trans.AppendRecords(lines);
  ReportTimes("bulk insert (AppendRecords)", count, start, cpu);
  // The floor, into a copy of the table without indexes.
  qv::db::TableDef bare = def;
  bare.indexes.clear();
  const std::string floor_table = std::string(kPrefix) + "_FLOOR";
  db->CreateTable(floor_table, bare);
  if (!file.empty()) SqliteInsertFloor(file, db->backend(), def, floor_table, lines);
  else PostgresInsertFloor(std::getenv("QV_TEST_PG"), db->backend(), def, floor_table, lines);
  db->DropTable(floor_table);
  lines.clear();
  lines.shrink_to_fit();

  for (const char* index : {"", "idxVNo", "idxAccNo_Per"}) {
    qv::db::Table cursor(*db, name, def);
    cursor.SetIndex(index);
    cursor.Open();
    start = Clock::now();
    const double walk_cpu = qv::bench::CpuSeconds();
    long long rows = 0;
    double checksum = 0;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
      const auto& r = cursor.record();
      checksum += r.AsFloat("Sum") + r.AsInt("AccNo");
      ++rows;
    }
    // On a server the processor time is this process's share: building
    // records from the results; the rest of the wall time is the server's.
    const std::string what = std::string("cursor walk, ") + (*index ? index : "stored order");
    ReportTimes(what.c_str(), rows, start, walk_cpu);
    std::printf("  (checksum %.2f)\n", checksum);
  }
  if (!file.empty()) {
    BareSqliteLoop(file, name, false);
    BareSqliteLoop(file, name, true);
  } else {
    PostgresReadFloor(std::getenv("QV_TEST_PG"), name);
  }

  for (const auto& table : qv::catalogue::AccountingTableNames(kPrefix, 6)) db->DropTable(table);
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}
