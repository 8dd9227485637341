// Cost sharing: the share arithmetic on the voucher model, the preset choice,
// the stored byte layout, the presets read from the cost distribution items
// and the percentage cells of their editor.
#include <gtest/gtest.h>

#include "money/rounding.h"
#include "voucher_test_support.h"
#include "vouchers/cost_sharing.h"

namespace qv::vouchers {
namespace {

using test::BackendKind;
using test::VoucherFixture;

// Shares are in hundredths of a percent, so 8571 is 85.71%. The four codes default to empty.
ShareTarget Target(int share, std::string account, std::array<std::string, 4> codes = {}) {
  return ShareTarget{static_cast<std::uint16_t>(share), std::move(account), std::move(codes)};
}

// Fills only slot index, with caption "Split". Every other slot stays a default, unused preset.
PresetTable OnePreset(int index, std::vector<ShareTarget> targets) {
  PresetTable table;
  table[index] = SharePreset{"Split", std::move(targets)};
  return table;
}

class CostSharingTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override { v = std::make_unique<VoucherFixture>(GetParam()); }
  VoucherModel& model() { return *v->model; }
  RecordedMessages& messages() { return v->fx.messages(); }

  // A new voucher with one open line of `amount` (a debit) on `account`.
  void OpenLine(const std::string& account, double amount, const std::string& dept = "") {
    // Starts a new voucher each time, so loop cases and later steps in a test never see earlier
    // lines.
    v->NewVoucher();
    v->Fill(account, amount, "Rent", dept);
  }

  // Writes the item's header row to tblCostM. It then stores its lines with no previous number, as
  // a new item.
  void AddItem(std::int64_t no, std::int64_t sort_no, const std::string& name, const std::vector<CostLine>& lines) {
    auto& items = v->fx.table("tblCostM");
    items.Append();
    items.Set("No", db::Value{no});
    items.Set("SortNo", db::Value{sort_no});
    items.Set("Name", db::Value{name});
    items.Post();
    ReplaceCostLines(v->fx.acc(), std::nullopt, no, lines);
  }

  std::unique_ptr<VoucherFixture> v;
};

// Each target takes its share of the amount, except that with several targets the last one takes
// what is left. In case two its share of 0 still yields 33.34. In case three, half is computed
// with the same RoundTo the code uses on 5.005, and the last line gets 10.01 minus that.
TEST_P(CostSharingTest, TheLastTargetTakesTheRemainder) {
  struct Case {
    double amount;
    std::vector<int> shares;
    std::vector<double> expected;
  };
  const double half = money::RoundTo(5000 * 10.01 / 10000, 2);
  const Case cases[] = {
      {100.00, {3333, 3333, 3334}, {33.33, 33.33, 33.34}},
      {100.00, {3333, 3333, 0}, {33.33, 33.33, 33.34}},
      {10.01, {5000, 5000}, {half, 10.01 - half}},
      {80.00, {2500}, {20.00}},  // one target moves the line
  };
  const char* const accounts[] = {"7000", "3000", "7000"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    std::vector<ShareTarget> targets;
    for (size_t i = 0; i < c.shares.size(); ++i) targets.push_back(Target(c.shares[i], accounts[i]));
    OpenLine("7000", c.amount);
    ASSERT_TRUE(ApplyShare(model(), OnePreset(1, targets), 1, messages()));

    // After a successful share no line is left open for editing.
    EXPECT_EQ(model().current().state, LineEditState::kNone);
    ASSERT_EQ(model().lines().size(), c.expected.size());
    double sum = 0;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& line = model().lines()[i];
      EXPECT_NEAR(line.amount, c.expected[i], 1e-9) << "line " << i;
      EXPECT_EQ(line.account_text, accounts[i]);
      EXPECT_TRUE(line.debit);
      EXPECT_EQ(line.text, "Rent");
      EXPECT_TRUE(line.cost_shared);
      sum += line.amount;
    }
    // Several targets always add up to the shared amount.
    if (c.expected.size() > 1) {
      EXPECT_NEAR(sum, c.amount, 1e-9);
    }
    EXPECT_NEAR(model().totals().debit, money::RoundTo(sum, 2), 1e-9);
  }
}

// Empty target fields inherit from the shared line. Target two keeps account 7000 and department
// "100", adds dimension "10", and gets 6000 of 50 = 30.
TEST_P(CostSharingTest, EmptyTargetFieldsKeepTheSharedLinesValues) {
  OpenLine("7000", 50.0, "100");
  const auto table = OnePreset(0, {Target(4000, "3000"), Target(6000, "", {"", "10", "", ""})});
  ASSERT_TRUE(ApplyShare(model(), table, 0, messages()));
  ASSERT_EQ(model().lines().size(), 2u);
  const auto& first = model().lines()[0];
  EXPECT_EQ(first.account_text, "3000");
  EXPECT_EQ(first.dim_codes[0], "100");
  const auto& second = model().lines()[1];
  EXPECT_EQ(second.account_text, "7000");
  EXPECT_EQ(second.dim_codes[0], "100");
  EXPECT_EQ(second.dim_codes[1], "10");
  EXPECT_DOUBLE_EQ(second.amount, 30.0);

  // Every share stores the whole table first.
  auto& options = v->fx.table("tblOption");
  options.First();
  auto stored = options.AsBytes("ShareCosts");
  ASSERT_EQ(stored.size(), kShareCostsBytes);
  const auto expected = SerializePresets(table);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored.begin()));
  EXPECT_TRUE(std::all_of(stored.begin() + kPresetTableBytes, stored.end(), [](auto b) { return b == 0; }));
}

TEST_P(CostSharingTest, RefusalsEndTheShareAndKeepWhatWasMade) {
  // A debtor/creditor line is left as it was.
  OpenLine("*12", 100.0);
  // A debtor line ("*12") is refused. The same text goes to the error messages, and the line stays
  // open, unchanged and not marked cost_shared.
  auto refused = ApplyShare(model(), OnePreset(0, {Target(5000, "7000"), Target(5000, "3000")}), 0, messages());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Cannot apply cost sharing on a balance account!");
  EXPECT_EQ(messages().Texts(RecordedMessages::Entry::kError).back(), refused.error());
  ASSERT_EQ(model().lines().size(), 1u);
  EXPECT_NE(model().current().state, LineEditState::kNone);
  EXPECT_EQ(model().current().fields.account_text, "*12");
  EXPECT_DOUBLE_EQ(model().current().fields.amount, 100.0);
  EXPECT_FALSE(model().current().fields.cost_shared);

  // A target line refused by the line checks stays open with the lines before it.
  OpenLine("7000", 100.0);
  // Account 4711 fails the line checks. The first 50.0 line stays booked, and the failing target
  // is left open in kAdding.
  refused = ApplyShare(model(), OnePreset(0, {Target(5000, "7000"), Target(5000, "4711")}), 0, messages());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Error in Account Number");
  ASSERT_EQ(model().lines().size(), 2u);
  EXPECT_EQ(model().current().state, LineEditState::kAdding);
  EXPECT_DOUBLE_EQ(model().lines()[0].amount, 50.0);
  EXPECT_EQ(model().current().fields.account_text, "4711");

  // An open line that fails its own checks stops the share before anything.
  OpenLine("7000", 0.0);
  // A zero amount fails the open line's own checks before any target is made.
  refused = ApplyShare(model(), OnePreset(0, {Target(10000, "3000")}), 0, messages());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Error in Sum");
  EXPECT_EQ(model().current().fields.account_text, "7000");

  // An unused preset does nothing more.
  OpenLine("7000", 100.0);
  // Slot 2 is unused in this table. The call succeeds and leaves the open line alone.
  ASSERT_TRUE(ApplyShare(model(), OnePreset(0, {Target(10000, "3000")}), 2, messages()));
  ASSERT_EQ(model().lines().size(), 1u);
  EXPECT_EQ(model().current().fields.account_text, "7000");
}

// Button A or B selects 0 or 1, shift adds 2 and ctrl adds 4. With both modifiers ctrl wins: 4 or
// 5. CaptionPreset instead gives no preset when both modifiers are pressed.
TEST(CostSharingPresets, ButtonsAndModifiersChooseThePreset) {
  struct Case {
    ShareButton button;
    bool shift, ctrl;
    int preset;
  };
  const Case cases[] = {
      {ShareButton::kA, false, false, 0}, {ShareButton::kB, false, false, 1}, {ShareButton::kA, true, false, 2},
      {ShareButton::kB, true, false, 3},  {ShareButton::kA, false, true, 4},  {ShareButton::kB, false, true, 5},
      {ShareButton::kA, true, true, 4},   {ShareButton::kB, true, true, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(PresetIndex(c.button, c.shift, c.ctrl), c.preset);

  EXPECT_EQ(CaptionPreset(true, true, false), 2);
  EXPECT_EQ(CaptionPreset(true, false, true), 4);
  EXPECT_EQ(CaptionPreset(true, true, true), std::nullopt);
  EXPECT_EQ(CaptionPreset(false, false, false), 0);
  EXPECT_EQ(CaptionPreset(false, true, false), std::nullopt);
}

// Within each kPresetBytes block, byte 0 is the caption length and bytes 1..25 the caption. Bytes
// 26-27 hold the target count, little-endian, and targets start at byte 28, kTargetBytes each.
// Each target begins with a 16-bit share, then a length-prefixed account at byte 30 and a
// department length at byte 37. Unused target slots stay zero.
TEST(CostSharingPresets, TheTableHasItsFixedLayout) {
  PresetTable table;
  table[1] =
      SharePreset{"Rent by floor", {Target(8571, "7000", {"100", "AB", "", ""}), Target(1429, "", {"", "", "", "Z"})}};
  table[10].caption = std::string(30, 'x');  // cut to 25, and without targets
  const auto bytes = SerializePresets(table);
  ASSERT_EQ(bytes.size(), kPresetTableBytes);
  EXPECT_EQ(bytes.size(), 3971u);

  const std::uint8_t* p = bytes.data() + kPresetBytes;  // preset 1
  EXPECT_EQ(p[0], 13);                                  // caption length
  EXPECT_EQ(std::string(p + 1, p + 14), "Rent by floor");
  EXPECT_EQ(p[26] | p[27] << 8, 2);     // target count
  EXPECT_EQ(p[28] | p[29] << 8, 8571);  // first share
  EXPECT_EQ(p[30], 4);                  // account "7000"
  EXPECT_EQ(std::string(p + 31, p + 35), "7000");
  EXPECT_EQ(p[37], 3);  // department "100"
  EXPECT_EQ(p[28 + kTargetBytes] | p[29 + kTargetBytes] << 8, 1429);
  EXPECT_TRUE(std::all_of(p + 28 + 2 * kTargetBytes, p + kPresetBytes, [](auto b) { return b == 0; }));

  // Round trip: preset 1 returns equal, the 30-character caption returns cut to 25, and untouched
  // slots return as defaults.
  auto back = DeserializePresets(bytes);
  EXPECT_EQ(back[1], table[1]);
  EXPECT_EQ(back[10].caption, std::string(25, 'x'));
  EXPECT_EQ(back[0], SharePreset{});
}

// Cells accept '.' or ',' and ignore spaces and '%'. A cell without a separator is taken as
// hundredths as it stands: "85" is 85. Empty or unreadable cells give no share.
TEST(CostSharingPresets, PercentageCells) {
  const std::pair<const char*, std::optional<int>> cells[] = {
      {"85.71", 8571},    {"85,71", 8571},       {"85", 85}, {" 25.00 %", 2500}, {"0", 0},
      {"", std::nullopt}, {"-.-", std::nullopt},
  };
  for (const auto& [cell, share] : cells) EXPECT_EQ(ReadShareText(cell), share) << cell;
  EXPECT_EQ(ShareText(8571, '.'), "85.71");
  EXPECT_EQ(ShareText(5, ','), "0,05");
  EXPECT_EQ(ShareText(-250, '.'), "-2.50");

  // The first row is 10000 minus the other rows: 10000 - 2500 - 2500 = 5000, shown as "50.00". The
  // empty cell at index 2 stops the second sum there.
  auto first = RecomputeFirstRow({"", "2500", "2500"});
  EXPECT_EQ(first.stopped_at, std::nullopt);
  EXPECT_EQ(ShareText(first.share, '.'), "50.00");
  first = RecomputeFirstRow({"99", "2500", "", "10"});
  EXPECT_EQ(first.stopped_at, 2);
}

// Item numbers continue from the highest stored: 1 when empty, 4 after items 1 to 3.
TEST_P(CostSharingTest, PresetsComeFromTheCostDistributionItems) {
  auto& acc = v->fx.acc();
  EXPECT_EQ(NextCostItemNo(acc), 1);
  const auto line = [](int share, std::optional<std::int64_t> acc_no, std::optional<std::int64_t> dept = {},
                       std::optional<std::int64_t> dim1 = {}) {
    return CostLine{share, acc_no, {dept, dim1, std::nullopt, std::nullopt}};
  };
  AddItem(1, 5, "Later by sort number", {line(10000, 3000)});
  AddItem(2, 1, "Office rent shared by department and project",
          {line(6000, 7000, 100), line(2000, -12), line(4000, {}, {}, 10)});
  AddItem(3, 1, "No usable line", {line(10000, -12)});
  EXPECT_EQ(NextCostItemNo(acc), 4);

  const auto stored = ReadCostLines(acc, 2);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1], line(2000, -12));

  // Presets follow sort number, so item 2 (sort 1) comes before item 1 (sort 5), with its caption
  // cut to 25 characters. Item 3 has only a debtor line and yields no used preset, so slot 2 stays
  // unused.
  const auto presets = ReadPresets(acc);
  EXPECT_EQ(presets[0].caption, "Office rent shared by dep");
  ASSERT_EQ(presets[0].targets.size(), 2u);  // the debtor/creditor line is skipped
  EXPECT_EQ(presets[0].targets[0], Target(6000, "7000", {"100", "", "", ""}));
  EXPECT_EQ(presets[0].targets[1], Target(4000, "", {"", "10", "", ""}));
  EXPECT_EQ(presets[1].caption, "Later by sort number");
  EXPECT_FALSE(presets[2].used());

  // Replacing an item's lines under a new number leaves nothing under the old one.
  ReplaceCostLines(acc, 2, 7, {line(10000, 7000)});
  EXPECT_TRUE(ReadCostLines(acc, 2).empty());
  EXPECT_EQ(ReadCostLines(acc, 7), std::vector<CostLine>{line(10000, 7000)});
}

// "33.34" becomes 3334, "*12" becomes acc_no -12 and "100" becomes department 100. GridRowOf turns
// the stored line back into the same row. An account of "12a" is refused with column 1 reported as
// bad.
TEST_P(CostSharingTest, GridRowsConvertToStoredLines) {
  auto& acc = v->fx.acc();
  CostGridRow row{"33.34", "*12", {"100", "10", "", ""}};
  CostRowProblem problem;
  const auto stored = CostLineOf(acc, row, &problem);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->share, 3334);
  EXPECT_EQ(stored->acc_no, -12);
  EXPECT_EQ(stored->dims[0], 100);
  EXPECT_EQ(GridRowOf(acc, *stored, '.'), row);

  row.account = "12a";
  EXPECT_FALSE(CostLineOf(acc, row, &problem));
  EXPECT_EQ(problem.message, "Error in Account Number");
  EXPECT_EQ(problem.bad_column, 1);
}

QV_ON_EVERY_BACKEND(CostSharingTest);

}  // namespace
}  // namespace qv::vouchers
