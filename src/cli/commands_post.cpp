// `post FILE`: vouchers from a ";"-separated file, each entered, checked and
// saved exactly as the voucher editor would; a refused voucher is reported
// with its key and message and the others are posted.
#include <iostream>

#include <fmt/format.h>

#include "base/messages.h"
#include "command_registry.h"
#include "session.h"
#include "vouchers/line_import.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_model.h"

namespace qv::cli {
namespace {

int Post(Session& session, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "quorvant-cli: usage: post FILE\n";
    return 2;
  }
  auto vouchers = vouchers::ReadPostFile(args[1]);
  if (!vouchers) {
    std::cerr << "quorvant-cli: " << args[1] << ": " << vouchers.error() << "\n";
    return 2;
  }
  auto opened = session.Open();
  if (!opened) {
    std::cerr << "quorvant-cli: " << opened.error() << "\n";
    return 2;
  }
  auto& acc = **opened;

  // The refusal travels back as the result; nobody is at a screen to see boxes.
  RecordedMessages boxes;
  vouchers::PostingSession posting;
  vouchers::VoucherModel model(acc, posting, boxes);
  const bool accept_budget_warnings = session.options().answer == 'y';
  int refused = 0;
  for (const auto& voucher : *vouchers) {
    Result<vouchers::PostResult> posted = Error{""};
    try {
      posted = vouchers::PostFileVoucher(model, voucher, accept_budget_warnings);
    } catch (const EngineError&) {
      // What was committed before stays committed; the accounting must know.
      vouchers::MarkIfWritten(acc, posting);
      throw;
    }
    if (posted) {
      std::cout << fmt::format("{}: voucher {}\n", voucher.key, posted->voucher_no);
    } else {
      ++refused;
      std::string message = posted.error();
      for (auto& c : message)
        if (c == '\n') c = ' ';
      std::cerr << fmt::format("voucher {} (line {}) refused: {}\n", voucher.key, voucher.first_line, message);
    }
  }
  vouchers::MarkIfWritten(acc, posting);
  std::cout << fmt::format("{} of {} vouchers posted; total debit this session {:.2f}\n", vouchers->size() - refused,
                           vouchers->size(), posting.run_voucher_total);
  return refused ? 1 : 0;
}

const CommandRegistrar kPost("post", {Post, "post FILE",
                                      "post vouchers from a ;-separated file (voucher;date;period;currency;text;"
                                      "account;dept;dim1;dim2;dim3;debit;credit); --yes accepts budget warnings"});

}  // namespace
}  // namespace qv::cli
