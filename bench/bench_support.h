#pragma once
// What the benchmark programs share: a clock, the peak memory and a fresh
// accounting of the demo organisation on SQLite in a temporary folder, or on
// PostgreSQL when QV_TEST_PG names a server (scripts/with-postgres.sh).
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "accounting/accounting.h"
#include "accounting/gate.h"
#include "db/database.h"
#include "profiles/profile_store.h"

namespace qv::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// With QV_BENCH_TRACE set, prints the time at which each kind of step begins
// (steps whose texts differ only in their digits are one kind).
class TracingProgress : public Progress {
 public:
  void Start(const std::string&, long long) override {
    start_ = Clock::now();
    last_.clear();
  }
  void Step(long long, const std::string& text) override {
    std::string kind;
    for (char c : text)
      if (c < '0' || c > '9') kind += c;
    if (!on_ || kind == last_) return;
    last_ = kind;
    std::printf("    %7.3f s  %s\n", Seconds(start_), text.c_str());
  }
  void Finish() override {
    if (on_) std::printf("    %7.3f s  end\n", Seconds(start_));
  }

 private:
  bool on_ = std::getenv("QV_BENCH_TRACE") != nullptr;
  Clock::time_point start_ = Clock::now();
  std::string last_;
};

// Peak resident memory since the last ResetPeak, in MB.
inline long PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Resident memory now, in MB.
inline long ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
  return 0;
}

// Memory freed by the steps before (generating the data) goes back to the
// system first, so that the next peak is that of the step measured.
inline void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of this process: the figure that holds on a machine shared with other work.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A database named `name`: a file in a fresh temporary folder (removed by the
// destructor), or a fresh database on the server of QV_TEST_PG.
struct BenchDatabase {
  explicit BenchDatabase(const std::string& name) {
    if (const char* pg = std::getenv("QV_TEST_PG")) {
      auto admin = db::OpenPostgresBackend(pg, "");
      admin->Exec("DROP DATABASE IF EXISTS " + name);
      admin->Exec("CREATE DATABASE " + name);
      db = db::Database::OpenPostgres(std::string(pg) + " dbname=" + name, "nb-NO");
    } else {
      folder = std::filesystem::temp_directory_path() / name;
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      sqlite_file = (folder / "VIDoredozi.db").string();
      db = db::Database::OpenSqlite(sqlite_file);
    }
  }
  ~BenchDatabase() {
    db.reset();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  std::unique_ptr<db::Database> db;
  std::filesystem::path folder;
  std::string sqlite_file;  // empty on PostgreSQL
};

// Opens the demo organisation's accounting of office 01, 2026, as ADMIN; false when the gate refused.
inline bool OpenBenchAccounting(accounting::Accounting& acc) {
  ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
  acc.SetProfile(accounting::DemoProfile());
  auto gate = accounting::RunGate(acc, "01", 2026, [](accounting::LoginCode) {
    return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
  });
  if (gate.outcome == accounting::GateOutcome::kOpened) return true;
  std::fprintf(stderr, "the accounting did not open\n");
  return false;
}

// The demo accounting opened on a benchmark's database, with the messages and
// progress it reports to; `opened` is false when the gate refused.
struct BenchAccounting {
  explicit BenchAccounting(db::Database& db, Progress* progress = nullptr)
      : acc(db, messages, progress ? *progress : no_progress), opened(OpenBenchAccounting(acc)) {}

  RecordedMessages messages;
  NoProgress no_progress;
  accounting::Accounting acc;
  bool opened;
};

}  // namespace qv::bench
