// The balance list of all accounts and the result report over a generated
// year (generate_year.h): time from the request to the first page, as the
// preview gets it, and to the last. Both read stored balances, so their time
// should not grow with the number of lines.
// SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG names a server.
// Usage: bench_figure_report_bench [lines]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>

#include "report_year.h"
#include "reporting/reports/figure_reports.h"
#include "reports/report_preparation.h"

namespace {

using qv::bench::Clock;
using qv::bench::Seconds;
using qv::reports::ReportPage;

// Prepares the page's request as the report generator does and lays out its
// first page, then the rest; prints both times.
void Measure(qv::accounting::Accounting& acc, ReportPage page, const char* name) {
  qv::CollectedErrors errors;
  qv::reports::ReportPreparation preparation(acc, errors);
  qv::reports::ReportRequest request;
  request.page = page;
  request.to_period = 12;
  request.single_account = false;
  request.used_only = false;
  const auto start = Clock::now();
  qv::reports::PreparedReport prepared;
  if (auto refusal = preparation.Prepare(request, {}, prepared)) {
    std::fprintf(stderr, "%s was refused: %s\n", name, refusal->text.c_str());
    std::exit(2);
  }
  auto source = qv::reports::MakeFigureReport(acc, prepared, preparation.tables());
  int pages = source->NextPage() ? 1 : 0;
  const double first = Seconds(start);
  while (source->NextPage()) ++pages;
  std::printf("%-28s first page %7.3f s   all %4d pages %7.3f s\n", name, first, pages, Seconds(start));
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  qv::bench::UseOffscreenPlatform();
  QGuiApplication app(argc, argv);
  qv::bench::BenchDatabase bench_db("qv_bench_figure_report");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);
  qv::bench::BenchAccounting bench(*bench_db.db);
  if (!bench.opened || !qv::bench::GenerateAndRecalculate(bench.acc, lines)) return 2;
  auto& acc = bench.acc;
  for (int run = 0; run < 2; ++run) {
    Measure(acc, ReportPage::kBalances, "balance list, all accounts");
    Measure(acc, ReportPage::kResult, "result report");
  }
  return 0;
}
