/*
 * VoucherModel keeps the voucher being edited: a header (date, period, currency, mode), the rows
 * in lines_, at most one open line whose fields live in current_ as a copy of lines_[active_], and
 * the totals. Prepare must run first. It loads a working copy and, for a new voucher, opens the
 * first line. AddLine and OpenLine open a row, the Set and Take methods change its fields, and
 * KeepLine checks it through LineChecker and writes it back. ComputeTotals runs after each change.
 * Save keeps the open line, validates, builds a VoucherDraft, posts it, then prepares a fresh
 * voucher or closes.
 */
#include "vouchers/voucher_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "base/text.h"
#include "fmt/format.h"
#include "money/rounding.h"
#include "users/users.h"
#include "vouchers/currency.h"
#include "vouchers/voucher_dates.h"

namespace qv::vouchers {
namespace {

// A stored text is cut to this width when shown in a line, which is narrower than kLineTextMax.
constexpr size_t kLineTextWidth = 43;
// A voucher in view mode, or a user without the vouchers right.
constexpr char kViewOnly[] = "User restricted from saving changes";
// Indexed like the dimension index: 0 department, 1..3 Dim1..Dim3.
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};

// Only day and month go into the word; the year of the clock is dropped.
std::uint16_t Today() {
  const auto days = std::chrono::floor<std::chrono::days>(db::Now());
  const std::chrono::year_month_day ymd{days};
  return accounting::MakeDayMonth(static_cast<int>(static_cast<unsigned>(ymd.day())),
                                  static_cast<int>(static_cast<unsigned>(ymd.month())));
}

// "1920" -> 1920, "*12" -> -12; nullopt for anything else.
std::optional<std::int64_t> AccountNumberOf(std::string_view account_text) {
  const std::string t = text::Trim(account_text);
  const bool debcred = !t.empty() && t.front() == '*';
  const auto value = text::ParseInt(debcred ? std::string_view(t).substr(1) : std::string_view(t));
  // A lone "*" and any text that parses negative, such as "-5" or "*-5", give nullopt.
  if (!value || *value < 0 || (debcred && t.size() < 2)) return std::nullopt;
  return debcred ? -*value : *value;
}

// 0 for kDept .. 3 for kDim3; -1 for any other field.
int DimIndex(Field field) {
  // Relies on kDept, kDim1, kDim2 and kDim3 being consecutive in Field: kAmount gives 4 and
  // kAccount gives -1, both mapped to -1.
  const int i = static_cast<int>(field) - static_cast<int>(Field::kDept);
  return i >= 0 && i < 4 ? i : -1;
}

}  // namespace

// A debit balance-sheet line gives 128 | 32 = 160. RebuildLine splits the bits back out.
int VoucherLine::Options() const {
  return (debit ? kDebitBit : 0) | (imported ? kImportedBit : 0) | (balance_sheet ? kBalanceSheetBit : 0) |
         (cost_shared ? kCostSharedBit : 0);
}

// The checker is created here and owned by the model; acc, session and messages are held by
// reference.
VoucherModel::VoucherModel(accounting::Accounting& acc, PostingSession& session, Messages& messages)
    : acc_(acc), session_(session), messages_(messages), checker_(std::make_unique<LineChecker>(acc)) {}

VoucherModel::~VoucherModel() = default;

// Prepare skips its own reload while a cache is in use, so the settings are read here when the
// source changes.
void VoucherModel::UseRegisterCache(RegisterCache* cache) {
  checker_->UseRegisterCache(cache);
  checker_->Reload();
}

void VoucherModel::ReloadSettings() { checker_->Reload(); }

// A silent refusal shows nothing but still moves the focus and returns the message as the error.
Result<void> VoucherModel::Refuse(const Refusal& refusal) {
  if (!refusal.silent) messages_.Warning(refusal.message);
  focus_ = refusal.focus;
  return Error{refusal.message};
}

// Information, not a warning, yet returned as an error so the calling action stops.
Result<void> VoucherModel::Inform(const std::string& text) {
  messages_.Information(text);
  return Error{text};
}

// With `opening`, the display currency is remembered here for RestoreDisplayCurrency when the
// editor closes. A failed working copy returns before any state is reset.
Result<void> VoucherModel::Prepare(accounting::TableMode mode, std::int64_t voucher_no, bool opening) {
  if (opening) {
    session_.data_written = false;
    saved_display_currency_ = acc_.display_currency().DisplayCurrency();
  }
  auto copy = OpenWorkingCopy(acc_, session_, voucher_no);
  if (!copy) return Error{copy.error()};
  // A run over a file reads the settings when the caller says (ReloadSettings).
  if (!checker_->uses_register_cache()) checker_->Reload();
  const auto& s = checker_->settings();

  current_.state = LineEditState::kNone;
  current_.fields = VoucherLine{};
  totals_.balance = 0.0;
  default_pending_ = {};
  budget_warning_given_ = false;
  lines_.clear();
  active_ = -1;
  // A new working copy is always inserted, whatever mode the caller passed.
  header_.mode = copy->is_new ? accounting::TableMode::tmInsert : mode;
  header_.voucher_no = copy->is_new ? 0 : copy->header.AsInt("No");
  stored_period_locked_ = false;

  if (copy->is_new) {
    base_hint_ = "Check voucher date and period, - then select \"Add Transact.\"";
    const auto header_date = static_cast<std::uint16_t>(copy->header.AsInt("Date"));
    // Date source in order: a date already in the working copy, then the last saved voucher's date
    // and period, then today with its month as period.
    if (header_date > 0) {
      header_.date = header_date;
      header_.period = static_cast<int>(copy->header.AsInt("Period"));
    } else if (s.last_voucher_date > 0) {
      header_.date = s.last_voucher_date;
      header_.period = s.last_voucher_period;
    } else {
      header_.date = Today();
      header_.period = accounting::MonthOf(header_.date);
    }
    // A month locked since the last voucher: the new one starts in the first open period.
    if (IsPeriodLocked(header_.period, s.locked_until)) header_.period = FirstUnlockedPeriod(s.locked_until);
    SetCurrencyCode(kNormalHandling);
  } else {
    base_hint_ = "Select \"Add\"- or \"Edit Transact.\" to view transaction details";
    header_.date = static_cast<std::uint16_t>(copy->header.AsInt("Date"));
    header_.period = static_cast<int>(copy->header.AsInt("Period"));
    stored_period_locked_ = IsPeriodLocked(header_.period, s.locked_until);
    // A stored voucher takes its currency from its first line; a voucher without lines uses normal
    // handling.
    SetCurrencyCode(copy->lines.empty() ? kNormalHandling : CurrencyCodeOf(copy->lines.front().AsInt("CurrCode")));
    for (const auto& stored : copy->lines) {
      VoucherLine line;
      RebuildLine(stored, line);
      lines_.push_back(std::move(line));
    }
    if (!lines_.empty()) active_ = 0;
  }
  // Line numbers of added rows start after the stored count; ComputeTotals later renumbers by
  // position.
  stored_line_count_ = static_cast<int>(lines_.size());
  header_.date_text = accounting::DayMonthText(header_.date);
  UpdateHint();
  ComputeTotals();
  focus_ = Field::kDate;
  // A new voucher opens its first line at once. Where saving is not allowed, AddLine's error is
  // returned after the voucher is prepared.
  if (copy->is_new) return AddLine();
  return Ok();
}

void VoucherModel::RebuildLine(const db::Record& stored, VoucherLine& line) {
  line.line_no = static_cast<int>(stored.AsInt("No"));
  line.voucher_no = stored.AsInt("VoucherNo");
  line.date = static_cast<std::uint16_t>(stored.AsInt("Date"));
  line.period = static_cast<int>(stored.AsInt("Period"));
  const int options = static_cast<int>(stored.AsInt("Options"));
  line.debit = options & kDebitBit;
  line.imported = options & kImportedBit;
  line.balance_sheet = options & kBalanceSheetBit;
  line.cost_shared = options & kCostSharedBit;
  // The account is looked up again, so an account removed since posting shows "[NOT FOUND]".
  line.account_text = accounting::AccountNumberText(stored.AsInt("AccNo"));
  const auto info = checker_->LookupAccount(line.account_text);
  line.account_name = info.found ? info.name : "[NOT FOUND]";
  for (int i = 0; i < 4; ++i) {
    // Dimensions are loaded only for levels in use and non-null columns.
    if (!checker_->LevelInUse(i) || stored.IsNull(kDimFields[i])) continue;
    line.dims[i] = stored.AsInt(kDimFields[i]);
    line.dim_codes[i] = checker_->DimCode(i, *line.dims[i]);
  }
  line.text_no = stored.AsInt("TextNo");
  line.text = text::Left(checker_->TextOfNumber(line.text_no), kLineTextWidth);
  line.amount = stored.AsFloat("Sum");
  line.currency_code = CurrencyCodeOf(stored.AsInt("CurrCode"));
  FillSideTexts(line);
}

// The amount is rounded to the display decimals and placed in the debit or credit column, leaving
// the other one empty.
void VoucherModel::FillSideTexts(VoucherLine& line) const {
  const std::string amount = acc_.display_currency().FormatAmount(money::RoundTo(line.amount, decimals()));
  line.debit_text = line.debit ? amount : "";
  line.credit_text = line.debit ? "" : amount;
}

// "New" for a new voucher, "#42" for voucher 42.
std::string VoucherHeader::NumberLabel() const { return is_new() ? "New" : "#" + std::to_string(voucher_no); }

bool VoucherModel::CanSave() const {
  // A stored voucher of a locked period stays as it is, whatever the caller's mode.
  return header_.mode != accounting::TableMode::tmBrowse && acc_.login.rights_level >= accounting::kManageVouchers &&
         !stored_period_locked_;
}

// Later assignments win: a stored locked period overrides view-only, which overrides the base
// hint. The locked-month notice is shown only while saving is allowed.
void VoucherModel::UpdateHint() {
  header_.hint = base_hint_;
  if (!CanSave()) header_.hint = kViewOnly;
  const int locked_until = checker_->settings().locked_until;
  if (stored_period_locked_) {
    header_.hint = "Voucher period locked.  No Editing...";
  } else if (CanSave()) {
    // The date as it now is: a month locked moves the voucher, and the person reads where to.
    if (auto notice = LockedMonthNotice(accounting::MonthOf(header_.date), locked_until); !notice.empty())
      header_.hint = std::move(notice);
  }
}

// Shorter texts stay as typed until LeaveDate takes them; a fifth character is not taken either.
Result<void> VoucherModel::SetDateText(const std::string& text) {
  header_.date_text = text;
  if (text.size() != 4) return Ok();
  return TakeDateText();
}

Result<void> VoucherModel::TakeDateText() {
  const int year = checker_->settings().year;
  // A refused text leaves header_.date unchanged and the typed text in place.
  if (const auto problem = DateTextProblem(header_.date_text, year); !problem.empty()) {
    focus_ = Field::kDate;
    messages_.Warning(problem);
    return Error{problem};
  }
  header_.date = accounting::DayMonthFromText(header_.date_text, year);
  const int month = accounting::MonthOf(header_.date);
  // A date in a locked month puts the voucher in the first open period; SetPeriod's result is not
  // needed here.
  SetPeriod(month);
  UpdateHint();
  // Told to the person typing; a run over a file gives each voucher's period itself.
  if (CanSave() && !checker_->uses_register_cache())
    if (const auto notice = LockedMonthNotice(month, checker_->settings().locked_until); !notice.empty())
      messages_.Warning(notice);
  return Ok();
}

// An unchanged text does nothing. Any other text is taken, so a partial "31" gets the four-digits
// warning.
Result<void> VoucherModel::LeaveDate() {
  if (header_.date_text == accounting::DayMonthText(header_.date)) return Ok();
  return TakeDateText();
}

// The period is left as it is; only the date, its text and the hint change.
void VoucherModel::StepDate(int delta) {
  header_.date = AddDays(checker_->settings().year, header_.date, delta);
  header_.date_text = accounting::DayMonthText(header_.date);
  UpdateHint();
}

// An unreadable text keeps the current period but still runs it through SetPeriod. Returns whether
// that period was locked.
bool VoucherModel::SetPeriodText(const std::string& text) {
  const auto period = ParsePeriodText(text);
  return SetPeriod(period ? *period : header_.period);
}

// With locked_until 3, period 2 becomes 4 and true is returned. An open period is clamped to
// 1..kClosingPeriod. ComputeTotals then stamps the period onto every row.
bool VoucherModel::SetPeriod(int period) {
  const int locked_until = checker_->settings().locked_until;
  const bool locked = IsPeriodLocked(period, locked_until);
  header_.period = locked ? FirstUnlockedPeriod(locked_until) : std::clamp(period, 1, accounting::kClosingPeriod);
  ComputeTotals();
  return locked;
}

void VoucherModel::SetCurrencyCode(int code) {
  header_.currency_code = code;
  // The editor reads the rate list again with every choice; a run over a
  // file needs only the decimals, and changes the display currency only
  // when the voucher's currency differs from it.
  const int display = DisplayCurrencyForCode(code);
  if (!checker_->uses_register_cache() || acc_.display_currency().DisplayCurrency() != display)
    acc_.display_currency().SetDisplayCurrency(display, false);
  // A new currency can change the decimals, so side texts and totals are rebuilt with them.
  for (auto& line : lines_) FillSideTexts(line);
  ComputeTotals();
}

// Follows the display currency, so it depends on SetCurrencyCode having set it.
int VoucherModel::decimals() const { return acc_.display_currency().DisplayDecimals(); }

void VoucherModel::SetActiveRow(int row) {
  if (row >= 0 && row < static_cast<int>(lines_.size())) active_ = row;
}

// Refused while a line is open: current_ is bound to its row only through active_, which a swap
// would not follow.
void VoucherModel::SwapRows(int a, int b) {
  const int n = static_cast<int>(lines_.size());
  if (a < 0 || b < 0 || a >= n || b >= n || a == b || current_.state != LineEditState::kNone) return;
  std::swap(lines_[a], lines_[b]);
  ComputeTotals();
}

Result<void> VoucherModel::KeepIfOpen() { return current_.state == LineEditState::kNone ? Ok() : KeepLine(); }

Result<void> VoucherModel::AddLine() {
  if (!CanSave()) return Error{kViewOnly};
  // The new line still untouched (the first line of a new voucher opens by
  // itself): "Add Transact." goes to it instead of keeping an empty line.
  if (current_.state == LineEditState::kAdding && current_.fields.account_text.empty() &&
      current_.fields.text.empty() && current_.fields.amount == 0.0 &&
      std::all_of(current_.fields.dim_codes.begin(), current_.fields.dim_codes.end(),
                  [](const auto& c) { return c.empty(); })) {
    focus_ = Field::kText;
    return Ok();
  }
  // A new line starts without the budget warning given; the flag is cleared before the open line
  // is kept.
  budget_warning_given_ = false;
  if (auto kept = KeepIfOpen(); !kept) return kept;
  VoucherLine line;
  line.line_no = stored_line_count_ + 1;
  line.date = header_.date;
  line.period = header_.period;
  line.currency_code = header_.currency_code;
  // The side of a new line follows the FirstTransDeb preference.
  line.debit = checker_->settings().first_trans_debit;
  lines_.push_back(line);
  active_ = static_cast<int>(lines_.size()) - 1;
  current_.state = LineEditState::kAdding;
  return OpenLine();
}

// An added row stays kAdding, so CancelLine can still remove it; any other open row becomes
// kEditing.
Result<void> VoucherModel::OpenLine() {
  if (lines_.empty() || active_ < 0) return Error{"There are no transactions in this voucher!"};
  current_.fields = lines_[active_];
  if (current_.state != LineEditState::kAdding) current_.state = LineEditState::kEditing;
  RefreshBalanceSheet();
  focus_ = Field::kText;
  ComputeTotals();
  return Ok();
}

// Balance-sheet accounts carry no dimensions: both codes and numbers are cleared, and SetDimCode
// and EnterDimField ignore such a line.
void VoucherModel::RefreshBalanceSheet() {
  if (!current_.fields.balance_sheet) return;
  current_.fields.dim_codes = {};
  current_.fields.dims = {};
}

void VoucherModel::CloseLineFields() {
  current_.state = LineEditState::kNone;
  current_.fields = VoucherLine{};
  // Pending defaults belong to the open line and are dropped with it.
  default_pending_ = {};
}

Result<void> VoucherModel::KeepLine() {
  if (current_.state == LineEditState::kNone) return Ok();
  if (!CanSave()) {
    // A voucher only looked at: the line was opened to show it, and nothing
    // typed into it is checked or stored (no new texts either).
    CancelLine();
    return Ok();
  }
  // A negative amount switches sides: 50 entered as -50 on the debit side is kept as 50 on the
  // credit side.
  if (current_.fields.amount < 0) {
    current_.fields.amount = -current_.fields.amount;
    current_.fields.debit = !current_.fields.debit;
  }
  LineInput input{current_.fields.text, current_.fields.account_text, current_.fields.dim_codes, current_.fields.amount,
                  decimals()};
  // CheckLine may set budget_warning_given_ through the reference, so a repeated budget refusal
  // under mode 1 is accepted.
  const auto checked = checker_->CheckLine(input, budget_warning_given_);
  // A refusal leaves the line open with its fields, and the focus on the refused field.
  if (checked.refusal) return Refuse(*checked.refusal);
  const auto& line = checked.line;
  // A number above 0 is a text just stored in the register; 0 keeps the line's own number and
  // text.
  if (line.text_no > 0) {
    current_.fields.text_no = line.text_no;
    current_.fields.text = text::Left(checker_->TextOfNumber(line.text_no), kLineTextWidth);
  }
  current_.fields.account_text = text::Trim(current_.fields.account_text);
  current_.fields.account_name = line.account.name;
  current_.fields.balance_sheet = line.account.balance_sheet;
  current_.fields.dims = line.dims;
  current_.fields.dim_codes = line.dim_codes;
  FillSideTexts(current_.fields);
  lines_[active_] = current_.fields;
  // Kept for Take with ValueSource::kLastKept.
  last_kept_ = current_.fields;
  CloseLineFields();
  ComputeTotals();
  return Ok();
}

// Only an added row is removed; an edited row returns to its stored fields, because lines_ was
// never changed. Removing the only row leaves active_ at -1.
void VoucherModel::CancelLine() {
  if (current_.state == LineEditState::kAdding && active_ >= 0) {
    lines_.erase(lines_.begin() + active_);
    active_ = std::min(active_, static_cast<int>(lines_.size()) - 1);
  }
  CloseLineFields();
  ComputeTotals();
}

Result<void> VoucherModel::DeleteLine() {
  if (!CanSave()) return Error{kViewOnly};
  if (lines_.empty() || active_ < 0) return Inform("No transactions to delete!");
  if (!messages_.Confirm("Sure you want to delete this transaction?")) return Ok();
  // An edited line is kept first, so a line that fails its check cannot be deleted until it
  // passes. An added line is erased as it is.
  if (current_.state == LineEditState::kEditing)
    if (auto kept = KeepLine(); !kept) return kept;
  lines_.erase(lines_.begin() + active_);
  active_ = std::min(active_, static_cast<int>(lines_.size()) - 1);
  CloseLineFields();
  ComputeTotals();
  return Ok();
}

void VoucherModel::SetField(Field field, const std::string& text) {
  switch (field) {
    // Kept whole: keeping the line refuses a text longer than the register holds.
    case Field::kText: current_.fields.text = text; break;
    case Field::kAccount: SetAccountText(text); break;
    case Field::kDept:
    case Field::kDim1:
    case Field::kDim2:
    case Field::kDim3: SetDimCode(DimIndex(field), text); break;
    default: break;
  }
}

void VoucherModel::SetAccountText(const std::string& text) {
  current_.fields.account_text = text;
  const auto info = checker_->LookupAccount(text);
  // Empty or blank text reads "[none]", any other unknown text "[NOT FOUND]".
  current_.fields.account_name = info.found ? info.name : (text::Trim(text).empty() ? "[none]" : "[NOT FOUND]");
  current_.fields.balance_sheet = info.found && info.balance_sheet;
  if (current_.fields.balance_sheet) {
    default_pending_ = {};
  } else if (checker_->settings().def_dims[0] != 0) {
    const auto& defaults = checker_->settings().def_dims;
    default_pending_ = {true, defaults[1] != 0, defaults[2] != 0, defaults[3] != 0};
  }
  RefreshBalanceSheet();
}

void VoucherModel::SetDimCode(int index, const std::string& code) {
  // Ignored for unused levels and balance-sheet lines; codes are kept upper-cased.
  if (index < 0 || index > 3 || current_.fields.balance_sheet || !checker_->LevelInUse(index)) return;
  current_.fields.dim_codes[index] = text::Upper(code);
}

// A default is offered once per field, when the field is entered, and only fills an empty field:
// with DefDim1 pending, entering a blank Dim1 shows its code, and a typed code is kept.
void VoucherModel::EnterDimField(int index) {
  if (index < 0 || index > 3 || !default_pending_[index] || current_.fields.balance_sheet) return;
  default_pending_[index] = false;
  if (text::Trim(current_.fields.dim_codes[index]).empty())
    current_.fields.dim_codes[index] = checker_->DimCode(index, checker_->settings().def_dims[index]);
}

// While AmountReadOnly() holds, typed text is ignored. Unreadable text sets the amount to 0 before
// the warning.
Result<void> VoucherModel::SetAmountText(const std::string& text) {
  if (AmountReadOnly()) return Ok();
  const auto value = ParseAmountText(text);
  SetAmountInternal(value ? *value : 0.0);
  if (!value) {
    focus_ = Field::kAmount;
    messages_.Warning("Invalid floating point value!");
    return Error{"Invalid floating point value!"};
  }
  return Ok();
}

void VoucherModel::SetAmount(double amount) {
  if (!AmountReadOnly()) SetAmountInternal(amount);
}

void VoucherModel::SetAmountInternal(double amount) {
  current_.fields.amount = amount;
  ComputeTotals();
}

void VoucherModel::SetDebit(bool debit) {
  // Without an open line there is nothing to change.
  if (current_.state == LineEditState::kNone) return;
  current_.fields.debit = debit;
  ComputeTotals();
}

void VoucherModel::SetCostShared(bool shared) {
  if (current_.state != LineEditState::kNone) current_.fields.cost_shared = shared;
}

std::string VoucherModel::NameLabel(Field field) {
  if (field == Field::kAccount) return checker_->AccountLabel(current_.fields.account_text);
  const int i = DimIndex(field);
  return i < 0 ? std::string() : checker_->DimLabel(i, current_.fields.dim_codes[i]);
}

// Only the debit bit of the remembered options is used, and a stored dimension 0 stays empty.
VoucherLine VoucherModel::RememberedLine() const {
  const auto& s = checker_->settings();
  VoucherLine line;
  line.account_text = accounting::AccountNumberText(s.last_trans_acc_no);
  line.text = checker_->TextOfNumber(s.last_trans_text_no);
  line.amount = s.last_trans_sum;
  line.debit = s.last_trans_options & kDebitBit;
  for (int i = 0; i < 4; ++i) {
    if (s.last_trans_dims[i] == 0) continue;
    line.dims[i] = s.last_trans_dims[i];
    line.dim_codes[i] = checker_->DimCode(i, s.last_trans_dims[i]);
  }
  return line;
}

void VoucherModel::Take(Field field, ValueSource source) {
  const VoucherLine from = source == ValueSource::kLastKept ? last_kept_ : RememberedLine();
  switch (field) {
    case Field::kAccount: SetAccountText(from.account_text); break;
    case Field::kText: current_.fields.text = from.text; break;
    case Field::kAmount:
      SetAmount(from.amount);
      SetDebit(from.debit);
      break;
    case Field::kDept:
    case Field::kDim1:
    case Field::kDim2:
    case Field::kDim3: {
      // The last voucher's dimension 0 is none at all and leaves the field as it is.
      const int i = DimIndex(field);
      // The last kept line's code is always copied, so an empty one clears the field.
      if (source == ValueSource::kLastKept || from.dims[i]) SetDimCode(i, from.dim_codes[i]);
      break;
    }
    default: break;
  }
}

// The open row is counted from current_, so typed but unkept amounts are in the totals. Each
// amount is rounded before adding, and the sums again. Balance is credit minus debit: debit 100
// and credit 60 give -40. Rows are also renumbered from 1 and take the header's date, period and
// currency, which is how header changes reach the lines.
void VoucherModel::ComputeTotals() {
  const int d = decimals();
  double debit = 0.0;
  double credit = 0.0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool open = static_cast<int>(i) == active_ && current_.state != LineEditState::kNone;
    const VoucherLine& line = open ? current_.fields : lines_[i];
    const double amount = money::RoundTo(line.amount, d);
    (line.debit ? debit : credit) += amount;
    lines_[i].line_no = static_cast<int>(i) + 1;
    lines_[i].date = header_.date;
    lines_[i].period = header_.period;
    lines_[i].currency_code = header_.currency_code;
    if (open) {
      current_.fields.line_no = lines_[i].line_no;
      current_.fields.date = header_.date;
      current_.fields.period = header_.period;
      current_.fields.currency_code = header_.currency_code;
    }
  }
  totals_.debit = money::RoundTo(debit, d);
  totals_.credit = money::RoundTo(credit, d);
  totals_.balance = money::RoundTo(totals_.credit - totals_.debit, d);
}

// Balance -40.5 is formatted "40.500000", zeros stripped to "40.5"; 40 loses its point as well and
// reads "40".
std::string VoucherTotals::BalanceLine() const {
  if (balance == 0.0) return "";
  // The pattern "###.###.###" shows the integer digits and up to six decimals.
  std::string amount = fmt::format("{:.6f}", std::fabs(balance));
  amount.erase(amount.find_last_not_of('0') + 1);
  if (amount.back() == '.') amount.pop_back();
  return "Missing amount: " + amount;
}

bool VoucherModel::BalanceSumEnabled() const {
  return totals_.balance != 0.0 && lines_.size() >= 2 && current_.state != LineEditState::kNone &&
         !text::Trim(current_.fields.account_text).empty();
}

// Button 1 or 2 reads AutoBal1 or AutoBal2; 0 means no account set. An open line is kept first,
// and its refusal stops the action.
Result<void> VoucherModel::Autobalance(int which) {
  if (which < 1 || which > 2) return Error{"Autobalance #1 or #2 only"};
  if (!CanSave()) return Error{kViewOnly};
  const std::int64_t account = checker_->settings().auto_bal[which - 1];
  if (account == 0) return Inform("Account number not yet assigned to this button");
  if (auto kept = KeepIfOpen(); !kept) return kept;
  ComputeTotals();
  if (totals_.balance == 0.0) return Inform("The voucher is already balanced!\n\nNothing to do...");
  const std::string account_text = accounting::AccountNumberText(account);
  auto same =
      std::find_if(lines_.begin(), lines_.end(), [&](const VoucherLine& l) { return l.account_text == account_text; });
  // An existing row on the same account is removed and the totals recomputed, so pressing again
  // replaces the balancing row instead of adding a second one.
  if (same != lines_.end()) {
    lines_.erase(same);
    active_ = std::min(active_, static_cast<int>(lines_.size()) - 1);
    ComputeTotals();
  }
  const double balance = totals_.balance;
  // The new row reuses the text number of the last row, 0 when there is none.
  const std::int64_t text_no = lines_.empty() ? 0 : lines_.back().text_no;
  if (auto added = AddLine(); !added) return added;
  SetAccountText(account_text);
  default_pending_ = {};
  current_.fields.dim_codes = {};
  current_.fields.text_no = text_no;
  current_.fields.text = text::Left(checker_->TextOfNumber(text_no), kLineTextWidth);
  current_.fields.amount = std::fabs(balance);
  // Balance -40 (debit 100, credit 60) gives a credit of 40. The new row stays open, without
  // dimensions or pending defaults, until kept.
  current_.fields.debit = balance > 0;
  ComputeTotals();
  return Ok();
}

Result<void> VoucherModel::BalanceSum() {
  if (current_.state == LineEditState::kNone) return Error{"No transaction is open."};
  if (!CanSave()) return Error{kViewOnly};
  ComputeTotals();
  if (totals_.balance == 0.0) return Inform("The voucher is already balanced!\n\nNothing to do...");
  // The open line's amount is zeroed first, so the balance is that of the other rows: with debit
  // 100 and credit 60 it becomes a credit of 40.
  current_.fields.amount = 0.0;
  if (text::Trim(current_.fields.text).empty()) {
    // An empty text takes the text remembered from the last saved voucher.
    current_.fields.text_no = checker_->settings().last_trans_text_no;
    current_.fields.text = text::Left(checker_->TextOfNumber(current_.fields.text_no), kLineTextWidth);
  }
  ComputeTotals();
  current_.fields.amount = std::fabs(totals_.balance);
  current_.fields.debit = totals_.balance > 0;
  ComputeTotals();
  focus_ = Field::kText;
  return Ok();
}

Result<void> VoucherModel::Validate() {
  const auto& s = checker_->settings();
  // The date is read again from date_text, so a text typed but not yet taken is what gets checked;
  // header_.date takes it only when it passes.
  const auto date = accounting::DayMonthFromText(header_.date_text, s.year);
  if (auto refusal = ValidateVoucher(date, s.year, header_.period, s.locked_until, totals_.balance, lines_.size()))
    return Refuse(*refusal);
  header_.date = date;
  return Ok();
}

VoucherDraft VoucherModel::Draft() const {
  VoucherDraft draft;
  draft.no = header_.voucher_no;
  draft.period = header_.period;
  draft.date = header_.date;
  draft.currency_code = header_.currency_code;
  draft.debit_total = totals_.debit;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool open = static_cast<int>(i) == active_ && current_.state != LineEditState::kNone;
    const VoucherLine& l = open ? current_.fields : lines_[i];
    DraftLine d;
    // Unreadable and empty account texts both give 0; account_text_empty tells the two apart.
    d.acc_no = AccountNumberOf(l.account_text).value_or(0);
    d.account_text_empty = text::Trim(l.account_text).empty();
    d.dims = l.dims;
    d.text_no = l.text_no;
    d.text_empty = text::Trim(l.text).empty();
    d.sum = l.amount;
    d.options = l.Options();
    draft.lines.push_back(d);
  }
  return draft;
}

Result<SaveOutcome> VoucherModel::Save(SaveAction action, const std::string& origin_key) {
  // A voucher that may not be saved is always cancelled.
  if (!CanSave()) action = SaveAction::kCancel;
  SaveOutcome outcome;
  if (action == SaveAction::kCancel) {
    CancelLine();
    outcome.close = CloseCheck();
    return outcome;
  }
  // Order matters: the open line is kept before the totals and the validation, so they include it.
  if (auto kept = KeepIfOpen(); !kept) return Error{kept.error()};
  ComputeTotals();
  if (auto valid = Validate(); !valid) return Error{valid.error()};
  auto draft = Draft();
  draft.origin_key = origin_key;
  auto posted = PostVoucher(acc_, session_, draft, header_.mode);
  if (!posted) {
    messages_.Warning(posted.error());
    return Error{posted.error()};
  }
  outcome.saved = true;
  outcome.posted = *posted;
  if (action == SaveAction::kSave) {
    // kSave goes straight on to a fresh new voucher. opening is false, so the display currency
    // remembered at opening stays the one to restore.
    if (auto prepared = Prepare(accounting::TableMode::tmInsert, 0, false); !prepared) return Error{prepared.error()};
  } else {
    header_.mode = accounting::TableMode::tmBrowse;
    RestoreDisplayCurrency();
    outcome.close = true;
  }
  return outcome;
}

// An open line must pass its check before closing. Confirmation is asked only in an editable mode,
// for a new voucher or one that differs from the stored one.
bool VoucherModel::CloseCheck() {
  if (current_.state != LineEditState::kNone)
    if (!KeepLine()) return false;
  if (header_.mode != accounting::TableMode::tmBrowse && (header_.is_new() || DiffersFromStored(acc_, Draft())) &&
      !messages_.Confirm("Voucher / transactions data has been modified\ndo you really want to cancel the changes??"))
    return false;
  header_.mode = accounting::TableMode::tmBrowse;
  RestoreDisplayCurrency();
  return true;
}

void VoucherModel::RestoreDisplayCurrency() {
  // Only a model prepared with `opening` has a currency to restore.
  if (saved_display_currency_) acc_.display_currency().SetDisplayCurrency(*saved_display_currency_, false);
}

// Fields are set in the editor's order: text, then the account, which decides balance sheet and
// pending defaults, then each dimension's default, replaced by the row's code when it has one. A
// debit column that is empty or "0" makes a credit line taking the credit column, so debit "0" and
// credit "250" give a credit of 250. An unreadable amount warns and sets 0.
void VoucherModel::EnterRow(const ImportRow& row) {
  if (current_.state == LineEditState::kNone) return;
  current_.fields.text = text::Trim(row.text);
  SetAccountText(text::Trim(row.account));
  for (int i = 0; i < 4; ++i) {
    if (!checker_->LevelInUse(i) || current_.fields.balance_sheet) continue;
    EnterDimField(i);
    if (!text::Trim(row.dims[i]).empty()) SetDimCode(i, text::Trim(row.dims[i]));
  }
  const std::string debit = text::Trim(row.debit);
  const bool is_debit = !debit.empty() && debit != "0";
  SetDebit(is_debit);
  (void)SetAmountText(is_debit ? debit : text::Trim(row.credit));
}

Result<void> VoucherModel::ImportLines(const std::vector<ImportRow>& rows) {
  if (rows.empty()) return Ok();
  if (!CanSave()) return Error{kViewOnly};
  // Only a voucher with two or more rows is confirmed and cleared; with fewer, the open line is
  // dropped and the rows are added to what remains.
  if (lines_.size() >= 2 && !messages_.Confirm("OK to clear current transactions and import voucher from file?"))
    return Ok();
  const bool clear = lines_.size() >= 2;
  CancelLine();
  if (clear) {
    lines_.clear();
    active_ = -1;
  }
  for (const auto& row : rows) {
    // Each AddLine keeps the row before, so a refused row stops the import with the earlier rows
    // in place. An all-empty row leaves its line untouched, and the next row is entered into the
    // same line.
    if (auto added = AddLine(); !added) return added;
    EnterRow(row);
  }
  // The last imported row is kept here.
  return KeepLine();
}

}  // namespace qv::vouchers
