#pragma once
// The ";"-separated files vouchers are read from: the editor's line import
// file (one voucher's lines) and the posting file of `quorvant-cli post`
// (many vouchers, each entered and checked exactly as in the editor).
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_model.h"

namespace qv::vouchers {

// Files larger than this are refused before reading.
inline constexpr std::uintmax_t kMaxVoucherFileBytes = 64u << 20;

// The editor's line import file: a heading line, then per line the fields
// text;account;department;Dim1;Dim2;Dim3;debit;credit (missing trailing
// fields are empty). An empty file gives the error "File " + name + " is in
// use - by Excel? or it is empty.\n\nNo import action will be performed!";
// a file that cannot be read or is too large gives a text naming it.
Result<std::vector<VoucherModel::ImportRow>> ReadLineImportFile(const std::string& path);

// One voucher of a posting file: consecutive lines with the same key.
struct FileVoucher {
  std::string key;
  int first_line = 0;  // line number in the file (the heading is line 1)
  std::string date;    // DDMM
  std::string period;
  std::string currency;  // "" normal handling; a currency code or list index: only that currency
  std::vector<VoucherModel::ImportRow> rows;
  // Set when the voucher's lines disagree on date, period or currency.
  std::string problem;
};

// The heading a posting file must begin with.
const std::string& PostFileHeading();

// Reads a posting file: the heading line (the columns of PostFileHeading(),
// compared without regard to case and blanks), then lines of 12 fields.
// Blank lines are skipped. A wrong heading, a line with another number of
// fields or an empty key refuses the whole file with "Line n: ...".
Result<std::vector<FileVoucher>> ReadPostFile(const std::string& path);

// Enters one voucher of a posting file into `model` as a new voucher and
// saves it: date, period (a locked or invalid period is refused, not
// replaced), currency, then each row as typed and kept. With
// `accept_budget_warnings` a line refused only by the budget warning under
// budget mode 1 is kept on the second attempt, as in the editor. The error
// is the message that refused the voucher.
Result<PostResult> PostFileVoucher(VoucherModel& model, const FileVoucher& voucher, bool accept_budget_warnings);

}  // namespace qv::vouchers
