#pragma once
// Cost sharing: splitting the amount of the voucher line being entered over
// up to nine accounts and dimension combinations by fixed shares, with the
// presets the two share buttons apply, their stored byte layout, and the
// arithmetic and storage of the cost distribution items the presets are
// read from.
//
// Where the presets come from: the cost distribution items of the
// accounting. The items of tblCostM in SortNo-then-No order fill presets
// 0..10 (a null SortNo counts as 0); the caption is the item's Name cut to
// 25 bytes. Each tblCostD line of the item, in its stored order (idxParent),
// is one target, at most nine: share = round(Percentage x 100), account =
// AccNo in decimal (empty for null or 0), department and Dim1..Dim3 = the
// codes of DeptNo..Dim3No (empty for null or 0, the line keeps its own). A
// line on a debtor/creditor (negative AccNo) or whose account or codes do
// not fit the 6 characters of a target is skipped: a share never posts to a
// sub-ledger. An item without a name or without any usable line is no preset.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/messages.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

class VoucherModel;
struct VoucherLine;

// A share is a count of hundredths of a percent; 10000 is 100 %.
inline constexpr int kWholeShare = 10000;
inline constexpr int kTargetsPerPreset = 9;
inline constexpr int kPresetCount = 11;
inline constexpr int kTargetFieldWidth = 6;
inline constexpr int kCaptionWidth = 25;
inline constexpr std::size_t kTargetBytes = 37;
inline constexpr std::size_t kPresetBytes = 361;
inline constexpr std::size_t kPresetTableBytes = kPresetCount * kPresetBytes;  // 3971
inline constexpr std::size_t kShareCostsBytes = 4000;                          // tblOption.ShareCosts

struct ShareTarget {
  std::uint16_t share = 0;
  std::string account;               // as typed in the voucher editor; empty keeps the line's own
  std::array<std::string, 4> codes;  // department, Dim1..Dim3; empty keeps the line's own
  bool operator==(const ShareTarget&) const = default;
};

struct SharePreset {
  std::string caption;               // empty: the preset is unused
  std::vector<ShareTarget> targets;  // at most kTargetsPerPreset
  bool used() const { return !caption.empty() && !targets.empty(); }
  bool operator==(const SharePreset&) const = default;
};

using PresetTable = std::array<SharePreset, kPresetCount>;

// The table's 3971 bytes: per preset the caption (length byte + 25 bytes),
// the target count (u16 little-endian) and nine targets of share (u16
// little-endian) and five short strings (length byte + 6 bytes). Texts are
// cut to their width on a character boundary; unused bytes are zero.
std::vector<std::uint8_t> SerializePresets(const PresetTable& table);
// Reads bytes laid out as above; a block shorter than the table gives the
// presets it holds whole, lengths and counts beyond their widths are cut.
PresetTable DeserializePresets(std::span<const std::uint8_t> bytes);

// The presets of the accounting's cost distribution items (see above), read
// through cursors of their own.
PresetTable ReadPresets(accounting::Accounting& acc);
// Writes the table into tblOption.ShareCosts (4000 bytes, the rest zero) and
// posts the options record. Refused (nothing written) unless the logged-in
// user may enter vouchers.
Result<void> StorePresets(accounting::Accounting& acc, const PresetTable& table);

enum class ShareButton { kA = 0, kB = 1 };
// The preset a button applies with the modifiers held: A 0/2/4, B 1/3/5 for
// none/Shift/Ctrl; Ctrl decides when both are held.
int PresetIndex(ShareButton button, bool shift, bool ctrl);
// The preset whose caption button A shows after a key event (B shows the
// next one): 2 on a press with exactly Shift, 4 with exactly Ctrl, 0 on a
// release with neither; nullopt when the captions stay as they are.
std::optional<int> CaptionPreset(bool pressed, bool shift, bool ctrl);
// The share buttons are enabled for an open line with neither the
// cost-shared nor the balance-sheet bit.
bool ShareEnabled(const VoucherLine& line);

// Applies preset `preset` of `table` to the open line of `model` (refused
// without a message when the voucher cannot be saved), in order:
// the open line is validated (a refusal ends the share with its message);
// the table is stored (StorePresets); an unused preset ends here; a line on
// a debtor/creditor shows the error "Cannot apply cost sharing on a balance
// account!" and stays as it was; the open line becomes the first target,
// every further target a new line with the shared line's account, codes
// and text where the target leaves them empty, each with the amount
// round(share x amount / 10000) at the amount decimals except the last,
// which takes what is left; every line gets the cost-shared bit and the
// shared line's side. The last line is kept; a refusal of any line ends
// the share with its message, the lines made so far staying. The error is
// the text shown, or empty when nothing was shown.
Result<void> ApplyShare(VoucherModel& model, const PresetTable& table, int preset, Messages& messages);

// --- the cost distribution editor's grid ---

// 8571 -> "85.71" with `separator` '.'; negatives keep their sign.
std::string ShareText(int hundredths, char separator);
// The digits of a percentage cell, in order, as a whole number of
// hundredths: "85.71" and "85,71" read 8571, "85" reads 85; nullopt when the
// cell holds no digit (or more than fit a share).
std::optional<int> ReadShareText(std::string_view cell);

struct FirstRowShare {
  int share = 0;                  // 10000 - the sum of the later rows
  std::optional<int> stopped_at;  // the first later row without a digit (index into the cells)
};
// `cells` are the percentage cells of all line rows, the first included;
// the first row's share is recomputed from the others.
FirstRowShare RecomputeFirstRow(const std::vector<std::string>& cells);

// One stored line of a cost distribution item (tblCostD).
struct CostLine {
  int share = 0;                                    // hundredths; Percentage = share / 100
  std::optional<std::int64_t> acc_no;               // negative for a debtor/creditor
  std::array<std::optional<std::int64_t>, 4> dims;  // DeptNo..Dim3No
  bool operator==(const CostLine&) const = default;
};

// One grid row as typed: percentage, account and the four codes.
struct CostGridRow {
  std::string percentage;
  std::string account;
  std::array<std::string, 4> codes;
  bool empty() const;
  bool operator==(const CostGridRow&) const = default;
};

// A grid row as stored; the error is "Error in Account Number" or "Error in "
// + the level's name for a text that names no number, with the column
// (1 account, 2..5 the codes) in `bad_column`.
struct CostRowProblem {
  std::string message;
  int bad_column = 0;
};
std::optional<CostLine> CostLineOf(accounting::Accounting& acc, const CostGridRow& row, CostRowProblem* problem);
// A stored line as the grid shows it.
CostGridRow GridRowOf(accounting::Accounting& acc, const CostLine& line, char separator);

// The highest No of tblCostM (idxNo) + 1, or 1 for an empty table.
std::int64_t NextCostItemNo(accounting::Accounting& acc);
// The lines of item `item_no` in their stored order.
std::vector<CostLine> ReadCostLines(accounting::Accounting& acc, std::int64_t item_no);
// Replaces the lines of item `old_no` (and any left under `new_no`) by
// `lines` under `new_no`, numbered on from the highest No of tblCostD. The
// caller holds the transaction.
void ReplaceCostLines(accounting::Accounting& acc, std::optional<std::int64_t> old_no, std::int64_t new_no,
                      const std::vector<CostLine>& lines);

}  // namespace qv::vouchers
