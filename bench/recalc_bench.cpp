// The recalculation of balances over a generated year (generate_year.h),
// beside a floor program in the same run: on SQLite a bare sqlite3 step loop
// over the transactions table summing debits and credits per account and
// period into a hash map, on PostgreSQL a bare COPY of the same columns.
// SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG names a server
// (scripts/with-postgres.sh). Usage: bench_recalc_bench [lines] [runs]
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "bench_support.h"
#include "generate_year.h"
#include "pg_floor.h"
#include "profiles/profile_store.h"
#include "recalc/recalculation.h"

namespace {

using qv::bench::Clock;
using qv::bench::PeakMegabytes;
using qv::bench::ResetPeak;
using qv::bench::Seconds;

void Report(const char* step, long long lines, double seconds, long peak) {
  std::printf("%-30s %9lld lines %7.3f s %11.0f lines/s  peak %4ld MB\n", step, lines, seconds,
              seconds > 0 ? lines / seconds : 0.0, peak);
  std::fflush(stdout);
}

// The floor: one step loop, two columns summed into a hash map.
double Floor(const std::string& file, const std::string& table, long long* lines) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT \"AccNo\", \"Period\", \"Sum\", \"Options\" FROM \"" + table + "\"";
  const auto start = Clock::now();
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  struct Sums {
    double debit = 0, credit = 0;
  };
  std::unordered_map<std::int64_t, Sums> sums;
  *lines = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::int64_t key = sqlite3_column_int64(st, 0) * 16 + sqlite3_column_int64(st, 1);
    const double sum = sqlite3_column_double(st, 2);
    auto& s = sums[key];
    if (sqlite3_column_int64(st, 3) & 128) s.debit += sum;
    else s.credit += sum;
    ++*lines;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 2;
  qv::bench::BenchDatabase bench_db("qv_bench_recalc");
  auto& db = bench_db.db;
  const std::string& sqlite_file = bench_db.sqlite_file;
  std::printf("%s, %lld lines\n", db->Location().c_str(), lines);

  qv::RecordedMessages messages;
  qv::bench::TracingProgress progress;
  qv::accounting::Accounting acc(*db, messages, progress);
  if (!qv::bench::OpenBenchAccounting(acc)) return 2;
  acc.state.updated_currency = 1;

  auto start = Clock::now();
  qv::bench::GenerateYear(acc, {.lines = lines});
  Report("generate (bulk insert)", lines, Seconds(start), PeakMegabytes());
  // What the server's autovacuum does after a bulk load: statistics for the planner.
  if (db->IsNetwork()) db->backend().Exec("ANALYZE");

  if (!sqlite_file.empty()) {
    long long floor_lines = 0;
    ResetPeak();
    const double floor = Floor(sqlite_file, acc.table("tblTrans").name(), &floor_lines);
    Report("floor (sqlite3 step loop)", floor_lines, floor, PeakMegabytes());
  } else {
    // The same four columns by a bare COPY, the fastest read the server offers.
    ResetPeak();
    start = Clock::now();
    const long long floor_lines =
        qv::bench::PostgresCopyOut(std::string(std::getenv("QV_TEST_PG")) + " dbname=qv_bench_recalc",
                                   "COPY (SELECT \"AccNo\", \"Period\", \"Sum\", \"Options\" FROM \"" +
                                       acc.table("tblTrans").name() + "\") TO STDOUT");
    Report("floor (libpq COPY TO STDOUT)", floor_lines, Seconds(start), PeakMegabytes());
  }
  int status = 0;
  for (int run = 1; run <= runs; ++run) {
    acc.recalc_mark().MarkNeedRecalc();
    qv::CollectedErrors errors;
    // A recalculation starts as after opening the accounting: the pages the
    // generation or the run before left in SQLite's page cache are let go.
    if (!sqlite_file.empty()) {
      db->backend().Exec("PRAGMA cache_size=0");
      db->backend().Exec("PRAGMA cache_size=-65536");
    }
    ResetPeak();
    const long resident_before = qv::bench::ResidentMegabytes();
    start = Clock::now();
    auto outcome = qv::recalc::RecalculateBalances(acc, errors);
    const double seconds = Seconds(start);
    const long peak = PeakMegabytes();
    Report(run == 1 ? "recalculation (first run)" : "recalculation (next run)", lines, seconds, peak);
    std::printf("%-30s %4ld MB over the %ld MB resident before\n", "  the run's own memory", peak - resident_before,
                resident_before);
    if (!outcome || !outcome->success) {
      std::printf("  the run failed: %s\n", outcome ? "error list below" : outcome.error().c_str());
      for (size_t i = 0; i < errors.lines.size() && i < 10; ++i) std::printf("  %s\n", errors.lines[i].c_str());
      status = 1;
    }
  }
  acc.SetPrefix(acc.prefix(), acc.dim_level_count());
  return status;
}
