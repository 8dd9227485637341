#include "vouchers/batch_posting.h"

#include "accounting/accounting.h"
#include "vouchers/register_cache.h"
#include "vouchers/voucher_model.h"

namespace qv::vouchers {

BatchPoster::BatchPoster(accounting::Accounting& acc, CommittedFn committed, std::size_t batch_lines)
    : acc_(acc),
      committed_(std::move(committed)),
      batch_lines_(batch_lines),
      registers_(std::make_unique<RegisterCache>(acc)),
      model_(std::make_unique<VoucherModel>(acc, session_, boxes_)),
      batch_(std::make_unique<PostingBatch>(acc)) {
  model_->UseRegisterCache(registers_.get());
  batch_->UseRegisterCache(registers_.get());
  session_.batch = batch_.get();
}

BatchPoster::~BatchPoster() {
  // The batch rolls back before the model and the cache it uses go.
  batch_.reset();
}

Result<PostResult> BatchPoster::Post(const std::string& key, const EnterFn& enter) {
  try {
    if (!batch_->active()) {
      batch_->Begin();
      model_->ReloadSettings();
    }
    auto posted = enter(*model_);
    if (posted) pending_.push_back({key, posted->voucher_no});
    if (batch_->lines() >= batch_lines_) Commit();
    return posted;
  } catch (const EngineError&) {
    // The batches committed so far marked the accounting themselves; this
    // is only the in-memory session catching up, and may fail the same way.
    try {
      MarkIfWritten(acc_, session_);
    } catch (const EngineError&) {
    }
    throw;
  }
}

void BatchPoster::Commit() {
  batch_->Commit();
  auto saved = std::move(pending_);
  pending_.clear();
  if (committed_) committed_(saved);
}

void BatchPoster::Finish() {
  if (batch_->active()) Commit();
  MarkIfWritten(acc_, session_);
}

}  // namespace qv::vouchers
