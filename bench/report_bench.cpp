// The general ledger of all accounts over a generated year (generate_year.h):
// time to the first page as the preview gets it, the whole report laid out
// and kept packed as the preview keeps it, and the whole report written to
// PDF, with pages per second and peak memory of each step.
// SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG names a server.
// Usage: bench_report_bench [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "report_year.h"
#include "reporting/engine/exports.h"
#include "reporting/engine/report_file.h"
#include "reporting/reports/ledger_reports.h"
#include "reporting/reports/voucher_report.h"
#include "reports/report_preparation.h"

namespace {

using qv::bench::Clock;
using qv::bench::CpuSeconds;
using qv::bench::PeakMegabytes;
using qv::bench::ResetPeak;
using qv::bench::Seconds;

// Resident memory now, heap and mapped files apart ("RssAnon 120 MB, RssFile 30 MB").
std::string ResidentParts() {
  std::ifstream status("/proc/self/status");
  std::string line, out;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0 || line.rfind("RssFile:", 0) == 0)
      out += (out.empty() ? "" : ", ") + line.substr(0, 8) + " " + std::to_string(std::atol(line.c_str() + 8) / 1024) +
             " MB";
  return out;
}

// The general ledger of all accounts over every period, prepared as the
// report generator prepares it. `preparation` holds the memory tables of a
// filtered report and outlives the pages.
std::unique_ptr<qv::report::PageSource> GeneralLedger(qv::accounting::Accounting& acc,
                                                      qv::reports::ReportPreparation& preparation) {
  qv::reports::ReportRequest request;
  request.page = qv::reports::ReportPage::kGeneralLedger;
  request.to_period = 13;
  request.used_only = false;
  qv::reports::PreparedReport prepared;
  if (const auto refusal = preparation.Prepare(request, qv::db::Now(), prepared)) {
    std::fprintf(stderr, "the report was refused: %s\n", refusal->text.c_str());
    std::exit(2);
  }
  return qv::reports::MakeLedgerReport(acc, prepared, preparation.tables());
}

// Makes a report with `make`, writes it to a PDF file at `path` (removed
// afterwards) and prints the time, pages per second and peak memory of both.
template <typename Make>
bool TimedPdf(const char* what, Make make, const std::string& path) {
  ResetPeak();
  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  auto source = make();
  auto written = qv::report::ExportReport(*source, qv::report::ExportFormat::Pdf, path);
  const double seconds = Seconds(start);
  const double cpu = CpuSeconds() - cpu_start;
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return false;
  }
  std::printf("%-34s %8.3f s (cpu %.3f s)  %6d pages %6.0f pages/s (%6.0f per cpu s)  peak %4ld MB  %.0f MB file\n",
              what, seconds, cpu, *written, *written / seconds, *written / cpu, PeakMegabytes(),
              std::filesystem::file_size(path) / 1048576.0);
  std::printf("    resident at the end: %s\n", ResidentParts().c_str());
  std::filesystem::remove(path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  qv::bench::UseOffscreenPlatform();
  QGuiApplication app(argc, argv);
  qv::bench::BenchDatabase bench_db("qv_bench_report");
  const auto folder = bench_db.folder.empty() ? std::filesystem::temp_directory_path() : bench_db.folder;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);
  qv::bench::BenchAccounting bench(*bench_db.db);
  if (!bench.opened || !qv::bench::GenerateAndRecalculate(bench.acc, lines)) return 2;
  auto& acc = bench.acc;
  qv::CollectedErrors errors;
  auto start = Clock::now();
  qv::reports::ReportPreparation preparation(acc, errors);

  {
    ResetPeak();
    start = Clock::now();
    const double cpu = CpuSeconds();
    auto source = GeneralLedger(acc, preparation);
    auto page = source->NextPage();
    std::printf("%-34s %8.3f s (cpu %.3f s)  peak %4ld MB\n", "first page (prepare + lay out)", Seconds(start),
                CpuSeconds() - cpu, PeakMegabytes());
    if (!page) return 2;
  }
  {
    // The preview's way: every page laid out and kept packed.
    ResetPeak();
    start = Clock::now();
    const double cpu_start = CpuSeconds();
    auto source = GeneralLedger(acc, preparation);
    qv::report::PageStore store;
    while (auto page = source->NextPage()) store.Add(*page);
    const double seconds = Seconds(start);
    const double cpu = CpuSeconds() - cpu_start;
    std::printf("%-34s %8.3f s (cpu %.3f s)  %6d pages %6.0f pages/s (%6.0f per cpu s)  peak %4ld MB  packed %.1f MB\n",
                "all pages kept packed", seconds, cpu, store.size(), store.size() / seconds, store.size() / cpu,
                PeakMegabytes(), store.Bytes() / 1048576.0);
    std::printf("    resident at the end: %s\n", ResidentParts().c_str());
  }
  if (!TimedPdf(
          "whole report to PDF", [&] { return GeneralLedger(acc, preparation); },
          (folder / "general-ledger.pdf").string()))
    return 2;
  {
    // The voucher report of vouchers 1..10,000, each with its header.
    {
      using V = qv::db::Value;
      qv::bench::BulkInsert headers(*bench_db.db, acc.table("tblVoucher").name(), {"No", "Period", "Date", "CurrCode"});
      const std::int64_t stamp = (acc.state.year % 100) * 256;
      for (std::int64_t v = 1; v <= 10000; ++v) headers.Add({V{v}, V{std::int64_t{1}}, V{std::int64_t{257}}, V{stamp}});
    }
    const size_t messages_before = bench.messages.log.size();
    qv::reports::VoucherReportOptions options;
    options.from_voucher = 1;
    options.to_voucher = 10000;
    options.headings.info = "Voucher report from #1 to #10000";
    if (!TimedPdf(
            "10,000 vouchers to PDF", [&] { return qv::reports::MakeVoucherReport(acc, options); },
            (folder / "vouchers.pdf").string()))
      return 2;
    std::printf("    %zu messages (unbalanced or missing vouchers)\n", bench.messages.log.size() - messages_before);
  }
  acc.SetPrefix(acc.prefix(), acc.dim_level_count());
  return 0;
}
