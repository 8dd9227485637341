/*
 * Builds the share presets from the cost distribution items, packs them into tblOption.ShareCosts
 * and back, and splits the open voucher line over a preset's targets. ReadPresets walks tblCostM,
 * reads each item's tblCostD lines through ReadCostLines and turns each line into a target with
 * TargetOf. SerializePresets and DeserializePresets use Writer and Reader for a little-endian,
 * fixed-width layout. ApplyShare stores the table before it acts, then rewrites the open line and
 * adds one line per further target through VoucherModel. The grid helpers convert between typed
 * rows and CostLine values, and ReplaceCostLines rewrites an item's stored lines.
 */
#include "vouchers/cost_sharing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/key_codes.h"
#include "accounting/table_services.h"
#include "base/text.h"
#include "money/rounding.h"
#include "users/users.h"
#include "vouchers/voucher_model.h"

namespace qv::vouchers {
namespace {

constexpr int kTextWidth = 44;  // the remembered text of the shared line
// The order matches CostLine::dims and the key-code levels kFirstDimLevel..kFirstDimLevel+3.
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
constexpr int kFirstDimLevel = 2;  // department; Dim1..Dim3 follow

// Cuts a UTF-8 text to at most `width` bytes without splitting a character.
std::string CutBytes(std::string_view s, std::size_t width) {
  // When the text is too long, s[width] is the first byte past the cut. A continuation byte
  // (10xxxxxx) there means the cut is inside a character, so the end steps back to its lead byte.
  // Example: "aé" (61 C3 A9) at width 2 gives s[2]=A9, so end becomes 1 and the result is "a".
  if (s.size() <= width) return std::string(s);
  std::size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end));
}

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  // Little-endian, low byte first; only the low 16 bits of `value` are kept.
  void U16(int value) {
    out_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  // A field always takes width+1 bytes: a length byte, the cut text, then zero padding. A target
  // is 2 + 5×7 = 37 bytes, and a preset is 26 + 2 + 9×37 = 361.
  void ShortString(std::string_view s, std::size_t width) {
    const std::string cut = CutBytes(s, width);
    out_.push_back(static_cast<std::uint8_t>(cut.size()));
    out_.insert(out_.end(), cut.begin(), cut.end());
    out_.insert(out_.end(), width - cut.size(), 0);
  }
  void Zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

 private:
  std::vector<std::uint8_t>& out_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  int U16() {
    const int value = in_[pos_] | (in_[pos_ + 1] << 8);
    pos_ += 2;
    return value;
  }
  // The stored length is capped at `width`, and the position always moves a whole field (width+1)
  // on, whatever the length, so the next field starts where the writer put it.
  std::string ShortString(std::size_t width) {
    const std::size_t length = std::min<std::size_t>(in_[pos_], width);
    std::string s(reinterpret_cast<const char*>(in_.data() + pos_ + 1), length);
    pos_ += width + 1;
    return s;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

// A null field gives nullopt, so a null AccNo stays apart from a stored 0.
std::optional<std::int64_t> OptionalInt(const db::Table& t, const char* field) {
  if (t.IsNull(field)) return std::nullopt;
  return t.AsInt(field);
}

// A stored line as a target; nullopt for a line a share cannot use.
std::optional<ShareTarget> TargetOf(accounting::Accounting& acc, const CostLine& line) {
  ShareTarget target;
  // Clamped to 0..65535 so the share fits the u16 of the byte layout.
  target.share = static_cast<std::uint16_t>(std::clamp(line.share, 0, 0xFFFF));
  // A negative account number marks a debtor/creditor, and such a line is never a target.
  if (line.acc_no && *line.acc_no < 0) return std::nullopt;
  if (line.acc_no && *line.acc_no > 0) target.account = std::to_string(*line.acc_no);
  for (int i = 0; i < 4; ++i) {
    if (line.dims[i] && *line.dims[i] != 0)
      target.codes[i] = text::Trim(acc.codes().NumberToKeyText(kFirstDimLevel + i, *line.dims[i]));
  }
  // Any account or code longer than 6 bytes would be cut on storing, so the whole line is dropped
  // instead.
  auto too_wide = [](const std::string& s) { return s.size() > static_cast<std::size_t>(kTargetFieldWidth); };
  if (too_wide(target.account) || std::any_of(target.codes.begin(), target.codes.end(), too_wide)) return std::nullopt;
  return target;
}

}  // namespace

std::vector<std::uint8_t> SerializePresets(const PresetTable& table) {
  std::vector<std::uint8_t> out;
  out.reserve(kPresetTableBytes);
  Writer w(out);
  for (const auto& preset : table) {
    w.ShortString(preset.caption, kCaptionWidth);
    // Targets past the ninth are dropped. The empty slots are zero-filled below, so every preset
    // takes exactly kPresetBytes.
    const auto count = std::min<std::size_t>(preset.targets.size(), kTargetsPerPreset);
    w.U16(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      const auto& target = preset.targets[i];
      w.U16(target.share);
      w.ShortString(target.account, kTargetFieldWidth);
      for (const auto& code : target.codes) w.ShortString(code, kTargetFieldWidth);
    }
    w.Zeros((kTargetsPerPreset - count) * kTargetBytes);
  }
  return out;
}

PresetTable DeserializePresets(std::span<const std::uint8_t> bytes) {
  PresetTable table;
  // Only whole 361-byte blocks are read. For example, 800 bytes fill presets 0 and 1 (722 bytes),
  // and the rest stay default and unused.
  for (int p = 0; p < kPresetCount && (p + 1) * kPresetBytes <= bytes.size(); ++p) {
    Reader r(bytes.subspan(p * kPresetBytes, kPresetBytes));
    auto& preset = table[p];
    preset.caption = r.ShortString(kCaptionWidth);
    // A count above nine is cut to nine, so no read goes past the block.
    const int count = std::min(r.U16(), kTargetsPerPreset);
    for (int i = 0; i < count; ++i) {
      ShareTarget target;
      target.share = static_cast<std::uint16_t>(r.U16());
      target.account = r.ShortString(kTargetFieldWidth);
      for (auto& code : target.codes) code = r.ShortString(kTargetFieldWidth);
      preset.targets.push_back(std::move(target));
    }
  }
  return table;
}

PresetTable ReadPresets(accounting::Accounting& acc) {
  // The register is small; the eleven first items by SortNo are kept while
  // walking it in number order.
  struct Item {
    std::int64_t sort_no;
    std::int64_t no;
    std::string name;
  };
  std::vector<Item> items;
  auto items_cursor = acc.services().MakeOpenTableCopy(acc.table("tblCostM"));
  items_cursor->SetIndex("idxNo");
  for (items_cursor->First(); !items_cursor->Eof(); items_cursor->Next()) {
    const std::string name = text::Trim(items_cursor->AsString("Name"));
    // An item whose name is blank after trimming is never a preset.
    if (name.empty()) continue;
    items.push_back(
        {items_cursor->IsNull("SortNo") ? 0 : items_cursor->AsInt("SortNo"), items_cursor->AsInt("No"), name});
  }
  // A stable sort on (SortNo, No). Items sharing a SortNo keep number order, and a null SortNo
  // sorts as 0.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return std::tie(a.sort_no, a.no) < std::tie(b.sort_no, b.no); });

  PresetTable table;
  int next = 0;
  for (const auto& item : items) {
    // A slot is taken only by a used preset, so an item with no usable line does not leave a gap.
    if (next == kPresetCount) break;
    SharePreset preset;
    preset.caption = CutBytes(item.name, kCaptionWidth);
    for (const auto& line : ReadCostLines(acc, item.no)) {
      // Lines past the ninth usable one are ignored, while skipped lines do not count.
      if (preset.targets.size() == kTargetsPerPreset) break;
      if (auto target = TargetOf(acc, line)) preset.targets.push_back(std::move(*target));
    }
    if (preset.used()) table[next++] = std::move(preset);
  }
  return table;
}

Result<void> StorePresets(accounting::Accounting& acc, const PresetTable& table) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageVouchers)
    return Error{"You don't have sufficient rights to store the cost sharing presets."};
  auto bytes = SerializePresets(table);
  // The 3971 table bytes are padded with 29 zeros to the 4000 bytes of ShareCosts.
  bytes.resize(kShareCostsBytes, 0);
  auto& options = acc.table("tblOption");
  try {
    options.First();
    // Only the first options record is written.
    if (options.Eof()) return Error{"The preferences record is missing."};
    options.Edit();
    options.Set("ShareCosts", db::Value{std::move(bytes)});
    options.Post();
  } catch (const EngineError& e) {
    // The edit is cancelled before either outcome. A lost connection goes on to the caller as an
    // exception, and any other engine error becomes the refusal's message.
    options.Cancel();
    if (e.code() == engine_code::kConnectionLost) throw;
    return Error{e.what()};
  }
  return Ok();
}

int PresetIndex(ShareButton button, bool shift, bool ctrl) {
  // Ctrl wins over Shift. Example: button B with Shift gives 2 + 1 = 3, and with Shift and Ctrl it
  // gives 4 + 1 = 5.
  const int offset = ctrl ? 4 : (shift ? 2 : 0);
  return offset + static_cast<int>(button);
}

std::optional<int> CaptionPreset(bool pressed, bool shift, bool ctrl) {
  if (pressed) {
    if (shift && !ctrl) return 2;
    if (ctrl && !shift) return 4;
    return std::nullopt;
  }
  if (!shift && !ctrl) return 0;
  return std::nullopt;
}

bool ShareEnabled(const VoucherLine& line) { return !line.cost_shared && !line.balance_sheet; }

namespace {

// The amount of a share line: the read-only state of a shared line must not
// swallow the amount, so the bit is set only after it.
void SetSharedAmount(VoucherModel& model, double amount, bool debit) {
  model.SetCostShared(false);
  model.SetAmount(amount);
  model.SetCostShared(true);
  model.SetDebit(debit);
}

}  // namespace

Result<void> ApplyShare(VoucherModel& model, const PresetTable& table, int preset_index, Messages& messages) {
  // An empty error means no message was shown.
  if (!model.current().is_open() || !model.CanSave()) return Error{""};
  // The open line must pass KeepLine and be opened again before its fields are read. Either
  // refusal is returned unchanged.
  if (auto kept = model.KeepLine(); !kept) return kept;
  if (auto opened = model.OpenLine(); !opened) return opened;

  // The table is stored before the index is checked, so even an unused or out-of-range preset
  // saves it.
  if (auto stored = StorePresets(model.accounting(), table); !stored) {
    messages.Error(stored.error());
    return stored;
  }
  if (preset_index < 0 || preset_index >= kPresetCount || !table[preset_index].used()) return Ok();
  const SharePreset& preset = table[preset_index];

  // This is a copy taken before any SetField, so later targets fall back to the line's original
  // account, codes and text.
  const VoucherLine shared = model.current().fields;
  const std::string account = text::Trim(shared.account_text);
  std::array<std::string, 4> codes;
  for (int i = 0; i < 4; ++i) codes[i] = CutBytes(shared.dim_codes[i], kTargetFieldWidth);
  const std::string line_text = text::Left(shared.text, kTextWidth);
  const bool debit = shared.debit;
  const double x = shared.amount;
  const int decimals = model.decimals();

  // A '*' in the account marks a debtor/creditor, the same form CostLineOf parses.
  if (account.find('*') != std::string::npos) {
    const std::string message = "Cannot apply cost sharing on a balance account!";
    messages.Error(message);
    return Error{message};
  }

  // Example: amount 100.00, share 3333, decimals 2 gives 33.33.
  const auto share_of = [&](const ShareTarget& t) { return money::RoundTo(t.share * x / kWholeShare, decimals); };
  const ShareTarget& first = preset.targets.front();
  // Only non-empty target fields overwrite the open line, and its text stays as it was.
  if (!first.account.empty()) model.SetField(Field::kAccount, first.account);
  for (int i = 0; i < 4; ++i)
    if (!first.codes[i].empty()) model.SetField(DimField(i), first.codes[i]);
  const double first_amount = share_of(first);
  SetSharedAmount(model, first_amount, debit);
  // rest is what the later targets share. With a single target it is never used, so the line keeps
  // only that target's share.
  double rest = x - first_amount;

  const int count = static_cast<int>(preset.targets.size());
  for (int i = 1; i < count; ++i) {
    const ShareTarget& target = preset.targets[i];
    // A refused AddLine ends the share, and the lines already made stay in the voucher.
    if (auto added = model.AddLine(); !added) return added;
    model.SetField(Field::kAccount, target.account.empty() ? account : target.account);
    for (int d = 0; d < 4; ++d) model.SetField(DimField(d), target.codes[d].empty() ? codes[d] : target.codes[d]);
    model.SetField(Field::kText, line_text);
    // The last target takes the remainder, so the lines add up to the amount exactly. Shares
    // 3333/3333/3334 on 100.00 give 33.33, 33.33 and then 33.34.
    double amount = rest;
    if (i < count - 1) {
      amount = share_of(target);
      rest -= amount;
    }
    SetSharedAmount(model, amount, debit);
  }
  // The last line is only kept here, and its refusal is the result.
  return model.KeepLine();
}

std::string ShareText(int hundredths, char separator) {
  const bool negative = hundredths < 0;
  const int magnitude = negative ? -hundredths : hundredths;
  // The cents are padded to two digits. Example: -5 gives magnitude 5, cents "05", and the text
  // "-0.05".
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + separator + cents;
}

std::optional<int> ReadShareText(std::string_view cell) {
  // A cell is read as its digits alone; a runaway number stops at a bound
  // that keeps every sum of shares within range.
  constexpr long long kBound = 99'999'999;
  bool any = false;
  long long value = 0;
  for (char c : cell) {
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    any = true;
    // Every non-digit is skipped, so "12a3" reads 123 and "1.2.3" also reads 123.
    value = std::min(value * 10 + (c - '0'), kBound);
  }
  if (!any) return std::nullopt;
  return static_cast<int>(value);
}

FirstRowShare RecomputeFirstRow(const std::vector<std::string>& cells) {
  FirstRowShare out;
  long long sum = 0;
  // Index 0 is the first row itself, so only the later rows are summed.
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const auto share = ReadShareText(cells[i]);
    if (!share) {
      // At a later row without a digit the share stays 0 and the row index is returned.
      out.stopped_at = static_cast<int>(i);
      return out;
    }
    sum += *share;
  }
  // Example: later rows 2500 and 3000 give 10000 - 5500 = 4500. A sum above 10000 gives a negative
  // share, bounded at -99,999,999, and no later rows give 10000.
  out.share = static_cast<int>(std::clamp<long long>(kWholeShare - sum, -99'999'999, kWholeShare));
  return out;
}

bool CostGridRow::empty() const {
  // A cell holding only spaces counts as blank.
  auto blank = [](const std::string& s) { return text::Trim(s).empty(); };
  return blank(percentage) && blank(account) && std::all_of(codes.begin(), codes.end(), blank);
}

std::optional<CostLine> CostLineOf(accounting::Accounting& acc, const CostGridRow& row, CostRowProblem* problem) {
  CostLine line;
  // A percentage without digits becomes share 0 and is not refused.
  line.share = ReadShareText(row.percentage).value_or(0);
  const auto refuse = [&](std::string message, int column) -> std::optional<CostLine> {
    if (problem) *problem = {std::move(message), column};
    return std::nullopt;
  };
  const std::string account = text::Trim(row.account);
  if (!account.empty()) {
    // "*123" is stored as -123, a debtor/creditor. "0", "-5" or a non-number is refused on column
    // 1.
    const bool debcred = account.front() == '*';
    const auto no = text::ParseInt(debcred ? std::string_view(account).substr(1) : std::string_view(account));
    if (!no || *no <= 0) return refuse("Error in Account Number", 1);
    line.acc_no = debcred ? -*no : *no;
  }
  for (int i = 0; i < 4; ++i) {
    const std::string code = text::Trim(row.codes[i]);
    if (code.empty()) continue;
    // A code that maps to no positive number is refused on its column, 2 for the department up to
    // 5 for Dim3.
    const std::int64_t no = acc.codes().KeyTextToNumber(kFirstDimLevel + i, code);
    if (no <= 0)
      return refuse("Error in " + acc.codes().LevelCaption(acc.state.prog_lang, kFirstDimLevel + i, false), 2 + i);
    line.dims[i] = no;
  }
  return line;
}

CostGridRow GridRowOf(accounting::Accounting& acc, const CostLine& line, char separator) {
  CostGridRow row;
  row.percentage = ShareText(line.share, separator);
  // A null or zero account leaves the cell blank.
  if (line.acc_no && *line.acc_no != 0) row.account = accounting::AccountNumberText(*line.acc_no);
  for (int i = 0; i < 4; ++i)
    if (line.dims[i] && *line.dims[i] != 0)
      row.codes[i] = text::Trim(acc.codes().NumberToKeyText(kFirstDimLevel + i, *line.dims[i]));
  return row;
}

std::int64_t NextCostItemNo(accounting::Accounting& acc) {
  // The next item number follows the highest No found through idxNo.
  return acc.services().FFLastNumber(acc.table("tblCostM"), "idxNo", "No") + 1;
}

std::vector<CostLine> ReadCostLines(accounting::Accounting& acc, std::int64_t item_no) {
  auto cursor = acc.services().MakeOpenTableCopy(acc.table("tblCostD"));
  cursor->SetIndex("idxParent");
  // The range on idxParent limits the cursor to this item's lines.
  cursor->SetRange({db::Value{item_no}}, {db::Value{item_no}});
  std::vector<CostLine> lines;
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    CostLine line;
    // Percentage is stored in percent, so 33.33 becomes share 3333.
    line.share = static_cast<int>(std::lround(cursor->AsFloat("Percentage") * 100.0));
    line.acc_no = OptionalInt(*cursor, "AccNo");
    for (int i = 0; i < 4; ++i) line.dims[i] = OptionalInt(*cursor, kDimFields[i]);
    lines.push_back(line);
  }
  return lines;
}

void ReplaceCostLines(accounting::Accounting& acc, std::optional<std::int64_t> old_no, std::int64_t new_no,
                      const std::vector<CostLine>& lines) {
  auto cursor = acc.services().MakeOpenTableCopy(acc.table("tblCostD"));
  cursor->SetIndex("idxParent");
  // Taking the first record of the range again after each delete empties it, whatever the cursor
  // does after a Delete. The range is then cancelled so the next range and the number lookup see
  // the whole table.
  auto drop = [&](std::int64_t parent) {
    cursor->SetRange({db::Value{parent}}, {db::Value{parent}});
    while (!cursor->IsEmpty()) {
      cursor->First();
      cursor->Delete();
    }
    cursor->CancelRange();
  };
  if (old_no) drop(*old_no);
  // Lines already under a different new_no are dropped too, so the item does not pick up stray
  // lines.
  if (!old_no || *old_no != new_no) drop(new_no);

  // Numbers go on from the table's highest No. With 40 as the highest, three lines get 41, 42 and
  // 43.
  std::int64_t no = acc.services().FFLastNumber(*cursor, "idxNo", "No");
  for (const auto& line : lines) {
    cursor->Append();
    cursor->Set("No", db::Value{++no});
    cursor->Set("ParentNo", db::Value{new_no});
    cursor->Set("AccNo", line.acc_no ? db::Value{*line.acc_no} : db::Value{});
    for (int i = 0; i < 4; ++i) cursor->Set(kDimFields[i], line.dims[i] ? db::Value{*line.dims[i]} : db::Value{});
    // Share 3333 is stored as Percentage 33.33.
    cursor->Set("Percentage", db::Value{line.share / 100.0});
    cursor->Post();
  }
}

}  // namespace qv::vouchers
