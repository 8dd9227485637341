/*
 * Reads the two ';'-separated voucher files, enters a posting file's vouchers through a
 * VoucherModel and tracks which were posted. Both readers share ReadLines (size limit, line-end
 * and mark stripping) and CheckFileFields, and they skip blank lines; ReadPostFile groups adjacent
 * lines with one key into a FileVoucher. PostFileVoucher drives the model the way the editor is
 * driven: prepare, date, period, currency, then add, enter and keep each row, then save.
 * PostedFileVouchers fingerprints the file's bytes and loads the keys already posted under that
 * fingerprint.
 */
#include "vouchers/line_import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "accounting/accounting.h"
#include "accounting/line_rules.h"
#include "base/text.h"
#include "fmt/format.h"
#include "vouchers/currency.h"
#include "vouchers/voucher_dates.h"

namespace qv::vouchers {
namespace {

// A posting line must have exactly this many fields, one per column of PostFileHeading().
constexpr size_t kPostFields = 12;
const char* const kImportColumns = "text;account;department;dim1;dim2;dim3;debit;credit";

struct FileLines {
  std::vector<std::string> lines;
};

// Every line of a text file, without line ends and a leading byte-order mark.
Result<FileLines> ReadLines(const std::string& path) {
  std::error_code ec;
  // The size is checked before opening, so an oversized file is refused without being read; the
  // error_code overload reports a missing file instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Error{fmt::format("File {} cannot be read: {}", path, ec.message())};
  if (size > kMaxVoucherFileBytes)
    return Error{fmt::format("File {} is too large ({} bytes; at most {}).", path, size, kMaxVoucherFileBytes)};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{fmt::format("File {} cannot be read.", path)};
  FileLines out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The mark is stripped only from the first line; rfind at position 0 tests for a prefix
    // without searching further.
    if (out.lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    out.lines.push_back(std::move(line));
  }
  // Only badbit means a read failed; getline stopping at the end of the file sets eofbit and
  // failbit, which is the loop's normal exit.
  if (in.bad()) return Error{fmt::format("File {} cannot be read.", path)};
  return out;
}

std::string Column(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? text::Trim(fields[i]) : std::string();
}

// Every field of a file line must be storable text; the line text must also
// fit the text register. `names` are the columns' names.
Result<void> CheckFileFields(int line_no, const std::vector<std::string>& fields, const std::vector<std::string>& names,
                             size_t text_column) {
  for (size_t i = 0; i < fields.size(); ++i) {
    // Fields beyond the named columns are named by their 1-based position, so the ninth field of a
    // line import line is field 9.
    const std::string name = i < names.size() ? names[i] : std::to_string(i + 1);
    const int width = i == text_column ? kLineTextMax : 0;
    if (auto fits = accounting::CheckFieldText("field " + name, text::Trim(fields[i]), width); !fits)
      return Error{fmt::format("Line {}: {}", line_no, fits.error())};
  }
  return Ok();
}

// Empty is normal handling; a currency (code or list index) means "only" it.
Result<int> CurrencyCodeFromText(const accounting::OrganisationProfile& profile, const std::string& text) {
  if (text.empty()) return kNormalHandling;
  if (auto index = CurrencyIndexFromText(profile, text)) return OnlyCurrencyCode(*index);
  return Error{"Error in currency code " + text};
}

}  // namespace

Result<std::vector<VoucherModel::ImportRow>> ReadLineImportFile(const std::string& path) {
  auto file = ReadLines(path);
  if (!file) return Error{file.error()};
  const auto& lines = file->lines;
  // A file with no lines or only blank ones is refused; a file holding just a heading passes and
  // gives no rows.
  const bool empty =
      std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return text::Trim(l).empty(); });
  if (empty)
    return Error{"File " + std::filesystem::path(path).filename().string() +
                 " is in use - by Excel? or it is empty.\n\nNo import action will be performed!"};
  std::vector<VoucherModel::ImportRow> rows;
  // Starting at 1 skips the heading without looking at it; i + 1 is the 1-based file line number.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (text::Trim(lines[i]).empty()) continue;
    const auto f = text::Split(lines[i], ';');
    if (auto fits = CheckFileFields(static_cast<int>(i) + 1, f, text::Split(kImportColumns, ';'), 0); !fits)
      return Error{fits.error()};
    // Fields after the eighth are checked above but not used.
    rows.push_back({Column(f, 0),
                    Column(f, 1),
                    {Column(f, 2), Column(f, 3), Column(f, 4), Column(f, 5)},
                    Column(f, 6),
                    Column(f, 7)});
  }
  return rows;
}

const std::string& PostFileHeading() {
  static const std::string heading = "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit";
  return heading;
}

Result<std::vector<FileVoucher>> ReadPostFile(const std::string& path) {
  auto file = ReadLines(path);
  if (!file) return Error{file.error()};
  const auto& lines = file->lines;
  std::string heading;
  // Each heading field is trimmed and lowercased, then rejoined with ';', so ' Voucher ; DATE;...'
  // matches; a file with no lines splits the empty text and fails the comparison.
  for (const auto& f : text::Split(lines.empty() ? "" : lines[0], ';'))
    heading += (heading.empty() ? "" : ";") + text::Lower(text::Trim(f));
  if (heading != PostFileHeading()) return Error{"Line 1: the heading must read " + PostFileHeading()};

  std::vector<FileVoucher> vouchers;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (text::Trim(lines[i]).empty()) continue;
    const int line_no = static_cast<int>(i) + 1;
    const auto f = text::Split(lines[i], ';');
    if (f.size() != kPostFields)
      return Error{fmt::format("Line {}: {} fields expected, found {}", line_no, kPostFields, f.size())};
    if (auto fits = CheckFileFields(line_no, f, text::Split(PostFileHeading(), ';'), 4); !fits)
      return Error{fits.error()};
    const std::string key = Column(f, 0);
    if (key.empty()) return Error{fmt::format("Line {}: the voucher key is empty", line_no)};
    // Only adjacent lines join a voucher: keys A, A, B, A give three vouchers, the last keyed A
    // again.
    if (vouchers.empty() || vouchers.back().key != key) {
      vouchers.push_back({key, line_no, Column(f, 1), Column(f, 2), Column(f, 3), {}, {}, {}});
    } else {
      auto& v = vouchers.back();
      // Only the first disagreement is kept and reading goes on, so the rest of the file is still
      // checked; PostFileVoucher refuses such a voucher before touching the model.
      if (v.problem.empty() && (v.date != Column(f, 1) || v.period != Column(f, 2) || v.currency != Column(f, 3)))
        v.problem =
            fmt::format("Line {}: date, period and currency must be the same on every line of a voucher", line_no);
    }
    vouchers.back().rows.push_back({Column(f, 4),
                                    Column(f, 5),
                                    {Column(f, 6), Column(f, 7), Column(f, 8), Column(f, 9)},
                                    Column(f, 10),
                                    Column(f, 11)});
    vouchers.back().row_lines.push_back(line_no);
  }
  return vouchers;
}

Result<PostResult> PostFileVoucher(VoucherModel& model, const FileVoucher& voucher, bool accept_budget_warnings,
                                   const std::string& origin_key, int* failed_line) {
  // Problems with the voucher as a whole are reported against its first line.
  if (failed_line) *failed_line = voucher.first_line;
  if (!voucher.problem.empty()) return Error{voucher.problem};
  if (auto prepared = model.Prepare(accounting::TableMode::tmInsert, 0, false); !prepared)
    return Error{prepared.error()};
  model.CancelLine();

  if (voucher.date.size() != 4) return Error{"Error in voucher date"};
  if (auto date = model.SetDateText(voucher.date); !date) return Error{date.error()};
  const auto period = ParsePeriodText(voucher.period);
  if (!period) return Error{"Error in voucher period " + voucher.period};
  if (IsPeriodLocked(*period, model.settings().locked_until)) return Error{"Voucher Period already locked!"};
  model.SetPeriod(*period);
  auto code = CurrencyCodeFromText(model.accounting().profile(), voucher.currency);
  if (!code) return Error{code.error()};
  model.SetCurrencyCode(*code);

  for (size_t i = 0; i < voucher.rows.size(); ++i) {
    const auto& row = voucher.rows[i];
    // From here on, a refusal points at the row being entered.
    if (failed_line && i < voucher.row_lines.size()) *failed_line = voucher.row_lines[i];
    if (auto added = model.AddLine(); !added) return Error{added.error()};
    model.EnterRow(row);
    auto kept = model.KeepLine();
    // Any other refusal, or a refusal on the one retry, ends the voucher with that error.
    if (!kept && accept_budget_warnings && model.budget_warning_given() && model.settings().check_trans_budget == 1)
      kept = model.KeepLine();
    if (!kept) return Error{kept.error()};
  }
  if (failed_line) *failed_line = voucher.first_line;
  // The origin key goes with the save, so the register entry for this voucher is stored along with
  // it.
  auto saved = model.Save(SaveAction::kSaveClose, origin_key);
  if (!saved) return Error{saved.error()};
  return saved->posted;
}

Result<PostedFileVouchers> PostedFileVouchers::ForFile(db::Database& db, const std::string& prefix,
                                                       const std::string& path) {
  // The file is read again as raw bytes, so any byte change, even in line ends, gives a new
  // fingerprint and so an empty register.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{fmt::format("File {} cannot be read.", path)};
  // 64-bit FNV-1a over the bytes: enough to tell one posting file from another.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  char buffer[1 << 16];
  // read returns false on the last, partial block, but gcount still holds its size, so that block
  // is hashed too; the loop ends when a read yields no bytes.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      // The cast keeps bytes of 0x80 and above from sign-extending into the hash.
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001b3ULL;
    }
  }
  if (in.bad()) return Error{fmt::format("File {} cannot be read.", path)};
  PostedFileVouchers posted(prefix, fmt::format("{:016x}", hash));
  // The whole file's register in one query rather than one per voucher.
  const std::string stem = posted.KeyOf("");
  for (const auto& [key, value] : db.MetaWithPrefix(stem))
    if (const auto number = text::ParseInt(value)) posted.posted_.emplace(key.substr(stem.size()), *number);
  return posted;
}

std::string PostedFileVouchers::KeyOf(const std::string& voucher_key) const {
  // For example, prefix acc and voucher key V7 give posted-file-voucher/acc/<fingerprint>/V7.
  return "posted-file-voucher/" + prefix_ + "/" + fingerprint_ + "/" + voucher_key;
}

std::optional<std::int64_t> PostedFileVouchers::PostedAs(const std::string& voucher_key) const {
  const auto it = posted_.find(voucher_key);
  if (it == posted_.end()) return std::nullopt;
  return it->second;
}

void PostedFileVouchers::Remember(const std::string& voucher_key, std::int64_t number) {
  posted_[voucher_key] = number;
}

}  // namespace qv::vouchers
