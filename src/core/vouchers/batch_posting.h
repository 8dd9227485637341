#pragma once
// Saving many new vouchers in a row — a posting file, the demo accounting's
// year — through one voucher model, as typed in the editor, with the
// registers read once into a cache and the vouchers written in batches of
// about kBatchLines lines, each batch one database transaction (see
// PostingBatch). Every voucher gets the checks, numbering and texts a voucher
// saved in the editor gets.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "vouchers/posting.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

class RegisterCache;
class VoucherModel;

// Lines saved per database transaction: a commit per voucher would cost
// more than the voucher. Other workstations wait for the voucher numbers
// while a batch is written, a few tenths of a second at most.
inline constexpr std::size_t kBatchLines = 2000;

// A voucher the run saved: the caller's key for it and its number.
struct BatchedVoucher {
  std::string key;
  std::int64_t voucher_no = 0;
};

class BatchPoster {
 public:
  // Called after each batch is committed with its vouchers in the order
  // they were saved; a voucher is stored exactly when it has been reported
  // here.
  using CommittedFn = std::function<void(const std::vector<BatchedVoucher>&)>;
  // Enters one voucher into the model and saves it (PostFileVoucher, or the
  // demo's entry), returning what the save returned.
  using EnterFn = std::function<Result<PostResult>(VoucherModel&)>;

  // `acc` (open, a user logged in) is not owned and outlives the poster.
  BatchPoster(accounting::Accounting& acc, CommittedFn committed = {}, std::size_t batch_lines = kBatchLines);
  // Rolls back a batch that was not committed by Finish().
  ~BatchPoster();
  BatchPoster(const BatchPoster&) = delete;
  BatchPoster& operator=(const BatchPoster&) = delete;

  // Saves one new voucher under `key`. Begins a batch when none is running
  // (the settings and month locks are read again as the batch takes its
  // locks) and commits it once it holds batch_lines lines or more. A
  // refused voucher returns the refusal and leaves the batch's others as
  // they are. An engine failure propagates; the batches committed before it
  // stay stored and the accounting is marked as needing recalculation.
  Result<PostResult> Post(const std::string& key, const EnterFn& enter);
  // Commits the running batch and marks the accounting as needing
  // recalculation when anything was saved. Engine failures propagate.
  void Finish();

  // Sum of the debit totals of the vouchers saved so far.
  double run_voucher_total() const { return session_.run_voucher_total; }

 private:
  void Commit();

  accounting::Accounting& acc_;
  CommittedFn committed_;
  std::size_t batch_lines_;
  // Refusals come back as results; nobody is at a screen to see boxes.
  RecordedMessages boxes_;
  PostingSession session_;
  std::unique_ptr<RegisterCache> registers_;
  std::unique_ptr<VoucherModel> model_;
  std::unique_ptr<PostingBatch> batch_;
  std::vector<BatchedVoucher> pending_;
};

}  // namespace qv::vouchers
