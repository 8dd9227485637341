/*
 * Reads the editor's settings from `tblOption` and `tblSave`, checks one voucher line against the
 * registers, validates a voucher's header values and parses typed amounts. `LineChecker` answers
 * register lookups from its `RegisterCache` when `cache_` is set, and otherwise through one cursor
 * per component. `CheckLine` resolves text, account, dimensions and amount in that order and stops
 * at the first refusal. `ValidateVoucher` runs separately, on the voucher as a whole.
 */
#include "vouchers/voucher_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/period_lock.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "money/rounding.h"
#include "vouchers/register_cache.h"
#include "vouchers/voucher_dates.h"

namespace qv::vouchers {
namespace {

// Indexed like the `dims` arrays: 0 department, 1 to 3 Dim1 to Dim3.
const char* const kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};
const char* const kNone = "[none]";
const char* const kNotFound = "[NOT FOUND]";

// Dimension index 0..3 maps to code level 2..5, so the department (index 0) is level 2; level 1 is
// the debtor/creditor level used in `MissingCollectiveAccount`.
int LevelOf(int index) { return index + 2; }

// A null field reads as 0, so an unset option behaves like a stored zero.
std::int64_t IntOr(const db::Table& t, std::string_view field) { return t.IsNull(field) ? 0 : t.AsInt(field); }
std::int64_t IntOr(const db::Record& r, std::string_view field) { return r.IsNull(field) ? 0 : r.AsInt(field); }

}  // namespace

// Relies on the `Field` values for department and Dim1..Dim3 following `kDept` consecutively.
Field DimField(int index) { return static_cast<Field>(static_cast<int>(Field::kDept) + index); }

// Each table is refreshed before `First()` so that the stored row is read, not a stale cursor
// position; an empty table leaves the defaults of `EditorSettings`.
EditorSettings ReadEditorSettings(accounting::Accounting& acc) {
  EditorSettings s;
  s.year = acc.state.year;
  auto& option = acc.table("tblOption");
  option.Refresh();
  option.First();
  if (!option.IsEmpty()) {
    s.auto_bal = {IntOr(option, "AutoBal1"), IntOr(option, "AutoBal2")};
    s.auto_name = {text::Trim(option.AsString("AutoName1")), text::Trim(option.AsString("AutoName2"))};
    // A stored 0, or null, means the first line of a voucher defaults to debit.
    s.first_trans_debit = IntOr(option, "FirstTransDeb") == 0;
    s.def_dims = {IntOr(option, "DefDept"), IntOr(option, "DefDim1"), IntOr(option, "DefDim2"),
                  IntOr(option, "DefDim3")};
    s.req_dims = {option.AsBool("ReqDept"), option.AsBool("ReqDim1"), option.AsBool("ReqDim2"),
                  option.AsBool("ReqDim3")};
    s.check_trans_budget = static_cast<int>(IntOr(option, "CheckTransBudget"));
    s.warn_trans_budget = option.AsString("WarnTransBudget");
    // Only the low byte counts: a stored 300 gives 44.
    s.voucher_delay = static_cast<int>(IntOr(option, "VoucherDelay") & 0xFF);
  }
  auto& save = acc.table("tblSave");
  save.Refresh();
  // Read whether or not `tblSave` has a row.
  s.locked_until = accounting::LockedUntilInForce(acc);
  save.First();
  if (!save.IsEmpty()) {
    s.last_voucher_date = static_cast<std::uint16_t>(IntOr(save, "LastVoucherDate"));
    s.last_voucher_period = static_cast<int>(IntOr(save, "LastVoucherPer"));
    s.last_trans_acc_no = IntOr(save, "LastTransAccNo");
    s.last_trans_dims = {IntOr(save, "LastTransDept"), IntOr(save, "LastTransDim1"), IntOr(save, "LastTransDim2"),
                         IntOr(save, "LastTransDim3")};
    s.last_trans_text_no = IntOr(save, "LastTransTxtNo");
    s.last_trans_sum = save.AsFloat("LastTransSum");
    s.last_trans_options = static_cast<int>(IntOr(save, "LastTransOptions"));
  }
  return s;
}

LineChecker::LineChecker(accounting::Accounting& acc) : acc_(acc) { Reload(); }
LineChecker::~LineChecker() = default;

// Settings are read only here and in the constructor; a checker keeps them until `Reload` is
// called again.
void LineChecker::Reload() { settings_ = ReadEditorSettings(acc_); }

// One cursor per component, created on first use; a later call with another index reuses the first
// cursor. In this file each component is only ever asked for with a single index.
db::Table& LineChecker::Cursor(const std::string& component, const std::string& index) {
  auto& slot = cursors_[component];
  if (!slot) slot = acc_.codes().Cursor(component, index);
  return *slot;
}

// Without a cache the pointer is the cursor's current record, valid only until the next lookup on
// that component.
const db::Record* LineChecker::FindByNo(const std::string& component, std::int64_t number) {
  if (cache_) return cache_->FindByNo(component, number);
  auto& cursor = Cursor(component, "idxNo");
  return cursor.FindKey({db::Value{number}}) ? &cursor.record() : nullptr;
}

std::string LineChecker::TextOfNumber(std::int64_t number) {
  return cache_ ? cache_->TextOfNumber(number) : acc_.text_register().TextOfNumber(number);
}

bool LineChecker::LevelInUse(int index) const { return acc_.codes().ShowLevelControls(index); }

std::string LineChecker::LevelName(int index) const {
  return acc_.codes().LevelCaption(acc_.state.prog_lang, LevelOf(index), false);
}

// A leading '*' marks a debtor/creditor and negates the number: "*123" is looked up in `tblDebCrd`
// as -123. Debtors/creditors always count as balance sheet.
AccountInfo LineChecker::LookupAccount(std::string_view account_text) {
  AccountInfo info;
  const std::string t = text::Trim(account_text);
  info.debcred = !t.empty() && t.front() == '*';
  const std::string digits = info.debcred ? t.substr(1) : t;
  // At most 10 digits keeps `atoll` from overflowing; the `INT32_MAX` test then refuses 10-digit
  // values such as 4294967295.
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return info;
  const long long value = std::atoll(digits.c_str());
  if (value > INT32_MAX) return info;
  info.number = info.debcred ? -value : value;
  if (info.debcred) {
    // "*0" yields number 0 with `found` false.
    if (value == 0) return info;
    const db::Record* debcred = FindByNo("tblDebCrd", info.number);
    if (!debcred) return info;
    info.found = true;
    info.balance_sheet = true;
    info.name = debcred->AsString("Name");
    return info;
  }
  const db::Record* account = FindByNo("tblAccount", info.number);
  if (!account) return info;
  info.found = true;
  info.balance_sheet = account->AsBool("Balance");
  info.collective = (IntOr(*account, "Options") & kCollectiveAccountBit) != 0;
  info.name = account->AsString(acc_.codes().NameFieldName("tblAccount"));
  return info;
}

// Blank input gives "[none]", an unknown account "[NOT FOUND]".
std::string LineChecker::AccountLabel(std::string_view account_text) {
  if (text::Trim(account_text).empty()) return kNone;
  const auto info = LookupAccount(account_text);
  return info.found ? info.name : kNotFound;
}

// Null when the level is not shown, the code is blank, or the code does not give a number at that
// level.
const db::Record* LineChecker::FindDim(int index, std::string_view code) {
  if (!LevelInUse(index) || text::Trim(code).empty()) return nullptr;
  const auto key = acc_.codes().EntryKeyOf(LevelOf(index), code);
  if (key.number < 0) return nullptr;
  return FindByNo(kDimComponents[index], key.number);
}

std::optional<std::int64_t> LineChecker::DimNumber(int index, std::string_view code) {
  const db::Record* found = FindDim(index, code);
  if (!found) return std::nullopt;
  return found->AsInt("No");
}

std::string LineChecker::DimLabel(int index, std::string_view code) {
  if (text::Trim(code).empty()) return kNone;
  const db::Record* found = FindDim(index, code);
  if (!found) return kNotFound;
  return found->AsString(acc_.codes().NameFieldName(kDimComponents[index]));
}

std::string LineChecker::DimCode(int index, std::int64_t number) const {
  return acc_.codes().NumberToKeyText(LevelOf(index), number);
}

// The key is the account followed by the four dimensions, an empty dimension as a null value,
// matching the cached form.
bool LineChecker::BudgetLineExists(std::int64_t acc_no, const std::array<std::optional<std::int64_t>, 4>& dims) {
  if (cache_) return cache_->BudgetLineExists(acc_no, dims);
  std::vector<db::Value> key{db::Value{acc_no}};
  for (const auto& d : dims) key.push_back(d ? db::Value{*d} : db::Value{});
  // A line without a department has no budget item of department 0.
  return Cursor("tblBudgetD", "idxAllDims").FindKey(key, true);
}

// No message when the debtor/creditor is unknown or has no group; a message when the group is
// missing or its `BalanceAccount` is not a positive, existing account.
std::optional<std::string> LineChecker::MissingCollectiveAccount(std::int64_t debcred_no) {
  const db::Record* debcred = FindByNo("tblDebCrd", debcred_no);
  if (!debcred) return std::nullopt;
  const std::int64_t group_no = IntOr(*debcred, "GroupNo");
  if (group_no <= 0) return std::nullopt;
  const std::string member = acc_.codes().NumberToKeyText(1, debcred_no);
  const db::Record* found_group = FindByNo("tblDebCrdGrp", group_no);
  if (!found_group)
    return "The group " + std::to_string(group_no) + " of debitor/creditor " + member + " does not exist.";
  // The account lookup below may move the cursor the group was read from.
  const db::Record group = *found_group;
  // The recalculation sums the members into the group's collective account.
  const std::int64_t collective = IntOr(group, "BalanceAccount");
  if (collective > 0 && FindByNo("tblAccount", collective)) return std::nullopt;
  return "The group " + acc_.display_texts().NameText("tblDebCrdGrp", group) + " of debitor/creditor " + member +
         " has no collective (balance) account.\nAssign one to the group before posting to its members.";
}

// On a refusal, `out.line` holds only what was resolved before the failing check.
// `budget_warning_given` is carried by the caller across the lines of one voucher.
LineCheck LineChecker::CheckLine(const LineInput& line, bool& budget_warning_given) {
  LineCheck out;
  auto refuse = [&](std::string message, Field focus) {
    out.refusal = Refusal{std::move(message), focus};
    return out;
  };

  if (!text::Trim(line.text).empty()) {
    // A text the register cannot hold as it is is refused, never cut or
    // stored damaged. Engine failures are not refusals: they propagate.
    if (auto fits = accounting::CheckFieldText("Text", text::Trim(line.text), kLineTextMax); !fits)
      return refuse("Error in " + fits.error(), Field::kText);
    // The text is numbered before any other check, so it is resolved even when a later check
    // refuses the line.
    out.line.text_no = cache_ ? cache_->TextNumberFor(line.text) : acc_.text_register().TextNumberFor(line.text);
    if (out.line.text_no <= 0) return refuse("Error in Text", Field::kText);
  }

  const std::string account_text = text::Trim(line.account_text);
  out.line.account = LookupAccount(account_text);
  const auto& account = out.line.account;
  if (!account.found) return refuse("Error in Account Number", Field::kAccount);
  if (account.collective)
    return refuse("Do not use account #" + account_text + " directly,\nuse a debitor or creditor account.",
                  Field::kAccount);
  if (account.debcred) {
    if (auto missing = MissingCollectiveAccount(account.number)) return refuse(*missing, Field::kAccount);
  }

  for (int i = 0; i < 4; ++i) {
    // Balance-sheet lines, including every debtor/creditor line, skip the dimensions and leave
    // them null.
    if (!LevelInUse(i) || account.balance_sheet) continue;
    const std::string code = text::Trim(line.dim_codes[i]);
    if (code.empty()) {
      if (settings_.req_dims[i]) return refuse(LevelName(i) + " field is required with result accounts.", DimField(i));
      continue;
    }
    out.line.dims[i] = DimNumber(i, code);
    if (!out.line.dims[i]) return refuse("Error in " + LevelName(i), DimField(i));
    // Keeps the register's own key text for the code typed.
    out.line.dim_codes[i] = acc_.codes().EntryKeyOf(LevelOf(i), code).text;
  }

  // An amount that rounds to zero is refused: 0.004 with 2 decimals rounds to 0.
  if (money::RoundTo(line.amount, line.decimals) == 0.0) return refuse("Error in Sum", Field::kAmount);
  if (!money::AmountFits(line.amount, line.decimals))
    return refuse("Error in Sum: " + money::AmountBoundText(line.decimals), Field::kAmount);

  // With `check_trans_budget` 1, the first line without a budget is refused and later ones pass.
  // With 2 or more, every such line is refused, silently from the second one on.
  if (settings_.check_trans_budget >= 1 && !account.balance_sheet && !BudgetLineExists(account.number, out.line.dims)) {
    const bool accept_second = settings_.check_trans_budget == 1 && budget_warning_given;
    if (!accept_second) {
      const bool given_before = budget_warning_given;
      budget_warning_given = true;
      // The returned copy is ignored; `refuse` has already set `out.refusal`, which is then marked
      // silent.
      refuse("This account and dimension combination does not have a budget!!\n\n" + settings_.warn_trans_budget,
             Field::kDept);
      out.refusal->silent = given_before;
      return out;
    }
  }
  return out;
}

// Checks run in the order date, period, balance, line count, and the first failure decides the
// focus. The balance must be exactly 0.0.
std::optional<Refusal> ValidateVoucher(std::uint16_t date, int year, int period, int locked_until, double balance,
                                       std::size_t line_count) {
  if (date == 0 || !accounting::IsValidDayMonth(date, year)) return Refusal{"Error in Voucher Date!", Field::kDate};
  if (period < 1 || period > accounting::kClosingPeriod || IsPeriodLocked(period, locked_until))
    return Refusal{"Voucher Period already locked!", Field::kPeriod};
  if (balance != 0.0) return Refusal{"Debit / Credit is NOT balanced!", Field::kEditButton};
  if (line_count == 0) return Refusal{"There are no transactions in this voucher!", Field::kAddButton};
  return std::nullopt;
}

// Blank text gives 0. One '.' or ',' is taken as the decimal point and '-' is allowed only first:
// "-1,5" gives -1.5, while "1.234,5", "1 000" and "-" give no value.
std::optional<double> ParseAmountText(std::string_view text) {
  const std::string t = text::Trim(text);
  if (t.empty()) return 0.0;
  std::string normal;
  bool seen_digit = false;
  bool seen_separator = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      seen_digit = true;
      normal += c;
    } else if ((c == '.' || c == ',') && !seen_separator) {
      seen_separator = true;
      normal += '.';
    } else if (c == '-' && i == 0) {
      normal += c;
    } else {
      return std::nullopt;
    }
  }
  if (!seen_digit) return std::nullopt;
  return std::strtod(normal.c_str(), nullptr);
}

}  // namespace qv::vouchers
