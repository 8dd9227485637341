#pragma once
// Posting a voucher: loading a working copy of a voucher and its lines,
// numbering a new voucher, writing the header and every line in one database
// transaction, remembering the entry values for the next voucher, and telling
// the rest of the program that balances are out of date. Saving never touches
// a balance: the recalculation rebuilds them from the transactions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/record.h"
#include "db/table.h"
#include "users/table_mode.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

class PostingBatch;
class RegisterCache;

// What one program run remembers between vouchers; owned by the caller (the
// desktop program or one CLI run) and shared by every voucher it saves.
struct PostingSession {
  // While set and begun, new vouchers are saved into the batch's running
  // transaction instead of one transaction each. Not owned.
  PostingBatch* batch = nullptr;
  // Date and period of the last voucher saved in this run; given to the
  // header of every new working copy.
  std::uint16_t last_voucher_date = 0;
  int last_voucher_period = 0;
  // Sum of the debit totals of the new vouchers saved in this run.
  double run_voucher_total = 0.0;
  // Set when a save wrote something; the caller clears it when an editor opens.
  bool data_written = false;
  // Time of the last save that wrote data.
  std::optional<db::DateTime> last_change;
};

// The working copy of a voucher: all data fields of the header and of each
// line, in line order. `header` and `lines` use the definitions of
// `tblVoucher` and `tblTrans`.
struct WorkingCopy {
  bool is_new = true;
  db::Record header;
  std::vector<db::Record> lines;
};

// A new voucher: an empty header with the session's last date and period, no
// lines. An existing voucher (`voucher_no` > 0): its stored header and lines;
// the error "Voucher #n does not exist." when it is not stored.
Result<WorkingCopy> OpenWorkingCopy(accounting::Accounting& acc, const PostingSession& session,
                                    std::int64_t voucher_no);

// One line as the editor hands it over for saving.
struct DraftLine {
  std::int64_t acc_no = 0;                          // negative for a debtor/creditor
  std::array<std::optional<std::int64_t>, 4> dims;  // department, Dim1..Dim3; null when empty
  std::int64_t text_no = 0;                         // 0 without a text
  double sum = 0.0;                                 // never negative; the debit bit gives the side
  int options = 0;                                  // debit 128, imported 64, balance sheet 32, cost shared 16
  bool account_text_empty = false;
  bool text_empty = true;
};

// A voucher as the editor hands it over for saving.
struct VoucherDraft {
  std::int64_t no = 0;  // 0 for a new voucher
  int period = 0;
  std::uint16_t date = 0;
  int currency_code = 0;  // low byte of CurrCode
  std::vector<DraftLine> lines;
  double debit_total = 0.0;  // rounded, for the run voucher total
  // When not empty, the saved voucher's number is stored under this key of
  // the database's key/value store in the voucher's own transaction, so that
  // a file's vouchers are known as posted exactly when they are.
  std::string origin_key;
};

struct PostResult {
  std::int64_t voucher_no = 0;
  bool is_new = false;
  // True for a new voucher, and for an existing one whose stored header or
  // lines differed from the draft.
  bool written = false;
};

// Saves a draft. Needs a logged-in user with rights level 2 or more and a
// voucher table mode that allows changes (else "User restricted from saving
// changes"). Inside one database transaction: takes the accounting's voucher
// lock, numbers a new voucher one above the highest stored number (1 for the
// first), writes the header with its audit stamps, replaces every stored line
// by the draft's lines numbered 1..n, and stores the remembered entry values
// in `tblSave` (the last line not on an autobalance account); a save that
// writes data also raises NeedRecalc there, so balances read as stale from
// the moment the voucher exists, even when the program dies before the
// editor closes. Every line must pass the stored-line rules first (an error
// "Line n: field ...: ..." otherwise, nothing written). Commits only
// when every write succeeded; an engine failure rolls everything back, leaves
// the session unchanged and propagates. On success updates the session.
// Does not validate the voucher: the editor does that first. Within a begun
// batch of the session (new vouchers only) the voucher joins the batch's
// transaction; a refusal then leaves the batch's other vouchers as they are.
Result<PostResult> PostVoucher(accounting::Accounting& acc, PostingSession& session, const VoucherDraft& draft,
                               accounting::TableMode mode);

// Many new vouchers saved in one database transaction, for a run that saves
// them in a row (a posting file): the locks, the highest voucher number, the
// month lock and the autobalance accounts are taken once per batch, and the
// saved state (remembered entry values, NeedRecalc) is written once, when the
// batch commits. Everything the batch saved becomes visible at once, or
// nothing of it does. The caller reports its vouchers as saved only after
// Commit() returned.
class PostingBatch {
 public:
  // `acc` is not owned and outlives the batch.
  explicit PostingBatch(accounting::Accounting& acc);
  // Rolls back a batch that was begun and not committed.
  ~PostingBatch();
  PostingBatch(const PostingBatch&) = delete;
  PostingBatch& operator=(const PostingBatch&) = delete;

  // Starts the transaction and takes the accounting's text and voucher
  // locks, in that order (every saver that takes both takes them so), so
  // that no other workstation numbers a text or a voucher until the batch
  // ends. Engine failures propagate.
  void Begin();
  // Texts new to the accounting are numbered by `cache` within the batch,
  // under the lock the batch holds. Not owned; must outlive the batch.
  void UseRegisterCache(RegisterCache* cache) { cache_ = cache; }
  bool active() const { return active_; }
  // Lines of the vouchers saved since Begin().
  std::size_t lines() const { return lines_; }
  // Writes the saved state and commits. Engine failures propagate, and
  // nothing of the batch is stored then.
  void Commit();

 private:
  friend Result<PostResult> PostVoucher(accounting::Accounting&, PostingSession&, const VoucherDraft&,
                                        accounting::TableMode);
  // PostVoucher for a new voucher within the batch.
  Result<PostResult> Save(const VoucherDraft& draft);
  struct State;
  accounting::Accounting& acc_;
  std::unique_ptr<State> state_;
  RegisterCache* cache_ = nullptr;
  bool active_ = false;
  std::size_t lines_ = 0;
};

// True when the stored voucher differs from the draft (header, any line, or
// the number of lines); always true for a new voucher.
bool DiffersFromStored(accounting::Accounting& acc, const VoucherDraft& draft);

// After an editor has closed: when the session wrote data, marks the
// accounting as needing recalculation with the last-change time and clears
// the session's flag. Returns whether it marked.
bool MarkIfWritten(accounting::Accounting& acc, PostingSession& session);

// The texts of the "Voucher registration" dialog for a saved voucher.
struct Registration {
  std::string number;          // the voucher number, trimmed
  std::string caption;         // "Saved as voucher number:"
  std::string doublecheck;     // "Doublecheck: " + number
  std::string closing;         // auto-closing line or "Press <enter> or click on OK to close."
  int auto_close_seconds = 0;  // 0: waits for OK
};
Registration RegistrationFor(std::int64_t voucher_no, int voucher_delay);

// The highest voucher number + 1: the number the next new voucher would get.
std::int64_t NextVoucherNumber(accounting::Accounting& acc);

}  // namespace qv::vouchers
