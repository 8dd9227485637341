#pragma once
// The ";"-separated files vouchers are read from: the editor's line import
// file (one voucher's lines) and the posting file of `quorvant-cli post`
// (many vouchers, each entered and checked exactly as in the editor).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/database.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_model.h"

namespace qv::vouchers {

// Files larger than this are refused before reading.
inline constexpr std::uintmax_t kMaxVoucherFileBytes = 64u << 20;

// The editor's line import file: a heading line, then per line the fields
// text;account;department;Dim1;Dim2;Dim3;debit;credit (missing trailing
// fields are empty). An empty file gives the error "File " + name + " is in
// use - by Excel? or it is empty.\n\nNo import action will be performed!";
// a file that cannot be read or is too large gives a text naming it, and a
// field that is not valid UTF-8, holds a control character or a text longer
// than a line text may be gives "Line n: field ...: ...".
Result<std::vector<VoucherModel::ImportRow>> ReadLineImportFile(const std::string& path);

// One voucher of a posting file: consecutive lines with the same key.
struct FileVoucher {
  std::string key;
  int first_line = 0;  // line number in the file (the heading is line 1)
  std::string date;    // DDMM
  std::string period;
  std::string currency;  // "" normal handling; a currency code or list index: only that currency
  std::vector<VoucherModel::ImportRow> rows;
  std::vector<int> row_lines;  // line number in the file of each row
  // Set when the voucher's lines disagree on date, period or currency.
  std::string problem;
};

// The heading a posting file must begin with.
const std::string& PostFileHeading();

// Reads a posting file: the heading line (the columns of PostFileHeading(),
// compared without regard to case and blanks), then lines of 12 fields.
// Blank lines are skipped. A wrong heading, a line with another number of
// fields, an empty key, a field that is not valid UTF-8 or holds a control
// character, or a text longer than a line text may be refuses the whole file
// with "Line n: field ...: ...".
Result<std::vector<FileVoucher>> ReadPostFile(const std::string& path);

// Enters one voucher of a posting file into `model` as a new voucher and
// saves it: date, period (a locked or invalid period is refused, not
// replaced), currency, then each row as typed and kept. With
// `accept_budget_warnings` a line refused only by the budget warning under
// budget mode 1 is kept on the second attempt, as in the editor. The error
// is the message that refused the voucher; `failed_line`, when given, gets
// the file line that was refused (the voucher's first line when the voucher
// as a whole was). `origin_key`: see VoucherDraft::origin_key.
Result<PostResult> PostFileVoucher(VoucherModel& model, const FileVoucher& voucher, bool accept_budget_warnings,
                                   const std::string& origin_key = {}, int* failed_line = nullptr);

// The register of posted file vouchers: each voucher posted from a posting
// file is remembered under its key and a fingerprint of the file's bytes, in
// the database's key/value store and in the voucher's own transaction.
class PostedFileVouchers {
 public:
  // Reads the file to fingerprint it; an error naming the file when it
  // cannot be read.
  static Result<PostedFileVouchers> ForFile(db::Database& db, const std::string& prefix, const std::string& path);
  // The store key a voucher of this file is remembered under.
  std::string KeyOf(const std::string& voucher_key) const;
  // The number the voucher was posted as from this very file; nullopt when
  // it was not. Answers from what was stored when the register was read,
  // and what Remember() added since.
  std::optional<std::int64_t> PostedAs(const std::string& voucher_key) const;
  // Notes a voucher posted from the file in this run (the store itself is
  // written with the voucher).
  void Remember(const std::string& voucher_key, std::int64_t number);
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  PostedFileVouchers(std::string prefix, std::string fingerprint)
      : prefix_(std::move(prefix)), fingerprint_(std::move(fingerprint)) {}
  std::string prefix_;
  std::string fingerprint_;
  std::map<std::string, std::int64_t> posted_;  // voucher key -> number
};

}  // namespace qv::vouchers
