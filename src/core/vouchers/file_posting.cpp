/*
 * Posts a posting file's vouchers in file order and keeps repeats out. PostFile reads the file's
 * register of earlier postings and picks where to start. Each voucher not refused as a repeat goes
 * to a BatchPoster that runs PostFileVoucher on its model. Every success is noted in the register,
 * so a key met again later in the same run counts as posted; Finish runs before the total is read.
 */
#include "vouchers/file_posting.h"

#include "accounting/accounting.h"
#include "vouchers/voucher_model.h"

namespace qv::vouchers {
namespace {

// The first voucher a resumed run posts: the one after the last voucher of
// the file that is already posted.
std::size_t ResumeFrom(const std::vector<FileVoucher>& file_vouchers, const PostedFileVouchers& posted_before) {
  // Counting down with i-- > 0 visits the last index first and stops cleanly on an empty list;
  // with posted keys at indexes 1 and 3 of five vouchers, the run starts at 4.
  for (std::size_t i = file_vouchers.size(); i-- > 0;)
    if (posted_before.PostedAs(file_vouchers[i].key)) return i + 1;
  return 0;
}

}  // namespace

Result<FilePostingSummary> PostFile(accounting::Accounting& acc, const std::string& path,
                                    const std::vector<FileVoucher>& file_vouchers, const FilePostingOptions& options,
                                    const FilePostingEvents& events) {
  auto posted_before = PostedFileVouchers::ForFile(acc.database(), acc.prefix(), path);
  if (!posted_before) return Error{posted_before.error()};

  const std::size_t first = options.repeat == RepeatRule::Resume ? ResumeFrom(file_vouchers, *posted_before) : 0;
  if (first > 0 && events.skipped) events.skipped(first);

  FilePostingSummary summary;
  summary.tried = file_vouchers.size() - first;
  auto refuse = [&](RefusedFileVoucher refusal) {
    ++summary.refused;
    if (events.refused) events.refused(refusal);
  };
  BatchPoster poster(acc, events.committed);
  for (std::size_t i = first; i < file_vouchers.size(); ++i) {
    const auto& voucher = file_vouchers[i];
    // Resume refuses here too, so a key repeated after the start point is not posted twice.
    if (const auto earlier = posted_before->PostedAs(voucher.key); earlier && options.repeat != RepeatRule::Force) {
      refuse({voucher.key, voucher.first_line, {}, earlier});
      continue;
    }
    int failed_line = voucher.first_line;
    const auto posted = poster.Post(voucher.key, [&](VoucherModel& model) {
      return PostFileVoucher(model, voucher, options.accept_budget_warnings, posted_before->KeyOf(voucher.key),
                             &failed_line);
    });
    if (posted) posted_before->Remember(voucher.key, posted->voucher_no);
    else refuse({voucher.key, failed_line, posted.error(), std::nullopt});
  }
  poster.Finish();
  summary.voucher_total = poster.run_voucher_total();
  return summary;
}

}  // namespace qv::vouchers
