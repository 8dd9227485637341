/*
 * Builds the voucher editor's lookup lists and stores its favourite texts and entry shortcuts.
 * EntryLookup::For sends each line field to a builder that positions a cursor, cached per register
 * and index, on the exact key, the nearest padded key or the first row. ReadAround then collects
 * up to 15 rows before that row and up to 40 from it into a LookupWindow; favourites are instead
 * read whole from the start. StoreFavourite and StoreEntryShortcuts check rights and their values
 * before posting, the first through a cursor of its own followed by a refresh of the data module's
 * cursor. The date-picker and period-entry helpers work on their arguments alone.
 */
#include "vouchers/entry_aids.h"

#include <algorithm>
#include <chrono>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "users/users.h"

namespace qv::vouchers {
namespace {

// Register for each dimension index: 0 is the department and 1..3 are Dim1..Dim3; the matching
// level number, as passed to the profile and codes, is index + 2.
constexpr const char* kDimTables[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
// The favourite list is kept by hand and holds a few dozen texts; the cap
// only guards the editor against a register filled by mistake.
constexpr int kMaxFavourites = 500;
// A partly typed number is padded with trailing zeros to this width before the nearest search, so
// "12" looks up account 1200 and debtor/creditor 12000.
constexpr int kAccountDigits = 4;
constexpr int kDebCredDigits = 5;

// Empty text counts as not a number, so an empty field makes Ledger and the numeric dimension
// lookup start at the first row.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Pads with the digit '0', not spaces; a text already at or over the width comes back unchanged.
std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), '0');
  return text;
}

// Moves one row in the list's order; false when there is no further row.
bool Step(db::Table& t, bool forward) {
  if (forward) {
    t.Next();
    return !t.Eof();
  }
  t.Prior();
  return !t.Bof();
}

// The rows around the cursor's record: up to kLookupRowsBefore before it and
// kLookupRowsAfter from it on, in index order.
template <class Make>
void ReadAround(db::Table& t, LookupWindow& window, Make make) {
  // Reset first, so an empty register yields no entries and current -1.
  window.entries.clear();
  window.current = -1;
  if (t.IsEmpty()) return;
  const db::Bookmark mark = t.GetBookmark();
  std::vector<LookupEntry> before;
  while (static_cast<int>(before.size()) < kLookupRowsBefore && Step(t, false)) before.push_back(make(t));
  // Rows were gathered walking backwards, so reversing restores index order; the backward walk
  // also moved the cursor, hence the return to the bookmark.
  std::reverse(before.begin(), before.end());
  t.GotoBookmark(mark);
  window.entries = std::move(before);
  // current indexes the positioned record: with the cursor on the third row of the index, only two
  // rows precede it, so current is 2.
  window.current = static_cast<int>(window.entries.size());
  bool more = true;
  // The positioned record is read first, then up to 39 following rows; the loop stops as soon as
  // Step reports the end, so the last row is not read twice.
  for (int i = 0; more && i < kLookupRowsAfter; ++i) {
    window.entries.push_back(make(t));
    more = Step(t, true);
  }
}

// Reads at most the first nine digits, which keeps the value well inside int64: "12345678901"
// gives 123456789. Every caller passes only text that AllDigits accepted.
std::int64_t ParseNumber(std::string_view digits) {
  std::int64_t n = 0;
  for (char c : digits.substr(0, 9)) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

int MakeShortCut(int key, bool shift, bool ctrl, bool alt) {
  // A key outside 1..255 has no shortcut code; with Ctrl, key 0x41 gives 0x4041.
  if (key <= 0 || key > 0xFF) return 0;
  return key | (shift ? kShortCutShift : 0) | (ctrl ? kShortCutCtrl : 0) | (alt ? kShortCutAlt : 0);
}

EntryLookup::EntryLookup(accounting::Accounting& acc) : acc_(acc) {}
EntryLookup::~EntryLookup() = default;

db::Table& EntryLookup::Cursor(const std::string& component, const std::string& index) {
  // One cursor per register and index pair, created on first use and kept for the lookup's
  // lifetime; it keeps its last position between calls, so every builder repositions it first.
  auto& slot = cursors_[component + "/" + index];
  if (!slot) slot = acc_.codes().Cursor(component, index);
  return *slot;
}

LookupWindow EntryLookup::For(Field field, std::string_view typed, bool favourites) {
  switch (field) {
    case Field::kText: return favourites ? Favourites(typed) : Texts(typed);
    // A leading "*" switches to debtors/creditors and is stripped, so "*120" searches them for
    // 120.
    case Field::kAccount: return !typed.empty() && typed.front() == '*' ? DebCreds(typed.substr(1)) : Accounts(typed);
    case Field::kDept: return Dimension(0, typed);
    case Field::kDim1: return Dimension(1, typed);
    case Field::kDim2: return Dimension(2, typed);
    case Field::kDim3: return Dimension(3, typed);
    default: return {};
  }
}

LookupWindow EntryLookup::Favourites(std::string_view typed) {
  LookupWindow window;
  window.kind = LookupKind::kFavourites;
  auto& t = Cursor("tblFavText", "idxSortNo");
  // Reread from the start each time: the favourite list is shown whole in SortNo order, up to
  // kMaxFavourites, not as a window.
  t.First();
  const std::string wanted = text::Upper(text::Trim(typed));
  for (bool more = !t.IsEmpty(); more && static_cast<int>(window.entries.size()) < kMaxFavourites;
       more = Step(t, true)) {
    LookupEntry e;
    e.value = t.AsString("Text");
    e.shown = e.value;
    e.number = t.AsInt("No");
    e.dont_jump = t.AsBool("DontJump");
    // Matching ignores case and surrounding blanks; only the first matching text becomes current,
    // and without a match current falls back to the first entry.
    if (!window.exact && !wanted.empty() && text::Upper(text::Trim(e.value)) == wanted) {
      window.exact = true;
      window.current = static_cast<int>(window.entries.size());
    }
    window.entries.push_back(std::move(e));
  }
  if (window.current < 0 && !window.entries.empty()) window.current = 0;
  return window;
}

LookupWindow EntryLookup::Texts(std::string_view typed) {
  LookupWindow window;
  window.kind = LookupKind::kTexts;
  auto& t = Cursor("tblTransTxt", "idxText");
  const std::string text(typed);
  // The exact search uses the text as typed; only a miss retries as the nearest key to the
  // upper-case text.
  if (text.empty()) {
    t.FindNearest({std::string("!")});
  } else if (t.FindKey({text})) {
    window.exact = true;
  } else {
    t.FindNearest({text::Upper(text)});
  }
  ReadAround(t, window, [](db::Table& r) {
    return LookupEntry{r.AsString("Text"), r.AsString("Text"), r.AsInt("No"), false};
  });
  return window;
}

LookupWindow EntryLookup::Accounts(std::string_view typed) {
  return Ledger(LookupKind::kAccounts, "tblAccount", typed, kAccountDigits, 1);
}

// Debtors/creditors are stored negative on a descending index: the index runs
// in shown order, and the nearest entry at or after a key is at or above the
// shown number.
LookupWindow EntryLookup::DebCreds(std::string_view digits) {
  return Ledger(LookupKind::kDebCreds, "tblDebCrd", digits, kDebCredDigits, -1);
}

LookupWindow EntryLookup::Ledger(LookupKind kind, const std::string& component, std::string_view digits,
                                 std::size_t pad_to, int sign) {
  LookupWindow window;
  window.kind = kind;
  auto& t = Cursor(component, "idxNo");
  // Anything that is not purely digits, an empty field included, shows the register from its first
  // row.
  if (!AllDigits(digits)) {
    t.First();
  } else if (t.FindKey({sign * ParseNumber(digits)})) {
    window.exact = true;
  } else {
    // A miss pads before the nearest search: accounts typed "12" look for 1200, and
    // debtors/creditors typed "12" look for the stored key -12000.
    t.FindNearest({sign * ParseNumber(PadRight(std::string(digits), pad_to))});
  }
  // component is captured by reference; ReadAround runs inside this call, so the reference stays
  // valid. Each entry's value is the number text of the stored No, shown with the record's name.
  ReadAround(t, window, [this, &component](db::Table& r) {
    const std::string no = accounting::AccountNumberText(r.AsInt("No"));
    return LookupEntry{no, no + "  " + acc_.display_texts().NameText(component, r.record()), r.AsInt("No"), false};
  });
  return window;
}

LookupWindow EntryLookup::Dimension(int index, std::string_view typed) {
  LookupWindow window;
  window.kind = LookupKind::kDimension;
  window.level_index = index;
  // A hidden level gives an empty window that still names its kind and level, with current -1.
  if (!acc_.codes().ShowLevelControls(index)) return window;
  const int level = index + 2;
  const std::string component = kDimTables[index];
  // Width of the level's number mask; a missed code or number is padded with '0' to it, so code
  // "AB" with a four-character mask looks for "AB00".
  const std::size_t width = acc_.profile().NumberMask(level).size();
  // Alphanumeric levels search the code index with the code trimmed and in upper case; other
  // levels search the number index as the ledger lookup does.
  if (acc_.codes().IsAlphaLevelNo(level)) {
    auto& t = Cursor(component, "idxCode");
    const std::string code = text::Upper(text::Trim(typed));
    if (code.empty()) {
      t.First();
    } else if (t.FindKey({code})) {
      window.exact = true;
    } else {
      t.FindNearest({PadRight(code, width)});
    }
    ReadAround(t, window, [&](db::Table& r) {
      const std::string key = acc_.codes().NumberToKeyText(level, r.AsInt("No"));
      return LookupEntry{key, key + "  " + acc_.display_texts().NameText(component, r.record()), r.AsInt("No"), false};
    });
    return window;
  }
  auto& t = Cursor(component, "idxNo");
  // Non-digit text, empty included, starts the list at the level's first record.
  if (!AllDigits(typed)) {
    t.First();
  } else if (t.FindKey({ParseNumber(typed)})) {
    window.exact = true;
  } else {
    t.FindNearest({ParseNumber(PadRight(std::string(typed), width))});
  }
  ReadAround(t, window, [&](db::Table& r) {
    const std::string key = acc_.codes().NumberToKeyText(level, r.AsInt("No"));
    return LookupEntry{key, key + "  " + acc_.display_texts().NameText(component, r.record()), r.AsInt("No"), false};
  });
  return window;
}

namespace {

Favourite FavouriteOf(const db::Table& t) {
  Favourite f;
  f.no = t.AsInt("No");
  // An empty SortNo or ShortCut reads as 0, which for ShortCut means no hotkey.
  f.sort_no = t.IsNull("SortNo") ? 0 : t.AsInt("SortNo");
  f.shortcut = t.IsNull("ShortCut") ? 0 : static_cast<int>(t.AsInt("ShortCut"));
  f.text = t.AsString("Text");
  f.dont_jump = t.AsBool("DontJump");
  return f;
}

std::unique_ptr<db::Table> OwnCursor(accounting::Accounting& acc, const std::string& component,
                                     const std::string& index) {
  return acc.codes().Cursor(component, index);
}

std::optional<Favourite> FindFavourite(db::Table& by_shortcut, int shortcut) {
  // Shortcut 0 is never searched, so favourites without a hotkey cannot be found this way.
  if (shortcut == 0 || !by_shortcut.FindKey({std::int64_t{shortcut}})) return std::nullopt;
  return FavouriteOf(by_shortcut);
}

}  // namespace

std::optional<Favourite> EntryLookup::FavouriteFor(int shortcut) {
  return FindFavourite(Cursor("tblFavText", "idxShortCut"), shortcut);
}

std::optional<Favourite> FavouriteByShortCut(accounting::Accounting& acc, int shortcut) {
  // The early return also avoids opening a cursor for a key without a shortcut.
  if (shortcut == 0) return std::nullopt;
  return FindFavourite(*OwnCursor(acc, "tblFavText", "idxShortCut"), shortcut);
}

std::optional<Favourite> CurrentFavourite(accounting::Accounting& acc) {
  auto& t = acc.table("tblFavText");
  // Reads the record under the data module's cursor without moving it; an inactive or empty table
  // gives nullopt.
  if (!t.active() || t.IsEmpty()) return std::nullopt;
  return FavouriteOf(t);
}

Result<std::optional<std::int64_t>> StoreFavourite(accounting::Accounting& acc, const Favourite& favourite,
                                                   std::optional<std::int64_t> editing_no) {
  // Rights are checked before anything else, so a refused user gets the warning even for an empty
  // text.
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageAccounts)
    return Error{accounting::RightsWarningText()};
  const std::string text = text::Trim(favourite.text);
  if (text.empty()) return std::optional<std::int64_t>{};
  // The limit counts the bytes of the trimmed text.
  if (text.size() > 45) return Error{"A favourite text takes at most 45 characters."};
  auto& module_table = acc.table("tblFavText");
  auto t = OwnCursor(acc, "tblFavText", "idxNo");
  // The new No is taken before the record is found or appended: with a highest No of 7, editing
  // record 3 renumbers it to 8, and a new record gets No and SortNo 8.
  const std::int64_t no = acc.services().FFLastNumber(*t, "idxNo", "No") + 1;
  if (editing_no) {
    if (!t->FindKey({*editing_no})) return Error{"The favourite text was deleted by another user."};
    t->Edit();
  } else {
    t->Append();
    t->Set("SortNo", no);
  }
  t->Set("No", no);
  t->Set("Text", text);
  t->Set("ShortCut", std::int64_t{favourite.shortcut});
  t->Set("DontJump", favourite.dont_jump);
  // The last argument marks a newly appended record for stamping.
  acc.services().StampRecord(*t, acc.login.user_no, !editing_no);
  t->Post();
  // The store went through its own cursor, so the data module's cursor is refreshed to see it, and
  // is moved onto it only when ordered by No, where the new No is a key of its index.
  if (module_table.active()) {
    module_table.Refresh();
    if (module_table.index_name() == "idxNo") module_table.FindKey({no});
  }
  return std::optional<std::int64_t>{no};
}

EntryShortcuts ReadEntryShortcuts(accounting::Accounting& acc) {
  const EditorSettings s = ReadEditorSettings(acc);
  EntryShortcuts shortcuts;
  shortcuts.auto_bal = s.auto_bal;
  shortcuts.auto_name = s.auto_name;
  shortcuts.def_dims = s.def_dims;
  return shortcuts;
}

Result<void> StoreEntryShortcuts(accounting::Accounting& acc, const EntryShortcuts& shortcuts) {
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kManageVouchers)
    return Error{accounting::RightsWarningText()};
  auto& services = acc.services();
  // Both autobalance buttons are checked: a name over kAutoNameWidth is refused, and a nonzero
  // account must exist in tblAccount.
  for (int i = 0; i < 2; ++i) {
    if (shortcuts.auto_name[i].size() > kAutoNameWidth)
      return Error{"The name of autobalance button " + std::to_string(i + 1) + " takes at most 15 characters."};
    if (shortcuts.auto_bal[i] != 0 && !services.FFKeyExist(acc.table("tblAccount"), "idxNo", {shortcuts.auto_bal[i]}))
      return Error{"Error in Account Number"};
  }
  // Defaults of 0 and defaults of hidden levels are not checked; the error names the level by its
  // caption, at level index + 2.
  for (int i = 0; i < 4; ++i) {
    if (shortcuts.def_dims[i] == 0 || !acc.codes().ShowLevelControls(i)) continue;
    if (!services.FFKeyExist(acc.table(kDimTables[i]), "idxNo", {shortcuts.def_dims[i]}))
      return Error{"Error in " + acc.codes().LevelCaption(acc.state.prog_lang, i + 2, false)};
  }
  static constexpr const char* kDefFields[] = {"DefDept", "DefDim1", "DefDim2", "DefDim3"};
  auto& option = acc.table("tblOption");
  // Every check ran before this point, so a refused value leaves the options record untouched. The
  // record is refreshed, then edited, or appended when the table is empty.
  option.Refresh();
  option.First();
  if (option.IsEmpty()) option.Append();
  else option.Edit();
  option.Set("AutoBal1", shortcuts.auto_bal[0]);
  option.Set("AutoBal2", shortcuts.auto_bal[1]);
  // Names are stored trimmed.
  option.Set("AutoName1", text::Trim(shortcuts.auto_name[0]));
  option.Set("AutoName2", text::Trim(shortcuts.auto_name[1]));
  // Default fields of hidden levels keep their stored values.
  for (int i = 0; i < 4; ++i)
    if (acc.codes().ShowLevelControls(i)) option.Set(kDefFields[i], shortcuts.def_dims[i]);
  services.StampRecord(option, acc.login.user_no, false);
  option.Post();
  return Ok();
}

std::optional<CalendarDate> PutBackIntoYear(CalendarDate date, int year) {
  // nullopt means the date already lies in the year and needs no change.
  if (date.year == year) return std::nullopt;
  CalendarDate back = date;
  back.year = year;
  // For example, 2024-12-31 into 2025 gives 2025-01-31, and 2024-01-15 into 2023 gives 2023-12-15.
  if (date.month == 12) back.month = 1;
  else if (date.month == 1) back.month = 12;
  const auto last =
      std::chrono::year_month_day_last(std::chrono::year(year) / std::chrono::month(back.month) / std::chrono::last);
  // The day is cut to the target month's last day: 2024-02-29 into 2023 gives 2023-02-28.
  back.day = std::min(back.day, static_cast<int>(static_cast<unsigned>(last.day())));
  return back;
}

std::optional<int> PeriodEntryNumber(std::string_view text, int count) {
  // At most two digits are accepted: with count 12, "03" gives 3, while "0", "13" and "123" give
  // nullopt.
  if (!AllDigits(text) || text.size() > 2) return std::nullopt;
  const int n = static_cast<int>(ParseNumber(text));
  if (n < 1 || n > count) return std::nullopt;
  return n;
}

}  // namespace qv::vouchers
