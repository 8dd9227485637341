// Posting a whole posting file: what happens to the vouchers of a file that
// was posted before, by the repeat rule the run is given.
#include <gtest/gtest.h>

#include <fstream>

#include "voucher_test_support.h"
#include "vouchers/file_posting.h"

namespace qv::vouchers {
namespace {

using test::BackendKind;

class FilePostingTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    v = std::make_unique<test::VoucherFixture>(GetParam());
    path = test::TempDir() + "/vouchers.csv";
    std::ofstream(path) << PostFileHeading() << "\n"
                        << "A;1503;3;;Sale;1920;;;;;10;\nA;1503;3;;Sale;3000;100;;;;;10\n"
                        << "B;1503;3;;Sale;1920;;;;;20;\nB;1503;3;;Sale;3000;100;;;;;20\n"
                        << "C;1503;3;;Costs;4000;100;;;;30;\nC;1503;3;;Costs;1920;;;;;;30\n";
  }

  // Runs the file; `posted` and `refused` get what the run reported.
  FilePostingSummary Run(RepeatRule repeat) {
    auto file_vouchers = ReadPostFile(path);
    EXPECT_TRUE(file_vouchers) << file_vouchers.error();
    posted.clear();
    refused.clear();
    skipped = 0;
    FilePostingEvents events;
    events.skipped = [this](std::size_t n) { skipped = n; };
    events.committed = [this](const std::vector<BatchedVoucher>& batch) {
      for (const auto& b : batch) posted[b.key] = b.voucher_no;
    };
    events.refused = [this](const RefusedFileVoucher& r) { refused.push_back(r); };
    auto summary = PostFile(v->fx.acc(), path, *file_vouchers, {repeat, false}, events);
    EXPECT_TRUE(summary) << summary.error();
    return summary ? *summary : FilePostingSummary{};
  }

  std::unique_ptr<test::VoucherFixture> v;
  std::string path;
  std::map<std::string, std::int64_t> posted;
  std::vector<RefusedFileVoucher> refused;
  std::size_t skipped = 0;
};

TEST_P(FilePostingTest, VouchersPostedBeforeAreRefusedUnlessForced) {
  // C names an account the accounting lacks: A and B are posted, C refused with its line.
  auto first = Run(RepeatRule::Refuse);
  EXPECT_EQ(first.tried, 3u);
  EXPECT_EQ(first.refused, 1u);
  EXPECT_DOUBLE_EQ(first.voucher_total, 30);
  ASSERT_EQ(posted.size(), 2u);
  const auto first_numbers = posted;
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].key, "C");
  EXPECT_EQ(refused[0].line, 6);
  EXPECT_FALSE(refused[0].message.empty());
  EXPECT_FALSE(refused[0].posted_as);

  // Again: A and B are refused naming their numbers; C is tried again.
  v->fx.AddAccount(4000, "Purchases", false, 6);
  auto again = Run(RepeatRule::Refuse);
  EXPECT_EQ(again.refused, 2u);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].posted_as, first_numbers.at("A"));
  EXPECT_EQ(refused[1].posted_as, first_numbers.at("B"));
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted.count("C"));

  // Forced, every voucher is posted once more under new numbers.
  auto forced = Run(RepeatRule::Force);
  EXPECT_EQ(forced.refused, 0u);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_GT(posted.at("A"), first_numbers.at("B"));
}

TEST_P(FilePostingTest, AResumedRunStartsAfterTheLastVoucherPosted) {
  Run(RepeatRule::Refuse);  // A and B posted, C refused
  v->fx.AddAccount(4000, "Purchases", false, 6);
  auto resumed = Run(RepeatRule::Resume);
  EXPECT_EQ(skipped, 2u);
  EXPECT_EQ(resumed.tried, 1u);
  EXPECT_EQ(resumed.refused, 0u);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted.count("C"));

  // Nothing is left to resume: every voucher is skipped.
  auto nothing = Run(RepeatRule::Resume);
  EXPECT_EQ(skipped, 3u);
  EXPECT_EQ(nothing.tried, 0u);
  EXPECT_TRUE(posted.empty());
}

QV_ON_EVERY_BACKEND(FilePostingTest);

}  // namespace
}  // namespace qv::vouchers
