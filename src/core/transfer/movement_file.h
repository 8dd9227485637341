#pragma once
// The movement transfer file between offices: a 129-byte header, 33-byte
// movement records and a text block, all little-endian, each block scrambled
// on its own. Encoding and decoding work on bytes in memory, so the reader can
// be driven by any source (and by a fuzzer); it validates every offset, count
// and length against the size before it allocates or reads.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace qv::transfer {

inline constexpr std::int32_t kNoDimension = INT32_MIN;  // "no department / dimension"
inline constexpr std::size_t kHeaderSize = 129;
inline constexpr std::size_t kRecordSize = 33;
// The longest block (and the scramble table's length); a longer text block is refused.
inline constexpr std::size_t kMaxBlock = 2500;
inline constexpr int kOptionDebit = 128;
inline constexpr int kOptionBalanceSheet = 32;

// The start of every refusal of a damaged file; the reason follows.
inline constexpr const char* kCorrupted = "Import file corrupted!\n\n";
inline constexpr const char* kWrongTextCount = "Wrong number of text elements received.";
inline constexpr const char* kWrongNumbers = "Incorrect account numbers.";
inline constexpr const char* kWrongAmounts = "Incorrect amounts.";

struct MovementHeader {
  double created = 0.0;      // days since 30 December 1899, time of day as the fraction
  std::string user_id;       // up to 15 bytes
  std::string office_name;   // up to 20 bytes
  std::string organisation;  // up to 3 bytes
  int office_position = 0;   // 0..255
  int month = 0;             // 1..13
  int year = 0;              // 0..65535
  // Filled by the encoder; the decoder checks them.
  std::int32_t first_record = static_cast<std::int32_t>(kHeaderSize);
  std::int32_t text_offset = 0;
  std::int32_t text_length = 0;  // with the terminating zero byte
  int text_count = 0;
  std::int32_t record_count = 0;
  std::int32_t record_count_again = 0;
  std::array<std::int32_t, 5> check_sums{};  // account, department, Dim1..Dim3
  double debit_sum = 0.0;
};

struct MovementRecord {
  std::int32_t acc_no = 0;  // negative for a debtor/creditor
  // Department, Dim1..Dim3; kNoDimension when empty.
  std::array<std::int32_t, 4> dims{kNoDimension, kNoDimension, kNoDimension, kNoDimension};
  std::uint8_t options = 0;  // kOptionDebit, kOptionBalanceSheet
  std::uint16_t text_index = 0;
  double amount = 0.0;  // never negative; the debit bit gives the side
};

struct TransferFile {
  MovementHeader header;
  std::vector<MovementRecord> records;
  std::vector<std::string> texts;
};

// XORs the block with the scramble table from its first byte; the same call
// unscrambles. Blocks longer than kMaxBlock are a programming error.
void Scramble(std::span<std::uint8_t> block);

// The five check sums: per number field the sum of value x (+1 at an even,
// -1 at an odd position), kNoDimension counting as 0. An error when a sum
// leaves the 32-bit range.
Result<std::array<std::int32_t, 5>> CheckSums(const std::vector<MovementRecord>& records);

// The whole file. Sets the header's offsets, counts, check sums and debit sum
// from the records and texts; an error when a check sum overflows or the text
// block would exceed kMaxBlock.
Result<std::vector<std::uint8_t>> EncodeTransferFile(TransferFile& file);

// Reads and checks a whole file: sizes and offsets, the texts, each record's
// options, text index and amount, the check sums and the debit sum. The error
// is the reason alone (kWrongTextCount, kWrongNumbers, kWrongAmounts or a
// description of the fault); callers put kCorrupted before it.
Result<TransferFile> DecodeTransferFile(std::span<const std::uint8_t> bytes);

// Only the header, for the description shown before an import; the same
// checks on the header's own fields.
Result<MovementHeader> DecodeTransferHeader(std::span<const std::uint8_t> bytes);

}  // namespace qv::transfer
