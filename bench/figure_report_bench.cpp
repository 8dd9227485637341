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

#include "bench_support.h"
#include "generate_year.h"
#include "recalc/recalculation.h"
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
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  qv::bench::BenchDatabase bench_db("qv_bench_figure_report");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);

  qv::RecordedMessages messages;
  qv::NoProgress progress;
  qv::accounting::Accounting acc(*bench_db.db, messages, progress);
  if (!qv::bench::OpenBenchAccounting(acc)) return 2;
  acc.state.updated_currency = 1;
  auto start = Clock::now();
  qv::bench::GenerateYear(acc, {.lines = lines});
  std::printf("%-28s %7.3f s\n", "generate", Seconds(start));
  qv::CollectedErrors errors;
  start = Clock::now();
  auto outcome = qv::recalc::RecalculateBalances(acc, errors);
  if (!outcome || !outcome->success) {
    std::fprintf(stderr, "the recalculation failed\n");
    return 2;
  }
  std::printf("%-28s %7.3f s\n", "recalculation", Seconds(start));
  for (int run = 0; run < 2; ++run) {
    Measure(acc, ReportPage::kBalances, "balance list, all accounts");
    Measure(acc, ReportPage::kResult, "result report");
  }
  return 0;
}
