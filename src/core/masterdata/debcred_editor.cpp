/*
 * Edits a debtor/creditor record whose stored No is the negative of the number the person types.
 * Reinit fills both the form and the snapshot shown_ from the record memory and decides which
 * fields are enabled. FormToMemory writes the form back; Validate checks the number, then the
 * name, then the remaining fields; BeforeStore sets No, SortValue and the in-use bit.
 * KeyTakenMessage repeats the uniqueness test. Every group change goes through ApplyGroupChoice,
 * which copies the group's BalanceAccount and moves shown_.group_no, so a group that has already
 * been applied is not applied a second time.
 */
#include "masterdata/debcred_editor.h"

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "masterdata/lookups.h"
#include "masterdata/register_fields.h"

namespace qv::masterdata {
namespace {

// Options bit set when a record with an opening balance is saved; while it is set, the number
// field stays disabled.
constexpr std::int64_t kInUseBit = 128;

}  // namespace

DebCredEditor::DebCredEditor(accounting::Accounting& acc, Messages& messages)
    : MasterEditor(acc, messages, acc.table("tblDebCrd"), "Debitor/creditor account") {}

void DebCredEditor::Reinit() {
  auto& memory = cycle_.memory();
  const bool adding = mode() == accounting::TableMode::tmInsert;
  // Kept in stored form, for example -12345 for a typed 12345, so the uniqueness tests can let the
  // record keep its own number.
  number_at_open_ = adding ? std::nullopt : std::optional<std::int64_t>(memory.AsInt("No"));
  if (adding) SetField(memory, "GroupNo", std::int64_t{0});

  form = DebCredForm{};
  // Shows the positive typed form: a stored -12345 appears as "12345".
  form.number = adding ? "" : std::to_string(-memory.AsInt("No"));
  for (const auto& t : kDebCredTexts) form.*t.member = memory.AsString(t.field);
  form.group_no = memory.AsInt("GroupNo");
  form.open_balance = memory.AsFloat("OpenBalance");
  // CheckOtherFields compares against this snapshot to find edits to disabled fields and unapplied
  // group changes.
  shown_ = form;

  state_ = DebCredState{};
  state_.number_enabled = Editing() && (memory.AsInt("Options") & kInUseBit) == 0;
  state_.group_enabled = Editing() && acc_.recalc_mark().GroupChangeAllowed(memory, "tblDebCrdGrp");
  state_.open_balance_enabled = Editing() && !acc_.recalc_mark().HasLockedPeriods();
  const auto mask_length = acc_.profile().NumberMask(1).size();
  // The number has one digit fewer than the level-1 mask, so a mask of length 5 gives a 4-digit
  // hint; a mask of length 0 or 1 gives 0.
  state_.number_hint = LengthHint(mask_length > 1 ? mask_length - 1 : 0, false);
  state_.focus = state_.number_enabled ? "No" : "Name";
  state_.trans_count = memory.AsInt("TransCount");
  state_.added_text = acc_.display_texts().AddedText(memory, adding);
  state_.modified_text = acc_.display_texts().ModifiedText(memory, adding);
  ShowBalanceAccount();
}

void DebCredEditor::ShowBalanceAccount() {
  state_.balance_account = cycle_.memory().AsInt("BalanceAccount");
  state_.balance_account_text =
      acc_.codes().LUDimName("tblAccount", state_.balance_account, state_.balance_account == 0, true);
}

Result<void> DebCredEditor::ChooseGroup(std::int64_t group_no) {
  auto chosen = ApplyGroupChoice(group_no);
  // The form is reset to the applied group on success, or back to the previous group on refusal,
  // so a refused choice does not linger in the form.
  form.group_no = shown_.group_no;
  return chosen;
}

Result<void> DebCredEditor::ApplyGroupChoice(std::int64_t group_no) {
  if (!Editing()) return Error{"The debtor/creditor is shown read-only; its group cannot be changed."};
  if (!state_.group_enabled)
    return Error{
        "The group cannot be changed while a month is locked and the debtor/creditor has an opening "
        "balance or is in use."};
  const auto group = FindByNo(acc_, "tblDebCrdGrp", group_no);
  if (!group) return Error{"Debtor/creditor group " + std::to_string(group_no) + " does not exist."};
  auto& memory = cycle_.memory();
  SetField(memory, "GroupNo", group_no);
  // The group's collective account replaces the record's BalanceAccount.
  SetField(memory, "BalanceAccount", group->AsInt("BalanceAccount"));
  shown_.group_no = group_no;
  ShowBalanceAccount();
  return Ok();
}

std::optional<std::int64_t> DebCredEditor::TypedNumber() const {
  std::string typed = text::Trim(form.number);
  // The shown form of these numbers carries an asterisk for the minus sign.
  if (!typed.empty() && typed.front() == '*') typed.erase(0, 1);
  // Any sign after the optional asterisk is refused, so "-5" and "*+5" give nullopt.
  if (!typed.empty() && (typed.front() == '-' || typed.front() == '+')) return std::nullopt;
  return TypedInteger(typed);
}

void DebCredEditor::FormToMemory() {
  auto& memory = cycle_.memory();
  for (const auto& t : kDebCredTexts) SetField(memory, t.field, form.*t.member);
  // A refusal is ignored here because shown_.group_no still differs afterwards, so
  // CheckOtherFields tries again and reports the reason.
  if (form.group_no != shown_.group_no) (void)ApplyGroupChoice(form.group_no);
  if (state_.open_balance_enabled) SetField(memory, "OpenBalance", form.open_balance);
  // Only a positive number is written, only while the number is enabled, and it is stored negated.
  if (const auto n = TypedNumber(); n && *n > 0 && state_.number_enabled) SetField(memory, "No", -*n);
}

std::optional<Problem> DebCredEditor::CheckOtherFields() {
  // On a disabled number, any change to the trimmed text is refused, even one that would parse to
  // the same value.
  if (!state_.number_enabled && text::Trim(form.number) != text::Trim(shown_.number))
    return Problem{"The number of a debtor/creditor in use cannot be changed!", "No"};
  if (form.group_no != shown_.group_no) {
    auto chosen = ApplyGroupChoice(form.group_no);
    if (!chosen) return Problem{chosen.error(), "GroupNo"};
  }
  if (!state_.open_balance_enabled && form.open_balance != shown_.open_balance)
    return Problem{"The opening balance cannot be changed while a month is locked!", "OpenBalance"};
  if (const auto problem = OpeningBalanceProblem(acc_, form.open_balance); !problem.empty())
    return Problem{problem, "OpenBalance"};
  for (const auto& t : kDebCredTexts)
    if (auto too_long = TooLongText(cycle_.memory(), t.field, t.what, form.*t.member); !too_long.empty())
      return Problem{too_long, t.field};
  return std::nullopt;
}

std::vector<Problem> DebCredEditor::Validate() {
  const auto n = TypedNumber();
  if (!n || *n <= 0) return {{"Illegal number!", "No"}};
  const auto& mask = acc_.profile().NumberMask(1);
  // With mask "99999", 1234 passes and 123 fails. Leading zeros do not count, because to_string
  // drops them, so "0123" is 3 digits.
  if (!mask.empty() && std::to_string(*n).size() != mask.size() - 1)
    return {{"Debitor/creditor numbers must have " + std::to_string(mask.size() - 1) + " digits!", "No"}};
  // Compared in stored negative form; the record's own number at open is allowed.
  if ((!number_at_open_ || -*n != *number_at_open_) && NoExists(acc_, "tblDebCrd", -*n))
    return {{"Debitor/creditor number is already in use!", "No"}};
  if (text::Trim(form.name).empty()) return {{"Enter a Debitor/creditor Name!", "Name"}};
  if (auto problem = CheckOtherFields()) return {*problem};
  return {};
}

void DebCredEditor::BeforeStore(EditAction action) {
  auto& memory = cycle_.memory();
  if (const auto n = TypedNumber()) SetField(memory, "No", -*n);
  // A new record sorts by its stored negative No.
  if (mode() == accounting::TableMode::tmInsert) SetField(memory, "SortValue", memory.AsInt("No"));
  const bool saving = action == EditAction::kSave || action == EditAction::kSaveClose;
  // Saving a nonzero opening balance marks the record as in use, which disables its number the
  // next time it is opened.
  if (saving && memory.AsFloat("OpenBalance") != 0.0) SetField(memory, "Options", memory.AsInt("Options") | kInUseBit);
}

std::optional<std::string> DebCredEditor::KeyTakenMessage() {
  const std::int64_t no = cycle_.memory().AsInt("No");
  // Repeats Validate's test, this time on the No that is in memory.
  if ((!number_at_open_ || no != *number_at_open_) && NoExists(acc_, "tblDebCrd", no))
    return "Debitor/creditor number is already in use!";
  return std::nullopt;
}

}  // namespace qv::masterdata
