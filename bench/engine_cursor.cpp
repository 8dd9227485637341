// The table cursor over a generated table of transaction lines: bulk insert,
// then full walks in the order of a two-field index with long runs of equal
// leading keys, of a unique index and of the physical order, and a walk of one
// period's range. SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG
// names a server (scripts/with-postgres.sh). Usage: bench_engine_cursor [rows]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/table.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::db::FieldType;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

qv::db::TableDef Lines() {
  qv::db::TableDef def;
  def.fields = {
      {"Period", FieldType::U8}, {"VoucherNo", FieldType::U16}, {"AccNo", FieldType::I32}, {"Sum", FieldType::F64}};
  def.indexes = {{"idxPeriod_VNo", {"Period", "VoucherNo"}, false}, {"idxSum", {"Sum"}, false}};
  return def;
}

// Walks the whole table (or the range already set) and prints the figures.
void Walk(qv::db::Table& t, const char* what) {
  const auto start = Clock::now();
  long long rows = 0;
  double sum = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++rows;
    sum += t.AsFloat("Sum");
  }
  std::printf("%-28s %9lld rows %7.2f s (checksum %.1f)\n", what, rows, Seconds(start), sum);
}

}  // namespace

int main(int argc, char** argv) {
  const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
  std::unique_ptr<qv::db::Database> db;
  std::filesystem::path folder;
  if (const char* pg = std::getenv("QV_TEST_PG")) {
    db = qv::db::Database::OpenPostgres(pg);
  } else {
    folder = std::filesystem::temp_directory_path() / "qv-bench-engine-cursor";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    db = qv::db::Database::OpenSqlite((folder / "VIDoredozi.db").string());
  }
  std::printf("%s, %lld rows\n", db->Location().c_str(), count);

  const auto def = Lines();
  db->CreateTable("BENCH_T", def);
  auto start = Clock::now();
  // Thirteen periods of about count / 13 lines, voucher numbers repeating.
  db->backend().Exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                     std::to_string(count) +
                     ") INSERT INTO \"BENCH_T\" (\"Period\", \"VoucherNo\", \"AccNo\", \"Sum\") "
                     "SELECT x % 13 + 1, (x / 13) % 60000, x % 500, x * 0.5 FROM c");
  std::printf("%-28s %9lld rows %7.2f s\n", "bulk insert", count, Seconds(start));

  for (const char* index : {"idxPeriod_VNo", "idxSum", ""}) {
    qv::db::Table t(*db, "BENCH_T", def);
    t.SetIndex(index);
    t.Open();
    Walk(t, *index ? index : "physical order");
    if (std::string(index) == "idxPeriod_VNo") {
      t.SetRange({std::int64_t{7}}, {std::int64_t{7}});
      Walk(t, "range of period 7");
    }
  }
  db->DropTable("BENCH_T");
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}
