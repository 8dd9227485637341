#pragma once
// The budget editor behind `TfrmEditBudget`, without any window: one budget
// master (a department and dimension combination) with its working rows, one
// per result account, each holding the yearly amounts of the four versions
// and a monthly split. A window shows the rows and calls these functions from
// its controls; the CLI does the same without a window.
//
// The combination being edited is read from tblSave (BudDept .. BudDim3, as
// the browse window leaves it); a new budget chooses it and then continues.
// Amounts are kept native; the entry currency's display factor applies to
// what is shown and typed only. Storing needs the rights that the browse
// window's budget page needs to add or edit; a view never changes anything.
//
// Saving replaces the combination's items as a whole in one database
// transaction: an item is written for every row with an amount in any version
// or month (after rounding to the native decimals), and the master's
// `Result` is the total of the current version over those rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/record.h"
#include "masterdata/master_editor.h"
#include "users/table_mode.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::masterdata {

inline constexpr int kBudgetVersions = 4;
inline constexpr int kBudgetMonths = 12;

// Department, Dim1, Dim2, Dim3 of a budget; nullopt for a level the budget
// does not concern.
using BudgetDims = std::array<std::optional<std::int64_t>, 4>;

using BudgetMonths = std::array<double, kBudgetMonths>;

// One result account's line; amounts native.
struct BudgetRow {
  std::int64_t acc_no = 0;
  std::string display_no;  // the number, or the alternative number while those are shown
  std::string name;
  std::array<double, kBudgetVersions> sums{};
  BudgetMonths months{};
  bool operator==(const BudgetRow&) const = default;
};

// The summary line, in the entry currency.
struct BudgetTotals {
  double left = 0;
  double current = 0;
  double difference = 0;
};

enum class ContinueOutcome {
  kShown,    // the amounts are shown; the combination is fixed
  kRefused,  // an error was shown; the header stays open
  kExists,   // the combination has a budget already: the editor closes
};

// Budget captions of the window.
std::string VersionCaption(int version);              // "#1"
std::string CurrentColumnTitle(int version);          // "Current Budget #2"
// Without a left version (0) both columns are hidden; their titles then read
// "Temp. Budget" and "Left - Center column".
std::string LeftColumnTitle(int version);             // "Temp. Budget #1"
std::string DifferenceColumnTitle(int left_version);  // "Left - Center column"

class BudgetEditor {
 public:
  // `acc` and `messages` are not owned and outlive the editor. `separator`
  // is the decimal separator of typed amounts.
  BudgetEditor(accounting::Accounting& acc, Messages& messages, char separator = '.');

  // Opens on tblSave's combination: tmInsert starts a new budget (header
  // only), tmEdit and tmBrowse load the existing one. A user without the
  // budget page's edit rights gets RightsWarningText() and a view. Rows are
  // the result accounts in number order; a stored item of any other account
  // shows "Account N not found!!!" and is left out (and so dropped by a save).
  void Open(accounting::TableMode mode);
  // Open on the combination `combination`, written to tblSave first (a
  // script names the combination instead of choosing it in the browse
  // window). A new budget starts with it chosen, not yet continued.
  void OpenOn(const BudgetDims& combination, accounting::TableMode mode);
  // The combination tblSave remembers as the chosen budget, and writing one
  // there: a script whose change was refused puts the earlier choice back.
  BudgetDims SavedCombination();
  void RememberCombination(const BudgetDims& combination);

  accounting::TableMode mode() const { return mode_; }
  bool read_only() const { return mode_ == accounting::TableMode::tmBrowse; }
  bool inserting() const { return mode_ == accounting::TableMode::tmInsert; }
  // False for a new budget until "Continue and enter Budget Amounts".
  bool amounts_shown() const { return amounts_shown_; }
  // Whether the master of the combination was found when opening an existing budget.
  bool found() const { return found_; }

  // The header. The combination can be changed only before the amounts are
  // shown; the texts whenever the budget is not a view.
  BudgetDims dims;
  std::string native_name;
  std::string foreign_name;
  std::string responsible;
  std::string notes;

  // Captions of the two description fields, with the languages' names.
  std::string NativeNameCaption() const;
  std::string ForeignNameCaption() const;
  // Whether the controls of level index 0..3 (department .. Dim3) are shown.
  bool LevelShown(int level_index) const;

  // "Continue and enter Budget Amounts": refuses an empty combination and a
  // combination with a budget already (both shown as errors), and a level
  // not in use or a number without its record. On success the combination is
  // written to tblSave and the amounts are shown.
  ContinueOutcome Continue();

  // "Descr.": after the confirmation both descriptions take the names of the
  // chosen record of the level; false when not done.
  bool CopyDimensionName(int level_index);

  // Versions 1..4. Choosing the current version also makes it the
  // accounting's current version, except in a view.
  int current_version() const { return current_version_; }
  void SetCurrentVersion(int version);
  // 0 for "[none]".
  int left_version() const { return left_version_; }
  void SetLeftVersion(int version);
  // "&Copy Left to current" after its confirmation; false when not done.
  Result<bool> CopyLeftToCurrent();
  // Every row's amount of version `from` into version `to` (1..4), without a question.
  Result<void> CopyVersion(int from, int to);

  // The entry currency (index in the currency list) and its rate, entry
  // units per native unit. Choosing a foreign one tells the person.
  int entry_currency() const { return entry_currency_; }
  double exchange_rate() const { return exchange_rate_; }
  double factor() const { return entry_currency_ == 0 ? 1.0 : exchange_rate_; }
  void SetEntryCurrency(int index);
  // A rate that is not a positive finite number is refused.
  Result<void> SetExchangeRate(double rate);
  std::string EntryCurrencyCode() const;
  int native_decimals() const { return decimals_; }

  const std::vector<BudgetRow>& rows() const { return rows_; }
  std::optional<std::size_t> RowOf(std::int64_t acc_no) const;
  // The three amount columns of a row in the entry currency.
  double LeftAmount(std::size_t row) const;
  double CurrentAmount(std::size_t row) const;
  double Difference(std::size_t row) const;
  BudgetTotals Totals() const;

  // Typed into the current column: reduced to digits, minus signs and the
  // decimal separator ("" and "-" are 0), divided by the display factor and
  // rounded to the native decimals. Refused in a view, for a text that is no
  // number and for an amount beyond the bound.
  Result<void> EnterAmount(std::size_t row, std::string_view typed);
  // A native amount of any version (the CLI); rounded as typed amounts are.
  Result<void> SetAmount(std::size_t row, int version, double native);
  // The monthly split of a row, native; each month rounded.
  Result<void> SetMonths(std::size_t row, const BudgetMonths& months);

  // "Save values" is enabled: the header or a row differs from what was
  // opened (for a new budget, once the amounts are shown).
  bool HasChanges() const;

  // "Save values": the descriptions are checked (a warning each, focus on
  // "NativeName" or "ForeignName"), then the master and the items are written
  // in one database transaction together with the recalculation mark. An
  // existing budget changed or deleted on another workstation since opening
  // is refused with accounting::kChangedByAnotherUser, a new combination taken
  // meanwhile with the "exist already" error; nothing is then written. On
  // success `close` is set.
  ActionOutcome Save();

  // The close check: unsaved changes ask "Do you want to quit without saving
  // the changes?"; No keeps the editor open (false). On closing the chosen
  // entry currency and rate are kept in tblSave.
  bool CloseQuery();

  // Something was stored: the caller marks the accounting for recalculation.
  bool data_written() const { return data_written_; }

 private:
  struct Snapshot {
    BudgetDims dims;
    std::string native_name, foreign_name, responsible, notes;
    std::vector<BudgetRow> rows;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() const;
  void BuildRows();
  void LoadBudget();
  Result<void> Writable() const;
  std::vector<db::Record> StoredItems();
  std::optional<db::Record> StoredMaster();
  void WriteItems(double& current_total);
  void WriteMaster(bool adding, double current_total);
  void KeepEntryCurrency();
  double Round(double x) const;

  accounting::Accounting& acc_;
  Messages& messages_;
  char separator_;
  accounting::TableMode mode_ = accounting::TableMode::tmBrowse;
  bool amounts_shown_ = false;
  bool found_ = false;
  int current_version_ = 1;
  int left_version_ = 0;
  int entry_currency_ = 0;
  double exchange_rate_ = 1.0;
  int decimals_ = 2;
  std::vector<BudgetRow> rows_;
  Snapshot at_open_;
  std::optional<db::Record> master_at_open_;
  std::vector<db::Record> items_at_open_;
  bool data_written_ = false;
};

}  // namespace qv::masterdata
