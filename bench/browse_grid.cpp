// The browse window's transactions grid over a generated year
// (generate_year.h): the time to open the page's model (count and first
// screen of rows), to jump to "&Last" and to the middle row (a scrollbar
// dragged half-way), and the memory they add.
// SQLite in a temporary folder. Usage: bench_browse_grid [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>

#include "accounting/gate.h"
#include "desktop/models/lazy_table_model.h"
#include "generate_year.h"
#include "profiles/profile_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds on the steady clock, so a change of the system time cannot distort a
// measured step.
double Millis(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory now, in MB.
double ResidentMegabytes() {
  // Reads the VmRSS line of the process status, whose figure is in kB, and divides by 1024 to get
  // MB; returns 0 when no such line is found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  ::setenv("QV_PASSWORD_HASH_COST", "min", 1);
  // An offscreen platform unless the caller chose one, so the benchmark can run without a display;
  // the QApplication below is built only after this is set.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const auto folder = std::filesystem::temp_directory_path() / "qv-bench-browse";
  // A leftover database from an earlier run is removed, so every run starts from an empty file.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  auto db = qv::db::Database::OpenSqlite((folder / "VIDoredozi.db").string());
  qv::RecordedMessages messages;
  qv::NoProgress progress;
  qv::accounting::Accounting acc(*db, messages, progress);
  acc.SetProfile(qv::accounting::DemoProfile());
  auto gate = qv::accounting::RunGate(acc, "01", 2026, [](qv::accounting::LoginCode) {
    return std::optional<qv::accounting::Credentials>({"ADMIN", "vomek"});
  });
  // Exit status 2 means the accounting never opened, which keeps it apart from status 1 for a
  // missed target.
  if (gate.outcome != qv::accounting::GateOutcome::kOpened) {
    std::fprintf(stderr, "the accounting did not open\n");
    return 2;
  }
  std::printf("generating %lld lines ...\n", lines);
  qv::bench::GenerateYear(acc, {.lines = lines});
  auto& trans = acc.table("tblTrans");
  // The model is built over this cursor, which is put in voucher-number order and on its first
  // record beforehand.
  trans.SetIndex("idxVNo");
  trans.First();

  int status = 0;
  // The baseline is taken after the year is generated, so the growth counts only what the model
  // and the three jumps add.
  const double memory_before = ResidentMegabytes();
  auto start = Clock::now();
  qv::desktop::LazyTableModel model(trans);
  model.SetColumns(
      {{"VoucherNo", "Vch#", [](const qv::db::Record& r) { return QString::number(r.AsInt("VoucherNo")); }},
       {"Sum", "Sum", [](const qv::db::Record& r) { return QString::number(r.AsFloat("Sum")); }}});
  model.Reload();
  // A first screen is taken as 40 rows, fetched by asking each row's first column for display
  // text; smaller tables stop at their row count.
  for (int row = 0; row < 40 && row < model.rowCount(); ++row) model.data(model.index(row, 0), Qt::DisplayRole);
  const double open_ms = Millis(start);

  start = Clock::now();
  const int last = model.rowCount() - 1;
  // The last 40 rows, or fewer: with 1,000 rows, rows 960..999 are read; std::max keeps the first
  // row at 0 when the table has under 40 rows.
  for (int row = std::max(0, last - 39); row <= last; ++row) model.data(model.index(row, 0), Qt::DisplayRole);
  const auto mark = model.BookmarkAt(last);
  // The cursor is moved only when the model returns a bookmark for the last row, and that move
  // counts in the "&Last" time.
  if (mark) trans.GotoBookmark(*mark);
  const double last_ms = Millis(start);

  // Dragging the scrollbar to the middle of the table.
  start = Clock::now();
  // With 1,000,000 rows the middle screen is rows 500,000..500,039.
  const int middle = model.rowCount() / 2;
  for (int row = middle; row < middle + 40 && row < model.rowCount(); ++row)
    model.data(model.index(row, 0), Qt::DisplayRole);
  const double middle_ms = Millis(start);
  const double growth = ResidentMegabytes() - memory_before;

  std::printf("rows %d (table of %lld lines)\n", model.rowCount(), lines);
  std::printf("open transactions page model  %8.1f ms  (target < 200)\n", open_ms);
  std::printf("jump to \"&Last\"               %8.1f ms  (target < 200)\n", last_ms);
  std::printf("jump to the middle row        %8.1f ms  (target < 200)\n", middle_ms);
  std::printf("memory growth                 %8.1f MB  (target < 50)\n", growth);
  std::printf("rows stepped by the model     %8lld\n", static_cast<long long>(model.rows_stepped()));
  // Status 1 when any of the four targets printed above is missed: 200 ms for each jump and 50 MB
  // of growth.
  if (open_ms >= 200 || last_ms >= 200 || middle_ms >= 200 || growth >= 50) status = 1;
  acc.SetPrefix(acc.prefix(), acc.dim_level_count());
  // The database is closed before its folder is removed.
  db.reset();
  std::filesystem::remove_all(folder);
  return status;
}
