#pragma once
// Posting a whole posting file (`quorvant-cli post`): its vouchers in file
// order through the batched poster, each remembered with the file's
// fingerprint so that running the same file again never posts a voucher
// twice by accident, unless asked to.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "vouchers/batch_posting.h"
#include "vouchers/line_import.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

// What becomes of a voucher already posted from the same file.
enum class RepeatRule {
  Refuse,  // refused, naming the number it was posted as
  Force,   // posted again
  Resume,  // the run starts after the last voucher of the file already posted; later repeats are refused
};

struct FilePostingOptions {
  RepeatRule repeat = RepeatRule::Refuse;
  // Keeps a line the budget warning refused, as the editor's Yes does.
  bool accept_budget_warnings = false;
};

// A voucher the run did not post.
struct RefusedFileVoucher {
  std::string key;
  int line = 0;         // the file line refused (the voucher's first line when the voucher as a whole was)
  std::string message;  // why; empty when it was already posted
  std::optional<std::int64_t> posted_as;  // the number it was posted as from this file before
};

// What a run tells as it goes; each may be left empty.
struct FilePostingEvents {
  // Before anything is posted: how many leading vouchers Resume skips.
  std::function<void(std::size_t skipped)> skipped;
  // After each batch is committed (see BatchPoster::CommittedFn).
  BatchPoster::CommittedFn committed;
  std::function<void(const RefusedFileVoucher&)> refused;
};

struct FilePostingSummary {
  std::size_t tried = 0;  // vouchers after those skipped
  std::size_t refused = 0;
  double voucher_total = 0;  // sum of the debit totals of the vouchers posted
};

// Posts `file_vouchers`, read from the file at `path`, into `acc` (open, a
// user logged in). The error names the file when it cannot be read for its
// fingerprint; engine failures propagate, with the batches committed before
// them stored and reported.
Result<FilePostingSummary> PostFile(accounting::Accounting& acc, const std::string& path,
                                    const std::vector<FileVoucher>& file_vouchers, const FilePostingOptions& options,
                                    const FilePostingEvents& events = {});

}  // namespace qv::vouchers
