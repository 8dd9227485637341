// `post FILE [--force | --resume]`: vouchers from a ";"-separated file, each
// entered, checked and saved exactly as the voucher editor would; a refused
// voucher is reported with its key and message and the others are posted.
// Each posted voucher is remembered with the file's fingerprint, so running
// the same file again never posts a voucher twice by accident.
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "cli_io.h"
#include "command_registry.h"
#include "session.h"
#include "vouchers/file_posting.h"
#include "vouchers/line_import.h"

namespace qv::cli {
namespace {

constexpr const char* kPostUsage = "usage: post FILE [--force | --resume]";

std::string OneLine(std::string message) {
  for (auto& c : message)
    if (c == '\n') c = ' ';
  return message;
}

#ifdef QV_TEST_HOOKS
// Test builds only: with QV_TEST_POST_PAUSE_AFTER_BATCH=n, the run stops
// after its n-th batch is committed and printed, prints "paused after batch
// n" and waits for a line or the end of its input before going on, so that a
// test can cut it short at a known point.
void PauseAfterBatchForTests(std::size_t batches) {
  const char* wanted = std::getenv("QV_TEST_POST_PAUSE_AFTER_BATCH");
  if (!wanted || std::to_string(batches) != wanted) return;
  std::cout << "paused after batch " << batches << std::endl;
  std::string line;
  std::getline(std::cin, line);
}
#endif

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
  // Printed as soon as a batch is committed: the output of a run that is cut
  // short still names every voucher it stored.
  size_t batches = 0;
  vouchers::FilePostingEvents events;
  events.skipped = [](size_t skipped) {
    std::cout << fmt::format("{} voucher(s) already posted from this file, skipped\n", skipped) << std::flush;
  };
  events.committed = [&batches](const std::vector<vouchers::BatchedVoucher>& saved) {
    std::string lines;
    for (const auto& v : saved) lines += fmt::format("{}: voucher {}\n", v.key, v.voucher_no);
    std::cout << lines << std::flush;
    ++batches;
#ifdef QV_TEST_HOOKS
    PauseAfterBatchForTests(batches);
#else
    (void)batches;
#endif
  };
  events.refused = [](const vouchers::RefusedFileVoucher& refusal) {
    const std::string why = refusal.posted_as
                                ? fmt::format(
                                      "already posted from this file as voucher {} (--force posts it again, "
                                      "--resume continues after the last one posted)",
                                      *refusal.posted_as)
                                : OneLine(refusal.message);
    std::cerr << fmt::format("voucher {} (line {}) refused: {}\n", refusal.key, refusal.line, why) << std::flush;
  };
  vouchers::FilePostingOptions options;
  options.repeat = force    ? vouchers::RepeatRule::Force
                   : resume ? vouchers::RepeatRule::Resume
                            : vouchers::RepeatRule::Refuse;
  options.accept_budget_warnings = session.options().answer == 'y';
  const auto posted = vouchers::PostFile(**opened, file, *vouchers, options, events);
  if (!posted) {
    return Fail(posted.error(), exit_code::kUsage);
  }
  std::cout << fmt::format("{} of {} vouchers posted; total debit this session {:.2f}\n",
                           posted->tried - posted->refused, posted->tried, posted->voucher_total);
  return posted->refused ? exit_code::kRefused : exit_code::kDone;
}

const CommandRegistrar kPost("post", {Post, "post FILE [--force | --resume]",
                                      "post vouchers from a ;-separated file (voucher;date;period;currency;text;"
                                      "account;dept;dim1;dim2;dim3;debit;credit); --yes accepts budget warnings; a "
                                      "voucher already posted from the same file is refused unless --force; --resume "
                                      "continues after the last one posted"});

}  // namespace
}  // namespace qv::cli
