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

constexpr size_t kLineTextWidth = 43;
// A voucher in view mode, or a user without the vouchers right.
constexpr char kViewOnly[] = "User restricted from saving changes";
const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};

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
  if (!value || *value < 0 || (debcred && t.size() < 2)) return std::nullopt;
  return debcred ? -*value : *value;
}

}  // namespace

int VoucherLine::Options() const {
  return (debit ? kDebitBit : 0) | (imported ? kImportedBit : 0) | (balance_sheet ? kBalanceSheetBit : 0) |
         (cost_shared ? kCostSharedBit : 0);
}

VoucherModel::VoucherModel(accounting::Accounting& acc, PostingSession& session, Messages& messages)
    : acc_(acc), session_(session), messages_(messages), checker_(std::make_unique<LineChecker>(acc)) {}

VoucherModel::~VoucherModel() = default;

void VoucherModel::UseRegisterCache(RegisterCache* cache) {
  checker_->UseRegisterCache(cache);
  checker_->Reload();
}

void VoucherModel::ReloadSettings() { checker_->Reload(); }

Result<void> VoucherModel::Refuse(const Refusal& refusal) {
  if (!refusal.silent) messages_.Warning(refusal.message);
  focus_ = refusal.focus;
  return Error{refusal.message};
}

Result<void> VoucherModel::Inform(const std::string& text) {
  messages_.Information(text);
  return Error{text};
}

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

  state_ = LineEditState::kNone;
  buffer_ = VoucherLine{};
  balance_ = 0.0;
  default_pending_ = {};
  budget_warning_given_ = false;
  lines_.clear();
  active_ = -1;
  mode_ = copy->is_new ? accounting::TableMode::tmInsert : mode;
  voucher_no_ = copy->is_new ? 0 : copy->header.AsInt("No");
  stored_period_locked_ = false;

  if (copy->is_new) {
    base_hint_ = "Check voucher date and period, - then select \"Add Transact.\"";
    const auto header_date = static_cast<std::uint16_t>(copy->header.AsInt("Date"));
    if (header_date > 0) {
      date_ = header_date;
      period_ = static_cast<int>(copy->header.AsInt("Period"));
    } else if (s.last_voucher_date > 0) {
      date_ = s.last_voucher_date;
      period_ = s.last_voucher_period;
    } else {
      date_ = Today();
      period_ = accounting::MonthOf(date_);
    }
    // A month locked since the last voucher: the new one starts in the first open period.
    if (IsPeriodLocked(period_, s.locked_until)) period_ = FirstUnlockedPeriod(s.locked_until);
    SetCurrencyCode(kNormalHandling);
  } else {
    base_hint_ = "Select \"Add\"- or \"Edit Transact.\" to view transaction details";
    date_ = static_cast<std::uint16_t>(copy->header.AsInt("Date"));
    period_ = static_cast<int>(copy->header.AsInt("Period"));
    stored_period_locked_ = IsPeriodLocked(period_, s.locked_until);
    SetCurrencyCode(copy->lines.empty() ? kNormalHandling : CurrencyCodeOf(copy->lines.front().AsInt("CurrCode")));
    for (const auto& stored : copy->lines) {
      VoucherLine line;
      RebuildLine(stored, line);
      lines_.push_back(std::move(line));
    }
    if (!lines_.empty()) active_ = 0;
  }
  stored_line_count_ = static_cast<int>(lines_.size());
  date_text_ = accounting::DayMonthText(date_);
  UpdateHint();
  ComputeTotals();
  focus_ = Field::kDate;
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
  line.account_text = accounting::AccountNumberText(stored.AsInt("AccNo"));
  const auto info = checker_->LookupAccount(line.account_text);
  line.account_name = info.found ? info.name : "[NOT FOUND]";
  for (int i = 0; i < 4; ++i) {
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

void VoucherModel::FillSideTexts(VoucherLine& line) const {
  const std::string amount = acc_.display_currency().FormatAmount(money::RoundTo(line.amount, decimals()));
  line.debit_text = line.debit ? amount : "";
  line.credit_text = line.debit ? "" : amount;
}

std::string VoucherModel::NumberLabel() const { return is_new() ? "New" : "#" + std::to_string(voucher_no_); }

bool VoucherModel::CanSave() const {
  // A stored voucher of a locked period stays as it is, whatever the caller's mode.
  return mode_ != accounting::TableMode::tmBrowse && acc_.login.rights_level >= accounting::kManageVouchers &&
         !stored_period_locked_;
}

void VoucherModel::UpdateHint() {
  hint_ = base_hint_;
  if (!CanSave()) hint_ = kViewOnly;
  const int locked_until = checker_->settings().locked_until;
  if (stored_period_locked_) {
    hint_ = "Voucher period locked.  No Editing...";
  } else if (CanSave()) {
    // The date as it now is: a month locked moves the voucher, and the person reads where to.
    if (auto notice = LockedMonthNotice(accounting::MonthOf(date_), locked_until); !notice.empty())
      hint_ = std::move(notice);
  }
}

Result<void> VoucherModel::SetDateText(const std::string& text) {
  date_text_ = text;
  if (text.size() != 4) return Ok();
  return TakeDateText();
}

Result<void> VoucherModel::TakeDateText() {
  const int year = checker_->settings().year;
  if (const auto problem = DateTextProblem(date_text_, year); !problem.empty()) {
    focus_ = Field::kDate;
    messages_.Warning(problem);
    return Error{problem};
  }
  date_ = accounting::DayMonthFromText(date_text_, year);
  const int month = accounting::MonthOf(date_);
  SetPeriod(month);
  UpdateHint();
  // Told to the person typing; a run over a file gives each voucher's period itself.
  if (CanSave() && !checker_->uses_register_cache())
    if (const auto notice = LockedMonthNotice(month, checker_->settings().locked_until); !notice.empty())
      messages_.Warning(notice);
  return Ok();
}

Result<void> VoucherModel::LeaveDate() {
  if (date_text_ == accounting::DayMonthText(date_)) return Ok();
  return TakeDateText();
}

void VoucherModel::StepDate(int delta) {
  date_ = AddDays(checker_->settings().year, date_, delta);
  date_text_ = accounting::DayMonthText(date_);
  UpdateHint();
}

bool VoucherModel::SetPeriodText(const std::string& text) {
  const auto period = ParsePeriodText(text);
  return SetPeriod(period ? *period : period_);
}

bool VoucherModel::SetPeriod(int period) {
  const int locked_until = checker_->settings().locked_until;
  const bool locked = IsPeriodLocked(period, locked_until);
  period_ = locked ? FirstUnlockedPeriod(locked_until) : std::clamp(period, 1, accounting::kClosingPeriod);
  ComputeTotals();
  return locked;
}

void VoucherModel::SetCurrencyCode(int code) {
  currency_code_ = code;
  // The editor reads the rate list again with every choice; a run over a
  // file needs only the decimals, and changes the display currency only
  // when the voucher's currency differs from it.
  const int display = DisplayCurrencyForCode(code);
  if (!checker_->uses_register_cache() || acc_.display_currency().DisplayCurrency() != display)
    acc_.display_currency().SetDisplayCurrency(display, false);
  for (auto& line : lines_) FillSideTexts(line);
  ComputeTotals();
}

int VoucherModel::decimals() const { return acc_.display_currency().DisplayDecimals(); }

void VoucherModel::SetActiveRow(int row) {
  if (row >= 0 && row < static_cast<int>(lines_.size())) active_ = row;
}

void VoucherModel::SwapRows(int a, int b) {
  const int n = static_cast<int>(lines_.size());
  if (a < 0 || b < 0 || a >= n || b >= n || a == b || state_ != LineEditState::kNone) return;
  std::swap(lines_[a], lines_[b]);
  ComputeTotals();
}

Result<void> VoucherModel::KeepIfOpen() { return state_ == LineEditState::kNone ? Ok() : KeepLine(); }

Result<void> VoucherModel::AddLine() {
  if (!CanSave()) return Error{kViewOnly};
  // The new line still untouched (the first line of a new voucher opens by
  // itself): "Add Transact." goes to it instead of keeping an empty line.
  if (state_ == LineEditState::kAdding && buffer_.account_text.empty() && buffer_.text.empty() &&
      buffer_.amount == 0.0 &&
      std::all_of(buffer_.dim_codes.begin(), buffer_.dim_codes.end(), [](const auto& c) { return c.empty(); })) {
    focus_ = Field::kText;
    return Ok();
  }
  budget_warning_given_ = false;
  if (auto kept = KeepIfOpen(); !kept) return kept;
  VoucherLine line;
  line.line_no = stored_line_count_ + 1;
  line.date = date_;
  line.period = period_;
  line.currency_code = currency_code_;
  line.debit = checker_->settings().first_trans_debit;
  lines_.push_back(line);
  active_ = static_cast<int>(lines_.size()) - 1;
  state_ = LineEditState::kAdding;
  return OpenLine();
}

Result<void> VoucherModel::OpenLine() {
  if (lines_.empty() || active_ < 0) return Error{"There are no transactions in this voucher!"};
  buffer_ = lines_[active_];
  if (state_ != LineEditState::kAdding) state_ = LineEditState::kEditing;
  RefreshBalanceSheet();
  focus_ = Field::kText;
  ComputeTotals();
  return Ok();
}

void VoucherModel::RefreshBalanceSheet() {
  if (!buffer_.balance_sheet) return;
  buffer_.dim_codes = {};
  buffer_.dims = {};
}

void VoucherModel::CloseLineFields() {
  state_ = LineEditState::kNone;
  buffer_ = VoucherLine{};
  default_pending_ = {};
}

Result<void> VoucherModel::KeepLine() {
  if (state_ == LineEditState::kNone) return Ok();
  if (!CanSave()) {
    // A voucher only looked at: the line was opened to show it, and nothing
    // typed into it is checked or stored (no new texts either).
    CancelLine();
    return Ok();
  }
  if (buffer_.amount < 0) {
    buffer_.amount = -buffer_.amount;
    buffer_.debit = !buffer_.debit;
  }
  LineInput input{buffer_.text, buffer_.account_text, buffer_.dim_codes, buffer_.amount, decimals()};
  const auto checked = checker_->CheckLine(input, budget_warning_given_);
  if (checked.refusal) return Refuse(*checked.refusal);
  const auto& line = checked.line;
  if (line.text_no > 0) {
    buffer_.text_no = line.text_no;
    buffer_.text = text::Left(checker_->TextOfNumber(line.text_no), kLineTextWidth);
  }
  buffer_.account_text = text::Trim(buffer_.account_text);
  buffer_.account_name = line.account.name;
  buffer_.balance_sheet = line.account.balance_sheet;
  buffer_.dims = line.dims;
  buffer_.dim_codes = line.dim_codes;
  FillSideTexts(buffer_);
  lines_[active_] = buffer_;
  last_kept_ = buffer_;
  CloseLineFields();
  ComputeTotals();
  return Ok();
}

void VoucherModel::CancelLine() {
  if (state_ == LineEditState::kAdding && active_ >= 0) {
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
  if (state_ == LineEditState::kEditing)
    if (auto kept = KeepLine(); !kept) return kept;
  lines_.erase(lines_.begin() + active_);
  active_ = std::min(active_, static_cast<int>(lines_.size()) - 1);
  CloseLineFields();
  ComputeTotals();
  return Ok();
}

// Kept whole: keeping the line refuses a text longer than the register holds.
void VoucherModel::SetText(const std::string& text) { buffer_.text = text; }

void VoucherModel::SetAccountText(const std::string& text) {
  buffer_.account_text = text;
  const auto info = checker_->LookupAccount(text);
  buffer_.account_name = info.found ? info.name : (text::Trim(text).empty() ? "[none]" : "[NOT FOUND]");
  buffer_.balance_sheet = info.found && info.balance_sheet;
  if (buffer_.balance_sheet) {
    default_pending_ = {};
  } else if (checker_->settings().def_dims[0] != 0) {
    const auto& defaults = checker_->settings().def_dims;
    default_pending_ = {true, defaults[1] != 0, defaults[2] != 0, defaults[3] != 0};
  }
  RefreshBalanceSheet();
}

void VoucherModel::SetDimCode(int index, const std::string& code) {
  if (index < 0 || index > 3 || buffer_.balance_sheet || !checker_->LevelInUse(index)) return;
  buffer_.dim_codes[index] = text::Upper(code);
}

void VoucherModel::EnterDimField(int index) {
  if (index < 0 || index > 3 || !default_pending_[index] || buffer_.balance_sheet) return;
  default_pending_[index] = false;
  if (text::Trim(buffer_.dim_codes[index]).empty())
    buffer_.dim_codes[index] = checker_->DimCode(index, checker_->settings().def_dims[index]);
}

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
  buffer_.amount = amount;
  ComputeTotals();
}

void VoucherModel::SwapSide() { SetDebit(!buffer_.debit); }

void VoucherModel::SetDebit(bool debit) {
  if (state_ == LineEditState::kNone) return;
  buffer_.debit = debit;
  ComputeTotals();
}

void VoucherModel::SetCostShared(bool shared) {
  if (state_ != LineEditState::kNone) buffer_.cost_shared = shared;
}

std::string VoucherModel::AccountLabel() { return checker_->AccountLabel(buffer_.account_text); }

std::string VoucherModel::DimLabel(int index) { return checker_->DimLabel(index, buffer_.dim_codes[index]); }

void VoucherModel::TakeRemembered(Field field) {
  const auto& s = checker_->settings();
  switch (field) {
    case Field::kAccount: SetAccountText(accounting::AccountNumberText(s.last_trans_acc_no)); break;
    case Field::kText: SetText(checker_->TextOfNumber(s.last_trans_text_no)); break;
    case Field::kAmount:
      SetAmount(s.last_trans_sum);
      SetDebit(s.last_trans_options & kDebitBit);
      break;
    case Field::kDept:
    case Field::kDim1:
    case Field::kDim2:
    case Field::kDim3: {
      const int i = static_cast<int>(field) - static_cast<int>(Field::kDept);
      if (s.last_trans_dims[i] != 0) SetDimCode(i, checker_->DimCode(i, s.last_trans_dims[i]));
      break;
    }
    default: break;
  }
}

void VoucherModel::TakeLastKept(Field field) {
  switch (field) {
    case Field::kAccount: SetAccountText(last_kept_.account_text); break;
    case Field::kText: SetText(last_kept_.text); break;
    case Field::kAmount:
      SetAmount(last_kept_.amount);
      SetDebit(last_kept_.debit);
      break;
    case Field::kDept:
    case Field::kDim1:
    case Field::kDim2:
    case Field::kDim3: {
      const int i = static_cast<int>(field) - static_cast<int>(Field::kDept);
      SetDimCode(i, last_kept_.dim_codes[i]);
      break;
    }
    default: break;
  }
}

void VoucherModel::ComputeTotals() {
  const int d = decimals();
  double debit = 0.0;
  double credit = 0.0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool open = static_cast<int>(i) == active_ && state_ != LineEditState::kNone;
    const VoucherLine& line = open ? buffer_ : lines_[i];
    const double amount = money::RoundTo(line.amount, d);
    (line.debit ? debit : credit) += amount;
    lines_[i].line_no = static_cast<int>(i) + 1;
    lines_[i].date = date_;
    lines_[i].period = period_;
    lines_[i].currency_code = currency_code_;
    if (open) {
      buffer_.line_no = lines_[i].line_no;
      buffer_.date = date_;
      buffer_.period = period_;
      buffer_.currency_code = currency_code_;
    }
  }
  debit_total_ = money::RoundTo(debit, d);
  credit_total_ = money::RoundTo(credit, d);
  balance_ = money::RoundTo(credit_total_ - debit_total_, d);
}

std::string VoucherModel::BalanceLine() const {
  if (balance_ == 0.0) return "";
  // The pattern "###.###.###" shows the integer digits and up to six decimals.
  std::string amount = fmt::format("{:.6f}", std::fabs(balance_));
  amount.erase(amount.find_last_not_of('0') + 1);
  if (amount.back() == '.') amount.pop_back();
  return "Missing amount: " + amount;
}

bool VoucherModel::BalanceSumEnabled() const {
  return balance_ != 0.0 && lines_.size() >= 2 && state_ != LineEditState::kNone &&
         !text::Trim(buffer_.account_text).empty();
}

Result<void> VoucherModel::Autobalance(int which) {
  if (which < 1 || which > 2) return Error{"Autobalance #1 or #2 only"};
  if (!CanSave()) return Error{kViewOnly};
  const std::int64_t account = checker_->settings().auto_bal[which - 1];
  if (account == 0) return Inform("Account number not yet assigned to this button");
  if (auto kept = KeepIfOpen(); !kept) return kept;
  ComputeTotals();
  if (balance_ == 0.0) return Inform("The voucher is already balanced!\n\nNothing to do...");
  const std::string account_text = accounting::AccountNumberText(account);
  auto same =
      std::find_if(lines_.begin(), lines_.end(), [&](const VoucherLine& l) { return l.account_text == account_text; });
  if (same != lines_.end()) {
    lines_.erase(same);
    active_ = std::min(active_, static_cast<int>(lines_.size()) - 1);
    ComputeTotals();
  }
  const double balance = balance_;
  const std::int64_t text_no = lines_.empty() ? 0 : lines_.back().text_no;
  if (auto added = AddLine(); !added) return added;
  SetAccountText(account_text);
  default_pending_ = {};
  buffer_.dim_codes = {};
  buffer_.text_no = text_no;
  buffer_.text = text::Left(checker_->TextOfNumber(text_no), kLineTextWidth);
  buffer_.amount = std::fabs(balance);
  buffer_.debit = balance > 0;
  ComputeTotals();
  return Ok();
}

Result<void> VoucherModel::BalanceSum() {
  if (state_ == LineEditState::kNone) return Error{"No transaction is open."};
  if (!CanSave()) return Error{kViewOnly};
  ComputeTotals();
  if (balance_ == 0.0) return Inform("The voucher is already balanced!\n\nNothing to do...");
  buffer_.amount = 0.0;
  if (text::Trim(buffer_.text).empty()) {
    buffer_.text_no = checker_->settings().last_trans_text_no;
    buffer_.text = text::Left(checker_->TextOfNumber(buffer_.text_no), kLineTextWidth);
  }
  ComputeTotals();
  buffer_.amount = std::fabs(balance_);
  buffer_.debit = balance_ > 0;
  ComputeTotals();
  focus_ = Field::kText;
  return Ok();
}

Result<void> VoucherModel::Validate() {
  const auto& s = checker_->settings();
  const auto date = accounting::DayMonthFromText(date_text_, s.year);
  if (auto refusal = ValidateVoucher(date, s.year, period_, s.locked_until, balance_, lines_.size()))
    return Refuse(*refusal);
  date_ = date;
  return Ok();
}

VoucherDraft VoucherModel::Draft() const {
  VoucherDraft draft;
  draft.no = voucher_no_;
  draft.period = period_;
  draft.date = date_;
  draft.currency_code = currency_code_;
  draft.debit_total = debit_total_;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const bool open = static_cast<int>(i) == active_ && state_ != LineEditState::kNone;
    const VoucherLine& l = open ? buffer_ : lines_[i];
    DraftLine d;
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
  if (!CanSave()) action = SaveAction::kCancel;
  SaveOutcome outcome;
  if (action == SaveAction::kCancel) {
    CancelLine();
    outcome.close = CloseCheck();
    return outcome;
  }
  if (auto kept = KeepIfOpen(); !kept) return Error{kept.error()};
  ComputeTotals();
  if (auto valid = Validate(); !valid) return Error{valid.error()};
  auto draft = Draft();
  draft.origin_key = origin_key;
  auto posted = PostVoucher(acc_, session_, draft, mode_);
  if (!posted) {
    messages_.Warning(posted.error());
    return Error{posted.error()};
  }
  outcome.saved = true;
  outcome.posted = *posted;
  if (action == SaveAction::kSave) {
    if (auto prepared = Prepare(accounting::TableMode::tmInsert, 0, false); !prepared) return Error{prepared.error()};
  } else {
    mode_ = accounting::TableMode::tmBrowse;
    RestoreDisplayCurrency();
    outcome.close = true;
  }
  return outcome;
}

bool VoucherModel::CloseCheck() {
  if (state_ != LineEditState::kNone)
    if (!KeepLine()) return false;
  if (mode_ != accounting::TableMode::tmBrowse && (is_new() || DiffersFromStored(acc_, Draft())) &&
      !messages_.Confirm("Voucher / transactions data has been modified\ndo you really want to cancel the changes??"))
    return false;
  mode_ = accounting::TableMode::tmBrowse;
  RestoreDisplayCurrency();
  return true;
}

void VoucherModel::RestoreDisplayCurrency() {
  if (saved_display_currency_) acc_.display_currency().SetDisplayCurrency(*saved_display_currency_, false);
}

void VoucherModel::EnterRow(const ImportRow& row) {
  if (state_ == LineEditState::kNone) return;
  SetText(text::Trim(row.text));
  SetAccountText(text::Trim(row.account));
  for (int i = 0; i < 4; ++i) {
    if (!checker_->LevelInUse(i) || buffer_.balance_sheet) continue;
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
  if (lines_.size() >= 2 && !messages_.Confirm("OK to clear current transactions and import voucher from file?"))
    return Ok();
  const bool clear = lines_.size() >= 2;
  CancelLine();
  if (clear) {
    lines_.clear();
    active_ = -1;
  }
  for (const auto& row : rows) {
    if (auto added = AddLine(); !added) return added;
    EnterRow(row);
  }
  return KeepLine();
}

}  // namespace qv::vouchers
