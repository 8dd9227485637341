// `post FILE [--force | --resume]`: vouchers from a ";"-separated file, each
// entered, checked and saved exactly as the voucher editor would; a refused
// voucher is reported with its key and message and the others are posted.
// Each posted voucher is remembered with the file's fingerprint, so running
// the same file again never posts a voucher twice by accident.
#include <iostream>

#include <fmt/format.h>

#include "base/messages.h"
#include "cli_io.h"
#include "command_registry.h"
#include "session.h"
#include "vouchers/line_import.h"
#include "vouchers/posting.h"
#include "vouchers/register_cache.h"
#include "vouchers/voucher_model.h"

namespace qv::cli {
namespace {

constexpr const char* kPostUsage = "usage: post FILE [--force | --resume]";
// Vouchers are saved in batches of about this many lines, each in one
// database transaction: a commit per voucher would cost more than the
// voucher. Other workstations wait for the voucher numbers while a batch is
// written, a few tenths of a second at most.
constexpr size_t kBatchLines = 2000;

std::string OneLine(std::string message) {
  for (auto& c : message)
    if (c == '\n') c = ' ';
  return message;
}

int Post(Session& session, const std::vector<std::string>& args) {
  std::string file;
  bool force = false;
  bool resume = false;
  bool bad = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--force") force = true;
    else if (args[i] == "--resume") resume = true;
    else if (!file.empty() || args[i].rfind("--", 0) == 0) bad = true;
    else file = args[i];
  }
  if (bad || file.empty() || (force && resume)) {
    return Fail(kPostUsage, exit_code::kUsage);
  }
  auto vouchers = vouchers::ReadPostFile(file);
  if (!vouchers) {
    return Fail(file + ": " + vouchers.error(), exit_code::kUsage);
  }
  auto opened = session.Open();
  if (!opened) {
    return Fail(opened.error(), exit_code::kUsage);
  }
  auto& acc = **opened;
  auto posted_before = vouchers::PostedFileVouchers::ForFile(acc.database(), acc.prefix(), file);
  if (!posted_before) {
    return Fail(posted_before.error(), exit_code::kUsage);
  }

  // --resume starts after the last voucher of the file that is already posted.
  size_t first = 0;
  if (resume)
    for (size_t i = vouchers->size(); i-- > 0;)
      if (posted_before->PostedAs((*vouchers)[i].key)) {
        first = i + 1;
        break;
      }

  // The refusal travels back as the result; nobody is at a screen to see boxes.
  RecordedMessages boxes;
  vouchers::PostingSession posting;
  vouchers::VoucherModel model(acc, posting, boxes);
  vouchers::RegisterCache registers(acc);
  model.UseRegisterCache(&registers);
  vouchers::PostingBatch batch(acc);
  batch.UseRegisterCache(&registers);
  posting.batch = &batch;
  // The lines of the vouchers saved in the running batch, printed once it is committed.
  std::string saved;
  const auto commit = [&] {
    batch.Commit();
    // Printed as soon as the batch is committed: the output of a run that is
    // cut short still names every voucher it stored.
    std::cout << saved << std::flush;
    saved.clear();
  };
  const bool accept_budget_warnings = session.options().answer == 'y';
  size_t refused = 0;
  if (first > 0)
    std::cout << fmt::format("{} voucher(s) already posted from this file, skipped\n", first) << std::flush;
  for (size_t i = first; i < vouchers->size(); ++i) {
    const auto& voucher = (*vouchers)[i];
    if (const auto earlier = posted_before->PostedAs(voucher.key); earlier && !force) {
      ++refused;
      std::cerr << fmt::format(
                       "voucher {} (line {}) refused: already posted from this file as voucher {} (--force posts it "
                       "again, --resume continues after the last one posted)\n",
                       voucher.key, voucher.first_line, *earlier)
                << std::flush;
      continue;
    }
    try {
      if (!batch.active()) {
        batch.Begin();
        // Settings and month locks as they stand when the batch takes its locks.
        model.ReloadSettings();
      }
      int failed_line = voucher.first_line;
      const auto posted = vouchers::PostFileVoucher(model, voucher, accept_budget_warnings,
                                                    posted_before->KeyOf(voucher.key), &failed_line);
      if (posted) {
        saved += fmt::format("{}: voucher {}\n", voucher.key, posted->voucher_no);
        posted_before->Remember(voucher.key, posted->voucher_no);
      } else {
        ++refused;
        std::cerr << fmt::format("voucher {} (line {}) refused: {}\n", voucher.key, failed_line,
                                 OneLine(posted.error()))
                  << std::flush;
      }
      if (batch.lines() >= kBatchLines) commit();
    } catch (const EngineError&) {
      // The batches committed so far marked the accounting themselves; this
      // is only the in-memory session catching up, and may fail the same way.
      try {
        vouchers::MarkIfWritten(acc, posting);
      } catch (const EngineError&) {
      }
      throw;
    }
  }
  commit();
  vouchers::MarkIfWritten(acc, posting);
  const size_t tried = vouchers->size() - first;
  std::cout << fmt::format("{} of {} vouchers posted; total debit this session {:.2f}\n", tried - refused, tried,
                           posting.run_voucher_total);
  return refused ? exit_code::kRefused : exit_code::kDone;
}

const CommandRegistrar kPost("post", {Post, "post FILE [--force | --resume]",
                                      "post vouchers from a ;-separated file (voucher;date;period;currency;text;"
                                      "account;dept;dim1;dim2;dim3;debit;credit); --yes accepts budget warnings; a "
                                      "voucher already posted from the same file is refused unless --force; --resume "
                                      "continues after the last one posted"});

}  // namespace
}  // namespace qv::cli
