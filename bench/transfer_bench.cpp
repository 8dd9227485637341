// Backup and restore of a generated year (generate_year.h): the backup with
// its verification by restoring into a scratch database, then the restore
// into the accounting, with the archive's size and the peak memory.
// SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG names a server;
// QV_BENCH_TRACE=1 prints when each table begins.
// Usage: bench_transfer_bench [lines]
#include <cstdio>
#include <filesystem>

#include "bench_support.h"
#include "generate_year.h"
#include "transfer/archives.h"

using qv::bench::Clock;
using qv::bench::PeakMegabytes;
using qv::bench::ResetPeak;
using qv::bench::Seconds;

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  qv::bench::BenchDatabase bench_db("qv_bench_transfer");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);

  qv::bench::TracingProgress progress;
  qv::bench::BenchAccounting bench(*bench_db.db, &progress);
  if (!bench.opened) return 2;
  auto& acc = bench.acc;
  auto start = Clock::now();
  qv::bench::GenerateYear(acc, {.lines = lines});
  std::printf("%-34s %8.3f s\n", "generate", Seconds(start));

  const auto folder = std::filesystem::temp_directory_path() / "qv_bench_transfer_archives";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const qv::transfer::ArchiveOptions options{"QvrLedgerArchive", qv::transfer::RunningProgram("bench"), true};

  auto run_backup = [&](const char* label, bool verify) {
    auto o = options;
    o.verify_by_restore = verify;
    ResetPeak();
    start = Clock::now();
    auto backup = qv::transfer::Backup(acc, folder.string(), o);
    if (!backup || !backup->written) {
      std::fprintf(stderr, "the backup failed: %s\n", backup ? "not written" : backup.error().c_str());
      std::exit(2);
    }
    std::printf("%-34s %8.3f s  peak %4ld MB  archive %.1f MB\n", label, Seconds(start), PeakMegabytes(),
                std::filesystem::file_size(backup->path) / 1048576.0);
  };
  run_backup("backup (verified by restoring)", true);
  run_backup("backup (entries' CRC only)", false);

  ResetPeak();
  start = Clock::now();
  auto restored = qv::transfer::Restore(acc, folder.string(), options);
  if (!restored || !*restored) {
    std::fprintf(stderr, "the restore failed: %s\n", restored ? "declined" : restored.error().c_str());
    return 2;
  }
  std::printf("%-34s %8.3f s  peak %4ld MB\n", "restore", Seconds(start), PeakMegabytes());
  std::filesystem::remove_all(folder);
  return 0;
}
