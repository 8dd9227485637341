/*
 * Edits one tblAccount record through MasterEditor's record cycle. Reinit copies the memory record
 * into the public form, keeps a copy in shown_, and derives state_, which holds the enabled
 * controls, labels and group rules. FormToMemory writes the form back and stores the typed number
 * for BeforeStore. Validate then reports only the first problem found, comparing the form with
 * shown_ to catch edits made in controls that were disabled. Bit 128 of Options marks an account
 * in use and bit 64 marks a collective account.
 */
#include "masterdata/account_editor.h"

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "masterdata/lookups.h"
#include "masterdata/register_fields.h"

namespace qv::masterdata {
namespace {

constexpr std::int64_t kInUseBit = 128;
constexpr std::int64_t kCollectiveBit = 64;

}  // namespace

AccountEditor::AccountEditor(accounting::Accounting& acc, Messages& messages)
    : MasterEditor(acc, messages, acc.table("tblAccount"), "Account") {}

void AccountEditor::Reinit() {
  auto& memory = cycle_.memory();
  const bool adding = mode() == accounting::TableMode::tmInsert;
  // Kept so that the uniqueness checks can skip the record's own number.
  number_at_open_ = adding ? std::nullopt : std::optional<std::int64_t>(memory.AsInt("No"));
  if (adding) SetField(memory, "GroupNo", std::int64_t{0});

  form = AccountForm{};
  form.number = adding ? "" : std::to_string(memory.AsInt("No"));
  for (const auto& t : kAccountTexts) form.*t.member = memory.AsString(t.field);
  form.export_code = text::Trim(form.export_code);
  form.group_no = memory.AsInt("GroupNo");
  form.corporate_no = memory.AsInt("ExportCodeInt");
  form.open_balance = memory.AsFloat("OpenBalance");
  form.investment = memory.AsBool("Investment");

  const std::int64_t options = memory.AsInt("Options");
  state_ = AccountState{};
  // An account in use cannot be renumbered, and focus then moves to the native name.
  state_.number_enabled = Editing() && (options & kInUseBit) == 0;
  state_.group_enabled = Editing() && acc_.recalc_mark().GroupChangeAllowed(memory, "tblAccGrp");
  state_.accumulated = (options & kCollectiveBit) != 0;
  state_.native_label = "Name (" + NativeLanguageName(acc_) + ")";
  state_.foreign_label = "Name (" + ForeignLanguageName(acc_) + ")";
  state_.number_hint = LengthHint(acc_.profile().NumberMask(0).size(), false);
  state_.focus = state_.number_enabled ? "No" : "NativeName";
  state_.trans_count = memory.AsInt("TransCount");
  state_.bud_count = memory.AsInt("BudCount");
  state_.added_text = acc_.display_texts().AddedText(memory, adding);
  state_.modified_text = acc_.display_texts().ModifiedText(memory, adding);
  // shown_ is taken before ApplyGroupRules so that a cleared opening balance is zeroed in both
  // copies alike.
  shown_ = form;
  ApplyGroupRules();
}

void AccountEditor::ApplyGroupRules() {
  auto& memory = cycle_.memory();
  if (Editing()) {
    // While editing, Balance is copied from the group when the group exists; otherwise the stored
    // flag stays.
    if (auto group = FindByNo(acc_, "tblAccGrp", memory.AsInt("GroupNo")))
      SetField(memory, "Balance", group->AsBool("Balance"));
  }
  state_.balance = memory.AsBool("Balance");
  state_.account_type = state_.balance ? "Balance account" : "Result account";
  const bool collective = (memory.AsInt("Options") & kCollectiveBit) != 0;
  // The opening balance is editable only when editing a balance account that is not collective and
  // no period is locked.
  state_.open_balance_enabled = Editing() && !acc_.recalc_mark().HasLockedPeriods() && !collective && state_.balance;
  // A result account loses its opening balance, stored as an empty value.
  if (!state_.balance && Editing()) {
    SetField(memory, "OpenBalance", db::Value{});
    form.open_balance = 0.0;
    shown_.open_balance = 0.0;
  }
}

Result<void> AccountEditor::ChooseGroup(std::int64_t group_no) {
  auto chosen = ApplyGroupChoice(group_no);
  // After a refused choice the form shows the previous group again.
  form.group_no = shown_.group_no;
  return chosen;
}

Result<void> AccountEditor::ApplyGroupChoice(std::int64_t group_no) {
  if (!Editing()) return Error{"The account is shown read-only; its group cannot be changed."};
  if (!state_.group_enabled)
    return Error{
        "The account group cannot be changed while a month is locked and the account has an opening "
        "balance or is in use."};
  if (!FindByNo(acc_, "tblAccGrp", group_no))
    return Error{"Account group " + std::to_string(group_no) + " does not exist."};
  SetField(cycle_.memory(), "GroupNo", group_no);
  shown_.group_no = group_no;
  ApplyGroupRules();
  return Ok();
}

void AccountEditor::FormToMemory() {
  auto& memory = cycle_.memory();
  typed_number_ = TypedInteger(form.number);
  // The number is written only when it parses and renumbering is allowed.
  if (typed_number_ && state_.number_enabled) SetField(memory, "No", *typed_number_);
  for (const auto& t : kAccountTexts) SetField(memory, t.field, form.*t.member);
  // A group put into the form instead of chosen goes the way of a choice; a
  // refused one stays in the form for the validation to report.
  if (form.group_no != shown_.group_no) (void)ApplyGroupChoice(form.group_no);
  SetField(memory, "ExportCodeInt", form.corporate_no);
  if (state_.open_balance_enabled) SetField(memory, "OpenBalance", form.open_balance);
  SetField(memory, "Investment", form.investment);
}

std::optional<Problem> AccountEditor::CheckNumber(std::int64_t* number) {
  const auto n = TypedInteger(form.number);
  // Negative numbers belong to the debtors/creditors.
  if (!n || *n < 0) return Problem{"Illegal number!", "No"};
  const auto& mask = acc_.profile().NumberMask(0);
  // The mask's length sets the digit count. With a four-character mask, 123 is refused with "must
  // have 4 digits".
  if (!mask.empty() && std::to_string(*n).size() != mask.size())
    return Problem{"Account numbers must have " + std::to_string(mask.size()) + " digits!", "No"};
  if ((!number_at_open_ || *n != *number_at_open_) && NoExists(acc_, "tblAccount", *n))
    return Problem{"Account number is already in use!", "No"};
  *number = *n;
  return std::nullopt;
}

std::optional<Problem> AccountEditor::CheckLockedControls() {
  if (!state_.number_enabled && text::Trim(form.number) != text::Trim(shown_.number))
    return Problem{"The number of an account in use cannot be changed!", "No"};
  // An accepted group was already applied in FormToMemory, so only a refused one still differs
  // here; it is tried again to produce its message.
  if (form.group_no != shown_.group_no) {
    auto chosen = ApplyGroupChoice(form.group_no);
    if (!chosen) return Problem{chosen.error(), "GroupNo"};
  }
  if (!state_.group_enabled && text::Trim(form.export_code) != text::Trim(shown_.export_code))
    return Problem{
        "The export group cannot be changed while a month is locked and the account has an opening "
        "balance or is in use.",
        "ExportCodeStr"};
  if (!state_.open_balance_enabled && form.open_balance != shown_.open_balance)
    return Problem{
        "The opening balance can only be changed on a balance account that is not a collective "
        "account, while no month is locked!",
        "OpenBalance"};
  if (const auto problem = OpeningBalanceProblem(acc_, form.open_balance); !problem.empty())
    return Problem{problem, "OpenBalance"};
  // Only a changed, non-zero alternative number is looked up, so an existing value stays accepted.
  if (form.corporate_no != shown_.corporate_no && form.corporate_no != 0 &&
      !NoExists(acc_, "tblCorporate", form.corporate_no))
    return Problem{"Alt. number " + std::to_string(form.corporate_no) + " is not in the corporate account plan!",
                   "ExportCodeInt"};
  for (const auto& t : kAccountTexts)
    if (auto too_long = TooLongText(cycle_.memory(), t.field, t.what, form.*t.member); !too_long.empty())
      return Problem{too_long, t.field};
  return std::nullopt;
}

std::vector<Problem> AccountEditor::Validate() {
  std::int64_t number = 0;
  // The number, the names and the locked controls are checked in that order, and only the first
  // problem is returned.
  if (auto problem = CheckNumber(&number)) return {*problem};
  if (text::Trim(form.native_name).empty())
    return {{"Enter a " + NativeLanguageName(acc_) + " Account Name!", "NativeName"}};
  if (text::Trim(form.foreign_name).empty())
    return {{"Enter an " + ForeignLanguageName(acc_) + " Account Name!", "ForeignName"}};
  if (auto problem = CheckLockedControls()) return {*problem};
  return {};
}

void AccountEditor::BeforeStore(EditAction action) {
  auto& memory = cycle_.memory();
  if (typed_number_) SetField(memory, "No", *typed_number_);
  // A new account's sort value is its number.
  if (mode() == accounting::TableMode::tmInsert) SetField(memory, "SortValue", memory.AsInt("No"));
  const bool saving = action == EditAction::kSave || action == EditAction::kSaveClose;
  // Saving a non-zero opening balance while a period is locked marks the account in use, which
  // disables renumbering when it is next opened.
  if (saving && memory.AsFloat("OpenBalance") != 0.0 && acc_.recalc_mark().HasLockedPeriods())
    SetField(memory, "Options", memory.AsInt("Options") | kInUseBit);
}

std::optional<std::string> AccountEditor::KeyTakenMessage() {
  const std::int64_t no = cycle_.memory().AsInt("No");
  // Repeats CheckNumber's uniqueness test on the number actually held in memory.
  if ((!number_at_open_ || no != *number_at_open_) && NoExists(acc_, "tblAccount", no))
    return "Account number is already in use!";
  return std::nullopt;
}

}  // namespace qv::masterdata
