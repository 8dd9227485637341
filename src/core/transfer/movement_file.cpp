/*
 * Writes and reads the movement transfer file: a header block of kHeaderSize bytes, then
 * record_count records of kRecordSize bytes, then a text block of CRLF-separated lines ended by
 * one zero byte, each block XORed with the same fixed table. EncodeTransferFile derives the
 * header's offsets, counts, check sums and debit sum from the records and texts.
 * DecodeTransferFile reads the header through DecodeTransferHeader, checks every extent against
 * the file size, then refuses a file whose texts, records, check sums or debit sum disagree with
 * its header. BlockWriter and BlockReader put the little-endian fields at fixed offsets.
 */
#include "transfer/movement_file.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/text.h"

namespace qv::transfer {
namespace {

// Every office must scramble with the same table: a fixed linear congruential
// sequence, so the table needs no storage and never differs between builds.
std::array<std::uint8_t, kMaxBlock> MakeScrambleTable() {
  std::array<std::uint8_t, kMaxBlock> table{};
  std::uint32_t state = 0x51A7E5u;
  for (auto& b : table) {
    state = state * 1103515245u + 12345u;
    // Each byte is bits 16 to 23 of the state after its step.
    b = static_cast<std::uint8_t>(state >> 16);
  }
  return table;
}

const std::array<std::uint8_t, kMaxBlock>& ScrambleTable() {
  // Built once, on first use; C++ runs the initialisation of a function-local static only once,
  // even with several threads.
  static const auto table = MakeScrambleTable();
  return table;
}

// --- little-endian fields of a block ---

class BlockWriter {
 public:
  explicit BlockWriter(std::size_t size) : bytes_(size, 0) {}
  void U8(std::size_t at, std::uint8_t v) { bytes_[at] = v; }
  void U16(std::size_t at, std::uint16_t v) { Put(at, v, 2); }
  void I32(std::size_t at, std::int32_t v) { Put(at, static_cast<std::uint32_t>(v), 4); }
  void F64(std::size_t at, double v) { Put(at, std::bit_cast<std::uint64_t>(v), 8); }
  // Length byte and at most `max` bytes, cut at a character boundary.
  void Short(std::size_t at, const std::string& s, std::size_t max) {
    // Drops one whole character at a time, so a character of several bytes is never split at the
    // byte limit.
    std::string cut = s;
    while (cut.size() > max) cut = text::Left(cut, text::Length(cut) - 1);
    bytes_[at] = static_cast<std::uint8_t>(cut.size());
    std::memcpy(bytes_.data() + at + 1, cut.data(), cut.size());
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  void Put(std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> bytes_;
};

class BlockReader {
 public:
  explicit BlockReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Get(at, 2)); }
  // Read as unsigned and converted back, so a stored negative number comes back with its sign.
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Get(at, 4))); }
  double F64(std::size_t at) const { return std::bit_cast<double>(Get(at, 8)); }
  // A length byte and its text; nullopt when the length exceeds `max`.
  std::optional<std::string> Short(std::size_t at, std::size_t max) const {
    const std::size_t n = bytes_[at];
    // Refusing a length above max keeps the read inside the field's slot.
    if (n > max) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes_.data() + at + 1), n);
  }

 private:
  std::uint64_t Get(std::size_t at, int n) const {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes_[at + i]) << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> bytes_;
};

// A block of the file, unscrambled.
std::vector<std::uint8_t> Unscrambled(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::vector<std::uint8_t> block(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  // XOR with the same table undoes itself, so scrambling the copy unscrambles it.
  Scramble(block);
  return block;
}

constexpr std::size_t kUserMax = 15, kOfficeMax = 20, kOrganisationMax = 3;
// The latest creation time the header's double may carry (31 December 9999).
constexpr double kLastCreationDay = 2958466.0;

std::vector<std::uint8_t> EncodeHeader(const MovementHeader& h) {
  // Bytes no field writes stay zero, such as 101 to 112 between the last check sum (at 81 + 4 × 4
  // = 97) and the debit sum at 113.
  BlockWriter w(kHeaderSize);
  w.F64(0, h.created);
  // Each text takes a length byte plus its maximum: 12 + 1 + 15 = 28, 28 + 1 + 20 = 49 and 49 + 1
  // + 3 = 53, so each slot ends where the next field starts.
  w.Short(12, h.user_id, kUserMax);
  w.Short(28, h.office_name, kOfficeMax);
  w.Short(49, h.organisation, kOrganisationMax);
  w.U8(53, static_cast<std::uint8_t>(h.office_position));
  w.U8(54, static_cast<std::uint8_t>(h.month));
  w.U16(57, static_cast<std::uint16_t>(h.year));
  w.I32(59, h.first_record);
  w.I32(63, h.text_offset);
  w.I32(67, h.text_length);
  w.U16(71, static_cast<std::uint16_t>(h.text_count));
  w.I32(73, h.record_count);
  w.I32(77, h.record_count_again);
  for (int i = 0; i < 5; ++i) w.I32(81 + 4 * static_cast<std::size_t>(i), h.check_sums[i]);
  w.F64(113, h.debit_sum);
  Scramble(w.bytes());
  return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeRecord(const MovementRecord& r) {
  // Bytes 0 and 1 are never written and stay zero; the fields fill bytes 2 to 32.
  BlockWriter w(kRecordSize);
  w.I32(2, r.acc_no);
  for (int i = 0; i < 4; ++i) w.I32(6 + 4 * static_cast<std::size_t>(i), r.dims[i]);
  w.U8(22, r.options);
  w.U16(23, r.text_index);
  w.F64(25, r.amount);
  Scramble(w.bytes());
  return std::move(w.bytes());
}

MovementRecord DecodeRecord(std::span<const std::uint8_t> block) {
  BlockReader r(block);
  MovementRecord m;
  m.acc_no = r.I32(2);
  for (int i = 0; i < 4; ++i) m.dims[i] = r.I32(6 + 4 * static_cast<std::size_t>(i));
  m.options = r.U8(22);
  m.text_index = r.U16(23);
  m.amount = r.F64(25);
  return m;
}

// Texts joined by line breaks, blanks around the whole block removed.
std::string TextBlock(const std::vector<std::string>& texts) {
  std::string block;
  // Three texts "a", "b", "c" give "a\r\nb\r\nc": n texts are joined by n - 1 separators.
  for (std::size_t i = 0; i < texts.size(); ++i) block += (i ? "\r\n" : "") + texts[i];
  return text::Trim(block);
}

std::vector<std::string> SplitLines(const std::string& block) {
  std::vector<std::string> lines;
  // An empty block has no lines; otherwise n separators give n + 1 lines, so "a\r\n" splits into
  // "a" and "".
  if (block.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = block.find("\r\n", start);
    lines.push_back(block.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace

void Scramble(std::span<std::uint8_t> block) {
  const auto& table = ScrambleTable();
  // Only the first table.size() bytes of a block are changed; applying it twice gives back the
  // original.
  for (std::size_t i = 0; i < block.size() && i < table.size(); ++i) block[i] ^= table[i];
}

Result<std::array<std::int32_t, 5>> CheckSums(const std::vector<MovementRecord>& records) {
  // Summed in 64 bits so that leaving the 32-bit range of the stored value is caught after every
  // addition.
  std::array<std::int64_t, 5> sums{};
  for (std::size_t k = 0; k < records.size(); ++k) {
    const auto& r = records[k];
    const std::array<std::int32_t, 5> numbers{r.acc_no, r.dims[0], r.dims[1], r.dims[2], r.dims[3]};
    // Records alternate in sign: account numbers 100, 30 and 20 give 100 - 30 + 20 = 90.
    const std::int64_t sign = k % 2 == 0 ? 1 : -1;
    for (int i = 0; i < 5; ++i) {
      // A missing dimension counts as zero.
      const std::int64_t value = numbers[i] == kNoDimension ? 0 : numbers[i];
      sums[i] += sign * value;
      if (sums[i] < INT32_MIN || sums[i] > INT32_MAX)
        return Error{fmt::format("The check sum overflows at movement record {}.", k + 1)};
    }
  }
  std::array<std::int32_t, 5> out{};
  for (int i = 0; i < 5; ++i) out[i] = static_cast<std::int32_t>(sums[i]);
  return out;
}

Result<std::vector<std::uint8_t>> EncodeTransferFile(TransferFile& file) {
  auto& h = file.header;
  // The zero byte ends the block in the file and counts in text_length.
  const std::string block = TextBlock(file.texts) + '\0';
  if (block.size() > kMaxBlock)
    return Error{fmt::format("The text block would hold {} bytes; at most {} fit.", block.size(), kMaxBlock)};
  auto sums = CheckSums(file.records);
  if (!sums) return Error{sums.error()};
  h.check_sums = *sums;
  // Records follow the header directly and the texts follow the records: with 3 records
  // text_offset is kHeaderSize + 3 × kRecordSize.
  h.first_record = static_cast<std::int32_t>(kHeaderSize);
  h.record_count = h.record_count_again = static_cast<std::int32_t>(file.records.size());
  h.text_offset = static_cast<std::int32_t>(kHeaderSize + kRecordSize * file.records.size());
  h.text_length = static_cast<std::int32_t>(block.size());
  // Counted from the block as it will be read back, without the zero byte, so DecodeTransferFile
  // finds the same count; no texts give a one-byte block and a count of 0.
  h.text_count = static_cast<int>(SplitLines(block.substr(0, block.size() - 1)).size());
  h.debit_sum = 0.0;
  // Added in record order, the order the decoder repeats.
  for (const auto& r : file.records)
    if (r.options & kOptionDebit) h.debit_sum += r.amount;

  std::vector<std::uint8_t> out = EncodeHeader(h);
  out.reserve(static_cast<std::size_t>(h.text_offset) + block.size());
  for (const auto& r : file.records) {
    const auto rec = EncodeRecord(r);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  std::vector<std::uint8_t> text(block.begin(), block.end());
  Scramble(text);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Result<MovementHeader> DecodeTransferHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize)
    return Error{fmt::format("The file holds {} bytes, less than its {}-byte header.", bytes.size(), kHeaderSize)};
  const auto block = Unscrambled(bytes, 0, kHeaderSize);
  BlockReader r(block);
  MovementHeader h;
  h.created = r.F64(0);
  auto user = r.Short(12, kUserMax);
  auto office = r.Short(28, kOfficeMax);
  auto organisation = r.Short(49, kOrganisationMax);
  if (!user || !office || !organisation) return Error{"A text of the header is longer than its field."};
  for (const auto* s : {&*user, &*office, &*organisation})
    if (!text::PlainTextProblem(*s).empty()) return Error{"A text of the header is not readable text."};
  h.user_id = *user;
  h.office_name = *office;
  h.organisation = *organisation;
  h.office_position = r.U8(53);
  h.month = r.U8(54);
  h.year = r.U16(57);
  h.first_record = r.I32(59);
  h.text_offset = r.I32(63);
  h.text_length = r.I32(67);
  h.text_count = r.U16(71);
  h.record_count = r.I32(73);
  h.record_count_again = r.I32(77);
  for (int i = 0; i < 5; ++i) h.check_sums[i] = r.I32(81 + 4 * static_cast<std::size_t>(i));
  h.debit_sum = r.F64(113);
  // Written in negated form so NaN, for which both comparisons are false, is refused too.
  if (!(h.created >= 0.0 && h.created < kLastCreationDay)) return Error{"The creation time is not a date."};
  if (h.month < 1 || h.month > 13)
    return Error{fmt::format("The header names month {}; months run from 1 to 13.", h.month)};
  // A negative count is refused here, so later code can use it as a size.
  if (h.record_count < 0 || h.record_count != h.record_count_again)
    return Error{fmt::format("The header's record counts disagree ({} and {}).", h.record_count, h.record_count_again)};
  return h;
}

Result<TransferFile> DecodeTransferFile(std::span<const std::uint8_t> bytes) {
  auto header = DecodeTransferHeader(bytes);
  if (!header) return Error{header.error()};
  TransferFile file;
  file.header = *header;
  const auto& h = file.header;
  const std::uint64_t size = bytes.size();

  // Every extent is checked in 64 bits against the size before anything is read.
  const std::uint64_t records_end =
      static_cast<std::uint64_t>(h.first_record) + static_cast<std::uint64_t>(h.record_count) * kRecordSize;
  // A first_record below the header size would overlap the header; records_end is the byte after
  // the last record.
  if (h.first_record < static_cast<std::int32_t>(kHeaderSize) || records_end > size)
    return Error{fmt::format("The {} movement records from offset {} lie beyond the file's {} bytes.", h.record_count,
                             h.first_record, size)};
  // At least the terminating zero byte must be there for the terminator check below.
  if (h.text_length < 1) return Error{"The text block is empty."};
  if (static_cast<std::uint64_t>(h.text_length) > kMaxBlock)
    return Error{fmt::format("The text block of {} bytes is longer than {} bytes.", h.text_length, kMaxBlock)};
  // The text block must start no earlier than the end of the records and end within the file.
  if (h.text_offset < 0 || static_cast<std::uint64_t>(h.text_offset) < records_end ||
      static_cast<std::uint64_t>(h.text_offset) + static_cast<std::uint64_t>(h.text_length) > size)
    return Error{fmt::format("The text block at offset {} lies outside the file's {} bytes.", h.text_offset, size)};

  const auto block =
      Unscrambled(bytes, static_cast<std::size_t>(h.text_offset), static_cast<std::size_t>(h.text_length));
  // Leaves out the last byte, which must be the terminator; a zero anywhere inside the texts is
  // refused as well.
  const std::string texts(block.begin(), block.end() - 1);
  if (block.back() != 0 || texts.find('\0') != std::string::npos)
    return Error{"The text block is not ended by one zero byte."};
  file.texts = SplitLines(texts);
  // Compared with the text_count the encoder computed from the same split.
  if (static_cast<int>(file.texts.size()) != h.text_count) return Error{kWrongTextCount};
  for (const auto& t : file.texts)
    if (!text::PlainTextProblem(t).empty()) return Error{"The text block is not readable text."};

  file.records.reserve(static_cast<std::size_t>(h.record_count));
  double debit_sum = 0.0;
  for (std::int32_t k = 0; k < h.record_count; ++k) {
    const auto rec = Unscrambled(bytes, static_cast<std::size_t>(h.first_record) + kRecordSize * k, kRecordSize);
    const MovementRecord m = DecodeRecord(rec);
    // Only the debit and balance-sheet bits may be set.
    if (m.options & ~(kOptionDebit | kOptionBalanceSheet))
      return Error{fmt::format("Movement record {} carries unknown option bits ({}).", k + 1, m.options)};
    // Keeps every record's text_index usable as an index into file.texts.
    if (m.text_index >= file.texts.size())
      return Error{fmt::format("Movement record {} names text {}, which the file does not hold.", k + 1, m.text_index)};
    if (!std::isfinite(m.amount) || m.amount < 0.0)
      return Error{fmt::format("Movement record {} carries no valid amount.", k + 1)};
    if (m.options & kOptionDebit) debit_sum += m.amount;
    file.records.push_back(m);
  }
  auto sums = CheckSums(file.records);
  // The check sums are recomputed with the encoder's alternating sum, so a changed account or
  // dimension number that alters a column's sum is refused.
  if (!sums || *sums != h.check_sums) return Error{kWrongNumbers};
  // The sum is added in file order, as the export added it, so it matches exactly.
  if (debit_sum != h.debit_sum) return Error{kWrongAmounts};
  return file;
}

}  // namespace qv::transfer
