/*
 * Reads and writes the accounting's options record as one Preferences value. OptionRecord
 * refreshes tblOption and moves to its first row before each use, so every read or write works on
 * the stored record rather than on an old position. StorePreferenceForm checks rights, then the
 * value ranges (Check) and the year-end account (CheckResultAccount), and only then opens a
 * transaction, writes every field, stamps the record, sets the result account and commits.
 * Afterwards it copies the colours in force into the accounting's in-memory state. The result
 * account is not in tblOption, so it is read and stored through the year-end marks calls.
 */
#include "setup/preference_form.h"

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/year_end_marks.h"
#include "db/database.h"
#include "users/users.h"

namespace qv::setup {
namespace {

// Indexed like Preferences::required: entry i is read into and written from required[i].
constexpr const char* kRequiredFields[] = {"ReqDept", "ReqDim1", "ReqDim2", "ReqDim3"};
// Indexed like Preferences::colours and ColourIndex, so colours[i] always maps to the same field.
constexpr const char* kColourFields[] = {"RepStripeCol", "GridStripeCol", "GridBalanceCol", "GridDisabledCol"};

// A null field gives the fallback instead of AsInt's reading of null. ReportPaper and BottomMargin
// pass 2 and 10, which match the struct's defaults.
std::int64_t IntOr(const db::Table& t, std::string_view field, std::int64_t fallback = 0) {
  return t.IsNull(field) ? fallback : t.AsInt(field);
}

db::Table& OptionRecord(accounting::Accounting& acc) {
  auto& option = acc.table("tblOption");
  option.Refresh();
  option.First();
  return option;
}

// Stops at the first rule broken, so the error names one problem. The warning-text rule returns
// CheckFieldText's own error unchanged.
Result<void> Check(const Preferences& p) {
  if (p.first_trans_deb != 0 && p.first_trans_deb != 1)
    return Error{"The initial transaction type must be 0 (debit) or 1 (credit)."};
  if (p.check_trans_budget < 0 || p.check_trans_budget >= kBudgetCheckModes)
    return Error{"The transaction restriction must be 0 (allow), 1 (warn) or 2 (deny)."};
  if (p.voucher_delay < 0 || p.voucher_delay > kMaxVoucherDelay)
    return Error{"The voucher number window's delay must be 0 to 255 seconds."};
  if (p.bottom_margin < kMinBottomMargin || p.bottom_margin > kMaxBottomMargin)
    return Error{"The reports' bottom margin must be 1 to 99 mm."};
  if (auto text = accounting::CheckFieldText("Warning message", p.warn_trans_budget, kWarnTextWidth); !text)
    return text;
  // 0xFFFFFF is the largest 24-bit value, 16777215, as the message says.
  for (long long colour : p.colours)
    if (colour < 0 || colour > 0xFFFFFF) return Error{"A colour must be a number from 0 to 16777215."};
  return Ok();
}

// Zero means no account is chosen and passes without a lookup. A negative number is refused before
// any key search.
Result<void> CheckResultAccount(accounting::Accounting& acc, std::int64_t no) {
  if (no == 0) return Ok();
  auto accounts = acc.codes().Cursor("tblAccount", "idxNo");
  if (no < 0 || !accounts->FindKey({db::Value{no}}))
    return Error{"The account for the year's result (" + std::to_string(no) + ") does not exist."};
  // The Balance flag separates balance-sheet accounts from result accounts, and only a
  // balance-sheet account may take the year's result.
  if (!accounts->AsBool("Balance"))
    return Error{"The account for the year's result (" + std::to_string(no) +
                 ") is a result account; choose a balance-sheet (equity) account."};
  return Ok();
}

}  // namespace

Preferences ReadPreferenceForm(accounting::Accounting& acc) {
  Preferences p;
  // Read before the options record, so an empty tblOption still returns the stored result account
  // along with the defaults.
  p.result_account = accounting::ResultAccount(acc).value_or(0);
  auto& option = OptionRecord(acc);
  if (option.IsEmpty()) return p;
  p.first_trans_deb = static_cast<int>(IntOr(option, "FirstTransDeb"));
  // A null requirement field reads as false.
  for (int i = 0; i < 4; ++i) p.required[i] = !option.IsNull(kRequiredFields[i]) && option.AsBool(kRequiredFields[i]);
  p.check_trans_budget = static_cast<int>(IntOr(option, "CheckTransBudget"));
  p.warn_trans_budget = option.AsString("WarnTransBudget");
  p.voucher_delay = static_cast<int>(IntOr(option, "VoucherDelay"));
  p.report_paper = static_cast<int>(IntOr(option, "ReportPaper", 2));
  p.bottom_margin = static_cast<int>(IntOr(option, "BottomMargin", 10));
  for (int i = 0; i < 4; ++i) p.colours[i] = IntOr(option, kColourFields[i]);
  return p;
}

Result<void> StorePreferenceForm(accounting::Accounting& acc, const Preferences& p) {
  // Refused when nobody is logged in or the rights level is below kAdministration. Nothing is
  // checked or written before this.
  if (!acc.login.LoggedIn() || acc.login.rights_level < accounting::kAdministration)
    return Error{accounting::RightsWarningText()};
  if (auto checked = Check(p); !checked) return checked;
  if (auto checked = CheckResultAccount(acc, p.result_account); !checked) return checked;
  // The options record and the result account are written inside one transaction, which is
  // committed only after both.
  db::Transaction tx(acc.database());
  auto& option = OptionRecord(acc);
  // An empty table gets its first record appended, so storing also creates the record.
  if (option.IsEmpty()) option.Append();
  else option.Edit();
  option.Set("FirstTransDeb", std::int64_t{p.first_trans_deb});
  for (int i = 0; i < 4; ++i) option.Set(kRequiredFields[i], p.required[i]);
  option.Set("CheckTransBudget", std::int64_t{p.check_trans_budget});
  option.Set("WarnTransBudget", p.warn_trans_budget);
  option.Set("VoucherDelay", std::int64_t{p.voucher_delay});
  option.Set("ReportPaper", std::int64_t{p.report_paper});
  option.Set("BottomMargin", std::int64_t{p.bottom_margin});
  for (int i = 0; i < 4; ++i) option.Set(kColourFields[i], std::int64_t{p.colours[i]});
  // Stamps the record with the logged-in user's number before it is posted.
  acc.services().StampRecord(option, acc.login.user_no, false);
  option.Post();
  accounting::SetResultAccount(acc, p.result_account);
  tx.Commit();
  // Runs only after the commit, so the in-memory colours change only when the store succeeded. A
  // stored 0 becomes the default colour through ColourInForce.
  for (int i = 0; i < 4; ++i) acc.state.colours[i] = ColourInForce(p, static_cast<ColourIndex>(i));
  return Ok();
}

std::array<bool, 4> RequirementBoxesShown(int dim_level_count) {
  // Example: 4 levels gives {true, true, false, false}, which shows the department and Dim1 boxes
  // only.
  return {dim_level_count > 2, dim_level_count > 3, dim_level_count > 4, dim_level_count > 5};
}

std::string RequirementCaption(std::string_view level_name) {
  return std::string(level_name) + " field is required for result accounts.";
}

bool BudgetWarningEnabled(int check_trans_budget) { return check_trans_budget > 0; }

// Example: colours[kGridStripe] = 0 gives kDefaultColours[kGridStripe], while a stored 0xE0E0E0 is
// kept as it is.
long long ColourInForce(const Preferences& preferences, ColourIndex which) {
  const long long stored = preferences.colours[which];
  return stored != 0 ? stored : accounting::SavedState::kDefaultColours[which];
}

// Only null fields change, and fields already true or false keep their values. When none is null,
// the record is never put into edit.
void ClearEmptyRequirements(accounting::Accounting& acc) {
  auto& option = OptionRecord(acc);
  if (option.IsEmpty()) return;
  bool any_empty = false;
  for (const char* field : kRequiredFields) any_empty = any_empty || option.IsNull(field);
  if (!any_empty) return;
  option.Edit();
  for (const char* field : kRequiredFields)
    if (option.IsNull(field)) option.Set(field, false);
  option.Post();
}

}  // namespace qv::setup
