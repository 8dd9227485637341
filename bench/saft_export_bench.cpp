// The open exports of a generated year (generate_year.h): the SAF-T file and
// the hledger journal, after one full recalculation, with the time, the peak
// memory and the file's size. Usage: bench_saft_export_bench [lines]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "accounting/recalc_mark.h"
#include "bench_support.h"
#include "exports/journal_file.h"
#include "exports/organisation_details.h"
#include "exports/saft_file.h"
#include "generate_year.h"
#include "recalc/recalculation.h"

namespace {

// Whole megabytes, truncated by the shift, so a 1.9 MB file reports 1; -1 when stat fails, for
// example when the file was never written.
long FileMegabytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size >> 20) : -1;
}

// Every generated account under one grouping line, as a mapping would put it.
void MapAccounts(qv::accounting::Accounting& acc) {
  auto& accounts = acc.table("tblAccount");
  // All edits are committed together at the end instead of one by one.
  qv::db::Transaction tx(acc.database());
  accounts.SetIndex("idxNo");
  // Walks the accounts in idxNo order, and also stops when the table reports itself empty.
  for (accounts.First(); !accounts.Eof() && !accounts.IsEmpty(); accounts.Next()) {
    accounts.Edit();
    // Balance accounts get one grouping category and code, every other account gets the other
    // pair.
    accounts.Set("GroupingCategory", std::string(accounts.AsBool("Balance") ? "balanseverdiForOmloepsmiddel"
                                                                            : "annenDriftskostnad"));
    accounts.Set("GroupingCode", std::string(accounts.AsBool("Balance") ? "1920" : "7700"));
    accounts.Post();
  }
  tx.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  using qv::bench::Clock;
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
  qv::bench::BenchDatabase bench_db("qv_bench_saft");
  std::printf("%s, %lld lines\n", bench_db.db->Location().c_str(), lines);
  qv::RecordedMessages messages;
  qv::bench::TracingProgress progress;
  qv::accounting::Accounting acc(*bench_db.db, messages, progress);
  if (!qv::bench::OpenBenchAccounting(acc)) return 2;
  acc.state.updated_currency = 1;
  qv::bench::GenerateYear(acc, {.lines = lines});
  // Gives the server planner statistics after the bulk load, as the server's autovacuum would.
  if (bench_db.db->IsNetwork()) bench_db.db->backend().Exec("ANALYZE");
  MapAccounts(acc);
  qv::exports::OrganisationDetails details;
  details.registration_number = "999999999";
  details.contact_first_name = "Kari";
  details.contact_last_name = "Nordmann";
  (void)qv::exports::StoreOrganisationDetails(*bench_db.db, acc.profile().code, details);
  qv::CollectedErrors errors;
  // Marks the accounting as needing recalculation, so the following call does the full
  // recalculation named in the heading; its outcome and errors are not checked.
  acc.recalc_mark().MarkNeedRecalc();
  (void)qv::recalc::RecalculateBalances(acc, errors);

  // The benchmark database's own folder when it has one, else the system temporary folder.
  const std::string folder =
      bench_db.folder.empty() ? std::filesystem::temp_directory_path().string() : bench_db.folder.string();
  // Either export failing sets status 1, but the other export still runs.
  int status = 0;
  {
    const std::string file = folder + "/saft.xml";
    qv::bench::ResetPeak();
    const auto start = Clock::now();
    const double cpu = qv::bench::CpuSeconds();
    // Exports periods 1 through 13.
    const auto written = qv::exports::WriteSaft(acc, {{1, 13}, file, "bench"});
    const double seconds = qv::bench::Seconds(start);
    if (!written) {
      std::printf("SAF-T export failed: %s\n", written.error().c_str());
      status = 1;
    } else {
      std::printf("SAF-T export: %lld transactions, %lld lines, %.3f s (cpu %.3f s), peak %ld MB, file %ld MB\n",
                  static_cast<long long>(written->entries), static_cast<long long>(written->lines), seconds,
                  qv::bench::CpuSeconds() - cpu, qv::bench::PeakMegabytes(), FileMegabytes(file));
    }
    // The file is removed whether or not the export succeeded.
    std::remove(file.c_str());
  }
  {
    const std::string file = folder + "/year.journal";
    qv::bench::ResetPeak();
    const auto start = Clock::now();
    const auto written = qv::exports::WriteJournal(acc, {{1, 13}, qv::exports::JournalFormat::kHledger, file});
    const double seconds = qv::bench::Seconds(start);
    if (!written) {
      std::printf("journal export failed: %s\n", written.error().c_str());
      status = 1;
    } else {
      std::printf("hledger journal: %lld postings, %.3f s, peak %ld MB, file %ld MB\n",
                  static_cast<long long>(written->postings), seconds, qv::bench::PeakMegabytes(), FileMegabytes(file));
    }
    std::remove(file.c_str());
  }
  return status;
}
