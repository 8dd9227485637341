// The transfer file codec: a file survives encoding and decoding, and every
// kind of damage is refused with its reason, never read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "transfer/movement_file.h"

namespace qv::transfer {
namespace {

// Three records: a debit on 3000 with a first dimension, a balance-sheet record on a negative
// account number with no dimensions, and one on 7000 with all four dimensions.
TransferFile SampleFile() {
  TransferFile f;
  f.header.created = 46000.5;
  f.header.user_id = "ADMIN";
  f.header.office_name = "Branch office";
  f.header.organisation = "DEM";
  f.header.office_position = 1;
  f.header.month = 2;
  f.header.year = 2026;
  f.texts = {"Branch office: Account movements"};
  MovementRecord a;
  a.acc_no = 3000;
  a.dims[0] = 1;
  a.options = kOptionDebit;
  a.amount = 250.5;
  MovementRecord b;
  b.acc_no = -1234;
  b.options = kOptionBalanceSheet;
  b.amount = 200.25;
  MovementRecord c;
  c.acc_no = 7000;
  c.dims = {2, 10, 20, 30};
  c.amount = 50.25;
  f.records = {a, b, c};
  return f;
}

std::vector<std::uint8_t> SampleBytes() {
  auto f = SampleFile();
  auto bytes = EncodeTransferFile(f);
  EXPECT_TRUE(bytes) << bytes.error();
  return *bytes;
}

// Rewrites a 32-bit field of the scrambled block at `block` (header or record).
void PatchI32(std::vector<std::uint8_t>& bytes, std::size_t block, std::size_t size, std::size_t at, std::int32_t v) {
  // Unscrambles the block, writes `v` little-endian at offset `at`, then scrambles the block
  // again. This relies on Scramble undoing itself when it is applied twice.
  std::span<std::uint8_t> b(bytes.data() + block, size);
  Scramble(b);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  Scramble(b);
}

void PatchF64(std::vector<std::uint8_t>& bytes, std::size_t block, std::size_t at, double v) {
  std::span<std::uint8_t> b(bytes.data() + block, kRecordSize);
  Scramble(b);
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
  Scramble(b);
}

TEST(MovementFileTest, RoundTripKeepsHeaderRecordsAndTexts) {
  const auto bytes = SampleBytes();
  // The text block is the 32-character text plus one more byte.
  EXPECT_EQ(bytes.size(), kHeaderSize + 3 * kRecordSize + 33);
  auto f = DecodeTransferFile(bytes);
  ASSERT_TRUE(f) << f.error();
  const auto want = SampleFile();
  EXPECT_EQ(f->header.office_name, "Branch office");
  EXPECT_EQ(f->header.user_id, "ADMIN");
  EXPECT_EQ(f->header.month, 2);
  EXPECT_EQ(f->header.year, 2026);
  EXPECT_EQ(f->header.record_count, 3);
  // Only record a carries kOptionDebit, so the debit sum is its 250.5 alone.
  EXPECT_DOUBLE_EQ(f->header.debit_sum, 250.5);
  EXPECT_EQ(f->texts, want.texts);
  ASSERT_EQ(f->records.size(), 3u);
  EXPECT_EQ(f->records[1].acc_no, -1234);
  EXPECT_EQ(f->records[1].dims[0], kNoDimension);
  EXPECT_EQ(f->records[1].options, kOptionBalanceSheet);
  EXPECT_EQ(f->records[2].dims, (std::array<std::int32_t, 4>{2, 10, 20, 30}));
  // Alternating signs: 3000 - (-1234) + 7000.
  EXPECT_EQ(f->header.check_sums[0], 3000 + 1234 + 7000);
  // The first dimensions with alternating signs: 1 - 0 + 2. Record b has no dimension, and its
  // kNoDimension counts as 0 here.
  EXPECT_EQ(f->header.check_sums[1], 1 - 0 + 2);
}

TEST(MovementFileTest, CheckSumOverflowIsAnError) {
  std::vector<MovementRecord> records(2);
  records[0].acc_no = INT32_MAX;
  records[1].acc_no = -5;  // odd position: subtracted, 2^31 + 4
  // 3000-style arithmetic here gives INT32_MAX - (-5) = 2^31 + 4, which does not fit in 32 bits.
  // CheckSums refuses it instead of wrapping around.
  EXPECT_FALSE(CheckSums(records));
}

struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* reason;  // part of the refusal
};

// Lets gtest print a case by its name.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFileTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFileTest, IsRefusedWithItsReason) {
  auto bytes = SampleBytes();
  GetParam().apply(bytes);
  auto f = DecodeTransferFile(bytes);
  ASSERT_FALSE(f);
  EXPECT_NE(f.error().find(GetParam().reason), std::string::npos) << f.error();
}

// Offsets of the first two record blocks. Swapping these two records changes the alternating sum
// of account numbers from 3000 + 1234 + 7000 to -1234 - 3000 + 7000, so the swap is caught.
const std::size_t kRec0 = kHeaderSize, kRec1 = kHeaderSize + kRecordSize;

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        Damage{"TruncatedHeader", [](auto& b) { b.resize(100); }, "less than its 129-byte header"},
        Damage{"TruncatedText", [](auto& b) { b.resize(b.size() - 5); }, "lies outside the file"},
        Damage{"RecordsPastTheEnd", [](auto& b) { PatchI32(b, 0, kHeaderSize, 59, 1 << 30); }, "lie beyond"},
        Damage{"RecordsInsideTheHeader", [](auto& b) { PatchI32(b, 0, kHeaderSize, 59, 0); }, "lie beyond"},
        Damage{"HugeCount",
               [](auto& b) {
                 // Both record counts are set to the same value so that the disagreement check
                 // cannot fire first. INT32_MAX records cannot fit in the file.
                 PatchI32(b, 0, kHeaderSize, 73, INT32_MAX);
                 PatchI32(b, 0, kHeaderSize, 77, INT32_MAX);
               },
               "lie beyond"},
        Damage{"NegativeCount",
               [](auto& b) {
                 // Both counts are -1 and still agree, so the failure must come from the count
                 // range itself.
                 PatchI32(b, 0, kHeaderSize, 73, -1);
                 PatchI32(b, 0, kHeaderSize, 77, -1);
               },
               "record counts"},
        Damage{"CountsDisagree", [](auto& b) { PatchI32(b, 0, kHeaderSize, 77, 2); }, "record counts disagree"},
        Damage{"LongTextBlock", [](auto& b) { PatchI32(b, 0, kHeaderSize, 67, 3000); }, "longer than 2500"},
        Damage{"TextOffsetPastTheEnd", [](auto& b) { PatchI32(b, 0, kHeaderSize, 63, INT32_MAX); }, "outside"},
        Damage{"TextOverRecords", [](auto& b) { PatchI32(b, 0, kHeaderSize, 63, kHeaderSize); }, "outside"},
        Damage{"WrongTextCount",
               [](auto& b) {
                 // The header byte at 71 is set to 2, while the file holds one text.
                 std::span<std::uint8_t> h(b.data(), kHeaderSize);
                 Scramble(h);
                 h[71] = 2;
                 Scramble(h);
               },
               kWrongTextCount},
        Damage{"AlteredNumber", [](auto& b) { PatchI32(b, kRec0, kRecordSize, 2, 3001); }, kWrongNumbers},
        Damage{"AlteredDepartment", [](auto& b) { PatchI32(b, kRec0, kRecordSize, 6, 7); }, kWrongNumbers},
        Damage{"SwappedRecords",
               [](auto& b) { std::swap_ranges(b.begin() + kRec0, b.begin() + kRec1, b.begin() + kRec1); },
               kWrongNumbers},
        Damage{"AlteredAmount", [](auto& b) { PatchF64(b, kRec0, 25, 250.6); }, kWrongAmounts},
        Damage{"NegativeAmount", [](auto& b) { PatchF64(b, kRec1, 25, -1.0); }, "no valid amount"},
        Damage{"UnknownOption",
               [](auto& b) {
                 // Sets bit 64 of the options byte at offset 22 in the second record. The decoder
                 // must refuse it as an unknown option.
                 std::span<std::uint8_t> r(b.data() + kRec1, kRecordSize);
                 Scramble(r);
                 r[22] |= 64;
                 Scramble(r);
               },
               "unknown option bits"},
        Damage{"MonthZero",
               [](auto& b) {
                 // Sets the month byte at header offset 54 to zero, below the allowed range of 1
                 // to 13.
                 std::span<std::uint8_t> h(b.data(), kHeaderSize);
                 Scramble(h);
                 h[54] = 0;
                 Scramble(h);
               },
               "months run from 1 to 13"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::transfer
