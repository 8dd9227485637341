// Creating an accounting, bulk-inserting transaction lines through the engine
// adaptor and reading them back through a cursor, beside a bare sqlite3 step
// loop over the same table (the floor). SQLite in a temporary folder, or
// PostgreSQL when QV_TEST_PG names a server (scripts/with-postgres.sh).
// Usage: bench_accounting_io [lines]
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

#include "catalogue/catalogue.h"
#include "db/database.h"
#include "db/table.h"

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
      all_columns ? "SELECT \"AccNo\", \"_rid\", \"No\", \"VoucherNo\", \"Sum\", \"DeptNo\", \"Dim1No\", \"Dim2No\", "
                    "\"Dim3No\", \"Date\", \"Period\", \"TextNo\", \"Options\", \"CurrCode\" FROM \"" + table + "\""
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
  trans.AppendRecords(lines);
  Report("bulk insert (AppendRecords)", count, Seconds(start));
  lines.clear();
  lines.shrink_to_fit();

  for (const char* index : {"", "idxVNo", "idxAccNo_Per"}) {
    qv::db::Table cursor(*db, name, def);
    cursor.SetIndex(index);
    cursor.Open();
    start = Clock::now();
    long long rows = 0;
    double checksum = 0;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
      const auto& r = cursor.record();
      checksum += r.AsFloat("Sum") + r.AsInt("AccNo");
      ++rows;
    }
    const std::string what = std::string("cursor walk, ") + (*index ? index : "stored order");
    Report(what.c_str(), rows, Seconds(start));
    std::printf("  (checksum %.2f)\n", checksum);
  }
  if (!file.empty()) {
    BareSqliteLoop(file, name, false);
    BareSqliteLoop(file, name, true);
  }

  for (const auto& table : qv::catalogue::AccountingTableNames(kPrefix, 6)) db->DropTable(table);
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}
