#pragma once
// The entry aids of the voucher editor without any window: what the lookup
// list holds for the field being typed in and where it stands, the favourite
// texts (lookup by hotkey, storing), the shortcut code of a key with its
// modifiers, and the voucher entry shortcuts of `tblOption` (the two
// autobalance accounts and the default department and dimensions).
//
// The lookup never reads a whole register: it positions a cursor of its own
// with FindNearest and reads a window of rows around that record, so a list
// over a million accounts costs the same as one over a hundred.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/table.h"
#include "vouchers/voucher_checks.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

// --- shortcut codes: the key code in the low byte, modifier flags above ---

inline constexpr int kShortCutShift = 0x2000;
inline constexpr int kShortCutCtrl = 0x4000;
inline constexpr int kShortCutAlt = 0x8000;
// Virtual key codes of the keys the desktop maps (letters and digits are their ASCII upper-case codes).
inline constexpr int kVirtualKeyF1 = 0x70;

// `key` is a virtual key code (1..255); 0 for a key without a code.
int MakeShortCut(int key, bool shift, bool ctrl, bool alt);
inline int ShortCutKey(int shortcut) { return shortcut & 0xFF; }

// --- the lookup list ---

// A favourite text (`tblFavText`).
struct Favourite {
  std::int64_t no = 0;
  std::int64_t sort_no = 0;
  int shortcut = 0;  // 0 without a hotkey
  std::string text;
  bool dont_jump = false;
  bool operator==(const Favourite&) const = default;
};

enum class LookupKind { kNone, kFavourites, kTexts, kAccounts, kDebCreds, kDimension };

struct LookupEntry {
  std::string value;        // what a pick puts into the field: text, "1200", "*12000", a code
  std::string shown;        // what the list shows: the text, or number and name
  std::int64_t number = 0;  // No of the record (stored number for accounts and dimensions)
  bool dont_jump = false;   // favourites: the focus stays in the text field after a pick
};

struct LookupWindow {
  LookupKind kind = LookupKind::kNone;
  int level_index = -1;  // kDimension: 0 department .. 3 Dim3
  std::vector<LookupEntry> entries;
  int current = -1;    // the entry the list stands on; -1 for an empty list
  bool exact = false;  // the current entry is the typed value itself
};

// How many rows a window holds before and after the positioned record.
inline constexpr int kLookupRowsBefore = 15;
inline constexpr int kLookupRowsAfter = 40;

class EntryLookup {
 public:
  // `acc` is not owned, outlives the lookup and has its tables open.
  explicit EntryLookup(accounting::Accounting& acc);
  ~EntryLookup();

  // The list for a line field holding `typed`:
  // - text: favourites in SortNo order with `favourites`, else the stored
  //   texts in text order, positioned on the typed text ("!" while empty) or,
  //   for stored texts, on the nearest text to the typed text in upper case;
  // - account: accounts, or debtors/creditors when the text begins with "*",
  //   positioned on the typed number or on the nearest entry to the digits
  //   padded on the right with "0" to 4 (accounts) or 5 digits;
  // - department, Dim1..Dim3: the level's records, positioned on the typed
  //   code or on the nearest entry to it padded with "0" to the width of the
  //   level's mask.
  // Any other field gives an empty list of kind kNone.
  LookupWindow For(Field field, std::string_view typed, bool favourites);
  // The favourite whose ShortCut is `shortcut`, as FavouriteByShortCut, on
  // the lookup's own cursor (the text field asks on every key with a modifier).
  std::optional<Favourite> FavouriteFor(int shortcut);

 private:
  db::Table& Cursor(const std::string& component, const std::string& index);
  LookupWindow Favourites(std::string_view typed);
  LookupWindow Texts(std::string_view typed);
  LookupWindow Accounts(std::string_view typed);
  LookupWindow DebCreds(std::string_view typed);
  // Accounts or debtors/creditors (`sign` -1: stored negative), positioned on
  // the typed digits or the nearest entry to them padded with "0" to `pad_to`.
  LookupWindow Ledger(LookupKind kind, const std::string& component, std::string_view digits, std::size_t pad_to,
                      int sign);
  LookupWindow Dimension(int index, std::string_view typed);

  accounting::Accounting& acc_;
  std::map<std::string, std::unique_ptr<db::Table>> cursors_;
};

// --- favourite texts (`tblFavText`) ---

// The favourite whose ShortCut is `shortcut` (through a cursor of its own);
// nullopt for 0 or when none has it.
std::optional<Favourite> FavouriteByShortCut(accounting::Accounting& acc, int shortcut);
// The favourite under the data module's `tblFavText` cursor; nullopt when it is empty.
std::optional<Favourite> CurrentFavourite(accounting::Accounting& acc);

// Stores a favourite as its editor does. Needs the rights to manage accounts
// and dimensions (else RightsWarningText()). A text that is empty after
// trimming stores nothing and answers nullopt. Every store gives the record
// No = highest No + 1: `editing_no` names the record being changed (it is
// renumbered), nullopt appends one whose SortNo is its No. The data module's
// cursor is refreshed (and stands on the stored record when it is ordered by
// No). Answers the stored No.
Result<std::optional<std::int64_t>> StoreFavourite(accounting::Accounting& acc, const Favourite& favourite,
                                                   std::optional<std::int64_t> editing_no);

// --- voucher entry shortcuts (`tblOption`) ---

inline constexpr std::size_t kAutoNameWidth = 15;

struct EntryShortcuts {
  std::array<std::int64_t, 2> auto_bal{};  // AutoBal1, AutoBal2; 0 for none
  std::array<std::string, 2> auto_name;    // AutoName1, AutoName2
  std::array<std::int64_t, 4> def_dims{};  // DefDept, DefDim1..DefDim3; 0 for none
  bool operator==(const EntryShortcuts&) const = default;
};

EntryShortcuts ReadEntryShortcuts(accounting::Accounting& acc);
// Posts the shortcuts into the options record. Needs the rights to manage
// vouchers. Refuses a caption over 15 characters ("The name of autobalance
// button N takes at most 15 characters."), an account number that is not in
// tblAccount ("Error in Account Number") and a default number its level's
// register lacks ("Error in " + level name); nothing is stored then.
Result<void> StoreEntryShortcuts(accounting::Accounting& acc, const EntryShortcuts& shortcuts);

// --- date picker and period entry ---

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

// The date picker's stay-in-year rule: a date of another year is put back
// into `year` on the same day, December becoming January and January
// becoming December, other months keeping theirs (the day is cut to the
// month's last day when the month is shorter). nullopt for a date of `year`.
std::optional<CalendarDate> PutBackIntoYear(CalendarDate date, int year);

// The period a period entry's number field selects when `count` periods are
// offered: a number 1..count; nullopt (period 1 is selected and the field
// emptied) for anything else.
std::optional<int> PeriodEntryNumber(std::string_view text, int count);

}  // namespace qv::vouchers
