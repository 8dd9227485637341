#pragma once
// The rules of the browse window that need no window: its pages and their
// tables, the sort lists, what the user's rights level allows on a page and
// on the current record, the conversion of a typed search text into an index
// key, the column headings, and the deletions the window starts.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {

class Accounting;

// The pages of the browse window in page order.
enum class BrowsePage : int {
  kTransactions = 0,
  kBudget = 1,
  kCurrencies = 2,
  kAccounts = 3,
  kPayables = 4,
  kDim0 = 5,
  kDim1 = 6,
  kDim2 = 7,
  kDim3 = 8,
  kFavTexts = 9,
};
inline constexpr int kBrowsePageCount = 10;

// The data module component a page lists ("tblTrans" ... "tblFavText").
const char* BrowseComponent(BrowsePage page);
// The page's own caption ("&Transactions", "Dim&0", ...).
const char* BrowseCaption(BrowsePage page);
// Accounts, Payables and Dim0..Dim3: the pages with balances and in-use bits.
bool IsLedgerPage(BrowsePage page);
// Dimension level (2..5) of a dimension page, -1 for any other page.
int DimensionLevelOf(BrowsePage page);
// Whether the dimension level (2..5) is in use with `dim_level_count` levels.
inline bool LevelInUse(int level, int dim_level_count) { return level >= 2 && level < dim_level_count; }

struct SortEntry {
  std::string caption;
  std::string index;
};
// The sort captions and index names of a page. `level_captions` holds the
// program-language names of levels 2..5; only the levels in use are listed.
std::vector<SortEntry> SortList(BrowsePage page, int dim_level_count, const std::array<std::string, 4>& level_captions);
// The index a sort position applies: on the Dim0 page "Group no." stands for
// "Code / No" (the department register has no groups).
std::string SortIndexFor(BrowsePage page, const std::vector<SortEntry>& list, int position);

// --- rights ---

// False for browse-only users (and below), false for voucher users on every
// page but Transactions, true otherwise.
bool MayModify(BrowsePage page, int rights_level);
// "&Groups": Accounts and Payables pages, accounts rights or more.
bool GroupsEnabled(BrowsePage page, int rights_level);

struct RecordPermissions {
  bool may_add = false;
  bool may_edit = false;
  bool may_delete = false;
};
// The three permissions for the current record (nullptr on an empty table).
// `locked_until` is the last locked month, 0 when none.
RecordPermissions PermissionsFor(BrowsePage page, bool may_modify, const db::Record* record, int locked_until);

// --- search ---

// What the search conversion needs of the open accounting.
struct SearchContext {
  int year = 2000;
  // Levels 2..5: the number mask and whether the level uses alphanumeric codes.
  std::array<std::string, 4> masks{};
  std::array<bool, 4> alphanumeric{};
};
SearchContext SearchContextOf(const Accounting& acc);
// The search key of a typed text for a page sorted on `index_name`: trimmed,
// a lone "*" as "0", otherwise the first "*" as "-"; "DDMM" as the day-month
// word on a date order ("0" when not a valid date); on a dimension order the
// dimension's number, its digits padded on the right with "0" up to the
// length of the level's number mask (a packed code on an alphanumeric level
// is not padded; an invalid number gives "-1"). At most 255 characters.
std::string SearchKey(BrowsePage page, std::string_view index_name, std::string_view text, const SearchContext& ctx);
// The search key as the value of the first field of the table's current
// index; nullopt when the key is not a value of that field's type.
std::optional<db::Value> SearchValue(const db::Table& table, std::string_view key);

// --- headings ---

struct HeadingContext {
  int year = 2000;
  int this_month = 12;
  bool need_recalc = false;
  std::string native_currency;
  // Short names of levels 2..5 in the account language.
  std::array<std::string, 4> level_names{};
};
// The heading of a grid column by its field ("Num.", "Recalculate!", ...);
// a line break of a two-line heading (the balance headings are two-line) is
// "\n". The field itself for an unknown one.
std::string ColumnHeading(std::string_view field, const HeadingContext& ctx);

// --- the "Ck" column ---

struct CheckMark {
  std::string text;     // what the grid cell shows
  std::string tooltip;  // one line per mark shown
};
// The "Ck" column of a master record's Options: a tick for the in-use bit
// (128), "C" for a collective account (bit 64 on the Accounts page) and
// "+n" for any other bits; empty when none is set.
CheckMark CkMark(BrowsePage page, int options);

// --- information texts ---

// "=": "Current transaction's exchange rate:\n\n" + native code + " against "
// + display currency code + ": " + the display currency's rate in force on
// the transaction's Date.
std::string ExchangeRateText(Accounting& acc, const db::Record& transaction);

// --- budget page ---

// Before the budget window opens: tblSave's BudDept, BudDim1, BudDim2 and
// BudDim3 take the current budget master's DeptNo .. Dim3No, or are all
// cleared when inserting.
void PrepareBudgetEdit(Accounting& acc, bool inserting);
// "Total budget " + native currency code + " " + the sum of Result over all
// budget masters in the accounting's amount format.
std::string BudgetTotalText(Accounting& acc);

// --- deletions ---

// Whether any transaction line names the record `number` of a ledger page
// (Accounts, Payables, Dim0..Dim3), found through the lines' index of that
// level; an empty dimension of a line is not dimension 0.
bool HasTransactions(Accounting& acc, BrowsePage page, std::int64_t number);

// Deletes the current record of the page's table after checking the user's
// rights and the record's permissions again, and marks the accounting as
// needing recalculation. A budget takes its detail lines of the same
// dimension combination with it; the transaction currency is refused with
// "You cannot delete the transaction currency!", and a ledger record that
// transaction lines name (HasTransactions) with its key and name followed by
// "has transactions and cannot be deleted.". Nothing happens on an empty table.
Result<void> DeleteBrowseRecord(Accounting& acc, BrowsePage page);

}  // namespace qv::accounting
