#pragma once
// The voucher editor's working state without any window: the header (date,
// period, transaction currency), the list of lines with the line open for
// editing, the totals and balance, the line checks, autobalance, "Balance
// Sum", deleting and cancelling lines, importing lines and saving. The
// desktop editor calls it on every key and shows what it answers; the CLI
// drives it the same way, so a voucher posted from a file is checked exactly
// as one typed in.
//
// Operations that the editor reports in a message box show it through the
// Messages given at construction and also return the text as an error; the
// field that should get the focus is then focus().
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/table.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_checks.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

enum class LineEditState { kNone, kEditing, kAdding };

struct VoucherLine {
  int line_no = 0;
  std::int64_t voucher_no = 0;
  std::uint16_t date = 0;
  int period = 0;
  bool imported = false;
  bool cost_shared = false;
  bool balance_sheet = false;
  bool debit = false;
  std::string account_text;  // "1920", or "*12" for debtor/creditor 12
  std::string account_name;
  std::array<std::string, 4> dim_codes;  // department, Dim1..Dim3 as typed
  std::int64_t text_no = 0;              // 0 without a text
  std::string text;                      // at most 43 characters
  double amount = 0.0;                   // never negative
  std::string debit_text;
  std::string credit_text;
  int currency_code = 0;
  // Numbers of the dimension codes as resolved when the line was last kept.
  std::array<std::optional<std::int64_t>, 4> dims;

  int Options() const;
};

// Toolbar actions of a save.
enum class SaveAction { kSave = 0, kSaveClose = 1, kCancel = 2 };

struct SaveOutcome {
  bool saved = false;  // false for the cancel action
  PostResult posted;
  bool close = false;  // the editor closes
};

// The voucher's header as the editor shows it, read as a whole.
struct VoucherHeader {
  accounting::TableMode mode = accounting::TableMode::tmInsert;
  std::int64_t voucher_no = 0;  // 0 for a voucher not yet stored
  std::uint16_t date = 0;
  std::string date_text;  // as typed; the date's own text once taken
  int period = 1;
  // The transaction currency: 0 normal handling, k only currency k - 1.
  int currency_code = 0;
  // What the person is told to do next, or why the voucher cannot be changed.
  std::string hint;

  bool is_new() const { return voucher_no == 0; }
  std::string NumberLabel() const;  // "New" or "#" + number
};

// The line open for editing: its state and its fields as typed so far
// (`fields` is empty while no line is open).
struct CurrentLine {
  LineEditState state = LineEditState::kNone;
  VoucherLine fields;

  bool is_open() const { return state != LineEditState::kNone; }
};

// The voucher's totals, the open line counted as typed, each rounded to
// the transaction currency's decimals.
struct VoucherTotals {
  double debit = 0.0;
  double credit = 0.0;
  double balance = 0.0;  // credit - debit

  // "Missing amount: " + the absolute balance, or "" when balanced.
  std::string BalanceLine() const;
};

// Where F7 and F8 take a line field's value from.
enum class ValueSource {
  kRemembered,  // the last saved voucher (F7)
  kLastKept,    // the last line kept in this editor (F8)
};

class VoucherModel {
 public:
  // `acc` (open, a user logged in), `session` and `messages` are not owned
  // and outlive the model.
  VoucherModel(accounting::Accounting& acc, PostingSession& session, Messages& messages);
  ~VoucherModel();

  // For a run that enters many vouchers in a row (a posting file): the
  // registers and texts are looked up in `cache` (not owned; it outlives the
  // model, nullptr ends this), the settings are read now and then only on
  // ReloadSettings(), and the display currency changes only when a voucher's
  // currency needs it. The editor never calls this.
  void UseRegisterCache(RegisterCache* cache);
  void ReloadSettings();

  // Prepares a voucher: a new one for `voucher_no` 0 (tmInsert), else the
  // stored voucher in `mode` (tmEdit or tmBrowse). Clears the session's
  // data-written flag only when `opening` (the editor is being shown).
  Result<void> Prepare(accounting::TableMode mode, std::int64_t voucher_no, bool opening = true);

  // --- header ---
  const VoucherHeader& header() const { return header_; }
  // Whether saving is allowed (mode, rights, and a stored voucher not in a
  // locked period). Without it the voucher is only looked at: lines open to
  // show their details, but adding, deleting, balancing and importing are
  // refused, and keeping a line closes it unchanged without checking it (so
  // no text is stored).
  bool CanSave() const;

  // Four characters typed into the date field: sets the date when they form a
  // day-month word of the year, and the period follows the date's month as
  // it does for a picked date. A locked month is replaced by the first
  // unlocked period, and a warning says so and where the voucher goes (the
  // hint keeps saying it). Else warns why it is no date ("Error in voucher
  // date: there is no 31 February 2026."). Fewer characters only change the text.
  Result<void> SetDateText(const std::string& text);
  // Leaving the date field: a text that is not the date set (too short, or
  // refused before) is checked again and warned about again.
  Result<void> LeaveDate();
  // The up/down control: one day forward or back.
  void StepDate(int delta);
  // Leaving the period list with `text` typed: at most two characters select
  // that period. Returns true when the period was locked and replaced by the
  // first unlocked one (the editor beeps).
  bool SetPeriodText(const std::string& text);
  bool SetPeriod(int period);
  // The transaction currency (0 normal handling, k only currency k - 1); the
  // matching display currency becomes current and amounts are rounded to its decimals.
  void SetCurrencyCode(int code);
  int decimals() const;

  // --- lines ---
  const std::vector<VoucherLine>& lines() const { return lines_; }
  int active_row() const { return active_; }
  void SetActiveRow(int row);
  // Exchanges two rows (the user moved a row); totals follow.
  void SwapRows(int a, int b);
  const CurrentLine& current() const { return current_; }

  Result<void> AddLine();
  Result<void> OpenLine();
  Result<void> KeepLine();
  void CancelLine();
  Result<void> DeleteLine();

  // A text typed into a field of the open line: kText (kept whole; keeping
  // the line refuses a text longer than the register holds), kAccount (looked
  // up: sets the balance-sheet bit and its name, arms the default dimensions
  // for a result account) or kDept..kDim3 (upper-cased; ignored on a
  // balance-sheet account or a level not in use). Other fields are ignored.
  void SetField(Field field, const std::string& text);
  // The amount as typed: "Invalid floating point value!" (counted as 0) for a
  // text that is no number; a read-only amount (imported or cost shared) is
  // left as it is.
  Result<void> SetAmountText(const std::string& text);
  // Entering a dimension field: an armed default fills an empty field once.
  void EnterDimField(int index);
  // The amount of the open line unless it is read-only (imported or cost shared).
  void SetAmount(double amount);
  void SetDebit(bool debit);
  // The cost-shared bit of the open line; its amount is read-only while set.
  void SetCostShared(bool shared);
  bool AmountReadOnly() const { return current_.fields.imported || current_.fields.cost_shared; }
  // The name label beside kAccount or kDept..kDim3 of the open line:
  // "[none]", "[NOT FOUND]" or the name.
  std::string NameLabel(Field field);
  // F7 and F8 on a line field: its value from `source`.
  void Take(Field field, ValueSource source);

  // --- totals ---
  const VoucherTotals& totals() const { return totals_; }
  bool BalanceSumEnabled() const;
  Result<void> Autobalance(int which);  // 1 or 2
  Result<void> BalanceSum();

  // --- voucher ---
  Result<void> Validate();
  // `origin_key`: see VoucherDraft::origin_key (file posting); empty in the editor.
  Result<SaveOutcome> Save(SaveAction action, const std::string& origin_key = {});
  // Whether the editor may close: keeps an open line, then asks when the
  // voucher differs from what is stored. On true the display currency is restored.
  bool CloseCheck();
  // The lines read from an import file (after its heading): text, account,
  // department, Dim1..Dim3, debit, credit.
  struct ImportRow {
    std::string text;
    std::string account;
    std::array<std::string, 4> dims;
    std::string debit;
    std::string credit;
  };
  // Fills the open line from a row as typing would: text, account, the
  // dimensions in use on a result account (an armed default fills an empty
  // one), and the amount: a debit of `debit` unless it is empty or "0", else
  // a credit of `credit`.
  void EnterRow(const ImportRow& row);
  // Enters every row as a new line, as typed, and keeps the last one. Asks
  // "OK to clear current transactions and import voucher from file?" when
  // there are two or more rows; on No nothing changes.
  Result<void> ImportLines(const std::vector<ImportRow>& rows);

  Field focus() const { return focus_; }
  bool budget_warning_given() const { return budget_warning_given_; }
  const EditorSettings& settings() const { return checker_->settings(); }
  LineChecker& checker() { return *checker_; }
  accounting::Accounting& accounting() { return acc_; }

  VoucherDraft Draft() const;

 private:
  // The hint for the voucher as it now is: view only, stored in a locked
  // period, or dated in a locked month (where it will be saved).
  void UpdateHint();
  // Sets the date from the four characters of date_text_, or warns why not.
  Result<void> TakeDateText();
  Result<void> Refuse(const Refusal& refusal);
  Result<void> Inform(const std::string& text);
  void RebuildLine(const db::Record& stored, VoucherLine& line);
  void FillSideTexts(VoucherLine& line) const;
  void RefreshBalanceSheet();
  void CloseLineFields();
  void SetAmountInternal(double amount);
  void SetAccountText(const std::string& text);
  void SetDimCode(int index, const std::string& code);
  // The line of the last saved voucher as F7 takes its values from.
  VoucherLine RememberedLine() const;
  void ComputeTotals();
  Result<void> KeepIfOpen();
  // The display currency of the caller, as it was when the editor opened.
  void RestoreDisplayCurrency();

  accounting::Accounting& acc_;
  PostingSession& session_;
  Messages& messages_;
  std::unique_ptr<LineChecker> checker_;

  VoucherHeader header_;
  std::optional<int> saved_display_currency_;
  // The hint of the voucher's kind, before the checks of UpdateHint.
  std::string base_hint_;

  std::vector<VoucherLine> lines_;
  int stored_line_count_ = 0;
  int active_ = -1;
  CurrentLine current_;
  VoucherLine last_kept_;
  VoucherTotals totals_;
  std::array<bool, 4> default_pending_{};
  // The voucher being looked at is stored in a period that is now locked.
  bool stored_period_locked_ = false;
  bool budget_warning_given_ = false;
  Field focus_ = Field::kNone;
};

}  // namespace qv::vouchers
