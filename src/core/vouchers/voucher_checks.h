#pragma once
// The checks of the voucher editor: looking up the account of a line, the
// line validation in its fixed order (text, account, dimensions, amount,
// budget) and the validation of the whole voucher before it is saved. The
// checks hold their own cursors, so the data module's cursors never move and
// every lookup is one key search.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/table.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

class RegisterCache;

// Option bits of a transaction line (`Options`).
inline constexpr int kDebitBit = 128;
inline constexpr int kImportedBit = 64;
inline constexpr int kBalanceSheetBit = 32;
inline constexpr int kCostSharedBit = 16;
// Characters a line text may have: the width of `Text` in `tblTransTxt`.
inline constexpr int kLineTextMax = 45;
// Bit 64 of an account's own `Options`: the collective account of a debtor/creditor group.
inline constexpr int kCollectiveAccountBit = 64;

// The editor's fields and buttons a refusal puts the focus on.
enum class Field {
  kNone,
  kDate,
  kPeriod,
  kText,
  kAccount,
  kDept,
  kDim1,
  kDim2,
  kDim3,
  kAmount,
  kEditButton,
  kAddButton
};
// kDept + i for dimension index i (0 department, 1..3 Dim1..Dim3).
Field DimField(int index);

// A refused line or voucher: the message shown and the field that gets the focus.
struct Refusal {
  std::string message;
  Field focus = Field::kNone;
  // True when the message was shown before for this line (a repeated budget
  // refusal): the line is refused without showing it again.
  bool silent = false;
};

// The preferences (`tblOption`) and saved state (`tblSave`) the editor uses,
// read once when a voucher is prepared.
struct EditorSettings {
  int year = 0;
  std::array<std::int64_t, 2> auto_bal{};  // AutoBal1, AutoBal2
  std::array<std::string, 2> auto_name;    // AutoName1, AutoName2
  bool first_trans_debit = true;           // FirstTransDeb is 0
  std::array<std::int64_t, 4> def_dims{};  // DefDept, DefDim1..DefDim3
  std::array<bool, 4> req_dims{};          // ReqDept, ReqDim1..ReqDim3
  int check_trans_budget = 0;
  std::string warn_trans_budget;
  int voucher_delay = 0;  // low byte of VoucherDelay: seconds
  int locked_until = 0;
  std::uint16_t last_voucher_date = 0;
  int last_voucher_period = 0;
  // The line remembered from the last saved voucher (F7, "Balance Sum").
  std::int64_t last_trans_acc_no = 0;
  std::array<std::int64_t, 4> last_trans_dims{};
  std::int64_t last_trans_text_no = 0;
  double last_trans_sum = 0.0;
  int last_trans_options = 0;
};

// Reads the settings from the accounting's `tblOption` and `tblSave`.
EditorSettings ReadEditorSettings(accounting::Accounting& acc);

// What the account text of a line refers to.
struct AccountInfo {
  bool found = false;
  std::int64_t number = 0;     // AccNo: negative for a debtor/creditor
  bool debcred = false;        // the text began with "*"
  bool balance_sheet = false;  // a balance-sheet account or any debtor/creditor
  bool collective = false;     // an account with the collective-account bit
  std::string name;
};

// The line fields the checks read and the numbers they resolve.
struct LineInput {
  std::string text;
  std::string account_text;
  std::array<std::string, 4> dim_codes;
  double amount = 0.0;  // as entered; checked after rounding to `decimals`
  int decimals = 2;
};

struct CheckedLine {
  std::int64_t text_no = 0;  // 0: keep the line's text number
  AccountInfo account;
  std::array<std::optional<std::int64_t>, 4> dims;  // null when empty or not in use
  std::array<std::string, 4> dim_codes;             // as shown again (upper-cased codes)
};

// The outcome of a line check: a refusal, or the resolved line.
struct LineCheck {
  std::optional<Refusal> refusal;
  CheckedLine line;
};

class LineChecker {
 public:
  // `acc` is not owned and outlives the checker; its tables must be open.
  explicit LineChecker(accounting::Accounting& acc);
  ~LineChecker();

  // Rereads the settings (at each preparation of a voucher).
  void Reload();
  // Looks the registers and texts up in `cache` (not owned; it outlives the
  // checker) instead of the database, for a run of many vouchers; nullptr
  // goes back to the database.
  void UseRegisterCache(RegisterCache* cache) { cache_ = cache; }
  bool uses_register_cache() const { return cache_ != nullptr; }
  // The text of a text number, from the cache when one is in use.
  std::string TextOfNumber(std::int64_t number);
  const EditorSettings& settings() const { return settings_; }

  // Level index 0..3 (department .. Dim3) in use by the organisation.
  bool LevelInUse(int index) const;
  // The level's name in the program language ("Department" .. when the profile gives none).
  std::string LevelName(int index) const;

  // Looks up an account text: digits for an account, "*" + digits for a
  // debtor/creditor. Not found for an empty or malformed text.
  AccountInfo LookupAccount(std::string_view account_text);
  // The name label of an account field: "[none]" for an empty text,
  // "[NOT FOUND]" for an unknown number, else the name.
  std::string AccountLabel(std::string_view account_text);
  // The name label of a dimension field, by the same rules.
  std::string DimLabel(int index, std::string_view code);
  // The number of a dimension code, or nullopt when empty, invalid or unknown.
  std::optional<std::int64_t> DimNumber(int index, std::string_view code);
  // The code shown for a stored dimension number.
  std::string DimCode(int index, std::int64_t number) const;

  // The line validation in the editor's order: text (refused with "Error in
  // Text: ..." when it is not valid UTF-8, holds control characters or is
  // longer than kLineTextMax; else stored in the text register at once,
  // "Error in Text"), account ("Error in Account Number", the
  // collective-account warning, a debtor/creditor whose group has no
  // collective account), each dimension in use ("Error in " +
  // level name, or level name + " field is required with result
  // accounts."), amount ("Error in Sum"; "Error in Sum: ..." beyond 15
  // digits) and the budget check. Engine failures propagate. A budget
  // refusal under budget mode 1 sets `budget_warning_given`; with the flag
  // already set, mode 1 accepts the line.
  LineCheck CheckLine(const LineInput& line, bool& budget_warning_given);

  // Why a line may not be posted to a debtor/creditor: its group does not
  // exist, or has no collective (balance) account that exists, named in the
  // text; nullopt when it may (also for one without a group).
  std::optional<std::string> MissingCollectiveAccount(std::int64_t debcred_no);

  // Whether tblBudgetD has a budget line for exactly this account and these
  // dimension numbers (an empty dimension matching an empty value).
  bool BudgetLineExists(std::int64_t acc_no, const std::array<std::optional<std::int64_t>, 4>& dims);

 private:
  db::Table& Cursor(const std::string& component, const std::string& index);
  // The record with that `No`, or nullptr; valid until the next lookup.
  const db::Record* FindByNo(const std::string& component, std::int64_t number);
  const db::Record* FindDim(int index, std::string_view code);

  accounting::Accounting& acc_;
  RegisterCache* cache_ = nullptr;  // Not owned.
  EditorSettings settings_;
  std::map<std::string, std::unique_ptr<db::Table>> cursors_;
};

// The voucher validation before saving, in order: a valid date of the year
// ("Error in Voucher Date!"), an unlocked period ("Voucher Period already
// locked!"), a balance of exactly 0 ("Debit / Credit is NOT balanced!"), at
// least one line ("There are no transactions in this voucher!").
std::optional<Refusal> ValidateVoucher(std::uint16_t date, int year, int period, int locked_until, double balance,
                                       std::size_t line_count);

// An amount as typed: digits, one decimal separator ("." or ","), an optional
// leading "-". nullopt for anything else; "" reads as 0.
std::optional<double> ParseAmountText(std::string_view text);

}  // namespace qv::vouchers
