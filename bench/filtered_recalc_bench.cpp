// The filtered recalculation for reports over a generated year
// (generate_year.h) with a one-department filter, after one full
// recalculation. Usage: bench_filtered_recalc_bench [lines] [runs]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "accounting/recalc_mark.h"
#include "bench_support.h"
#include "generate_year.h"
#include "recalc/filtered_recalc.h"
#include "recalc/recalculation.h"

namespace {

// The floor: a bare sqlite3 step loop reading the fourteen columns the copy reads.
double Floor(const std::string& file, const std::string& table) {
  sqlite3* db = nullptr;
  // Opened read-only, separately from the accounting's own connection.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  const std::string sql =
      "SELECT _rid, No, VoucherNo, AccNo, DeptNo, Dim1No, Dim2No, Dim3No, Date, Period, TextNo, "
      "Sum, Options, CurrCode FROM \"" +
      table + "\"";
  // The time includes preparing the statement as well as stepping every row.
  const auto start = qv::bench::Clock::now();
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  double total = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < 14; ++c) total += sqlite3_column_type(st, c) == SQLITE_NULL ? 0 : sqlite3_column_double(st, c);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return total == 0.5 ? 0 : qv::bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  using qv::bench::Clock;
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  // Three runs unless a second argument gives another count.
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  qv::bench::BenchDatabase bench_db("qv_bench_filtered");
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);
  qv::RecordedMessages messages;
  qv::bench::TracingProgress progress;
  qv::accounting::Accounting acc(*bench_db.db, messages, progress);
  if (!qv::bench::OpenBenchAccounting(acc)) return 2;
  acc.state.updated_currency = 1;
  qv::bench::GenerateYear(acc, {.lines = lines});
  // On a server, ANALYZE gathers statistics for the freshly loaded tables before anything is
  // timed.
  if (bench_db.db->IsNetwork()) bench_db.db->backend().Exec("ANALYZE");
  qv::CollectedErrors full_errors;
  // A full recalculation after marking it needed; its result and errors are not looked at, it only
  // prepares the state the filtered runs start from.
  acc.recalc_mark().MarkNeedRecalc();
  (void)qv::recalc::RecalculateBalances(acc, full_errors);

  // The first department of the register.
  auto& dept = acc.table("tblDept");
  dept.SetIndex("idxNo");
  dept.First();
  // The first department in idxNo order, or 0 when the register is empty.
  const long long dept_no = dept.Eof() ? 0 : dept.AsInt("No");
  // Only the first of the four lists holds a number; the other three are empty.
  const qv::recalc::DimensionFilter filter{.lists = {{{dept_no}, {}, {}, {}}}};
  // The floor runs only on SQLite, since sqlite_file is empty on PostgreSQL.
  if (!bench_db.sqlite_file.empty())
    std::printf("floor (sqlite3 step loop, 14 columns): %.3f s\n",
                Floor(bench_db.sqlite_file, acc.table("tblTrans").name()));
  int status = 0;
  for (int run = 1; run <= runs; ++run) {
    qv::recalc::ReportTables tables;
    qv::CollectedErrors errors;
    // The peak is reset before each run, so the printed peak is that run's own.
    qv::bench::ResetPeak();
    const auto start = Clock::now();
    const double cpu = qv::bench::CpuSeconds();
    const bool done = qv::recalc::RecalculateFilteredTransactions(acc, filter, tables, errors);
    const double seconds = qv::bench::Seconds(start);
    std::printf(
        "filtered recalculation, department %lld: %zu lines copied, %zu accounts, %.3f s (cpu %.3f s), "
        "peak %ld MB%s\n",
        dept_no, tables.transactions.size(), tables.accounts.records().size(), seconds, qv::bench::CpuSeconds() - cpu,
        qv::bench::PeakMegabytes(), done ? "" : "  (failed)");
    // At most five error lines are printed for each run.
    for (size_t i = 0; i < errors.lines.size() && i < 5; ++i) std::printf("  %s\n", errors.lines[i].c_str());
    // One failed run is enough to give exit status 1.
    if (!done) status = 1;
  }
  acc.SetPrefix(acc.prefix(), acc.dim_level_count());
  return status;
}
