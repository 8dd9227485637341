/*
 * Presents the options record and the year-end result account as a list of named, typed fields
 * that can be read and set as text. PreferenceFields builds the list from the accounting's
 * dimension levels. ReadPreferences turns each field into its text, and SetPreferences parses
 * every change against its field before anything is written. The parsed values are folded into the
 * Preferences value from ReadPreferenceForm and stored through StorePreferenceForm, so this path
 * shares that function's checks, transaction and colour update. PreferenceValue entries point into
 * the field list passed in, so that list must outlive them.
 */
#include "setup/preferences.h"

#include <fmt/format.h>

#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "accounting/year_end_marks.h"
#include "base/text.h"
#include "setup/preference_form.h"
#include "setup/rights.h"

namespace qv::setup {
namespace {

// The highest 24-bit colour value, 16777215.
constexpr long long kMaxColour = 0xFFFFFF;
// The largest 32-bit signed integer, so an accepted account number still fits the int that Assign
// converts it to.
constexpr long long kMaxAccountNo = 2147483647;
// Kept with the year-end marks, not in the options record.
constexpr const char* kResultAccountField = "ResultAccount";

// The colour fields in the order of the in-memory colours (SavedState::colours).
constexpr const char* kColourFields[] = {"RepStripeCol", "GridStripeCol", "GridBalanceCol", "GridDisabledCol"};

// A flag always has the bounds 0 and 1, no choices, and is never read-only.
PreferenceField Flag(std::string name, std::string caption) {
  return {std::move(name), PreferenceKind::kFlag, 0, 1, std::move(caption), {}, false};
}
PreferenceField Number(std::string name, long long low, long long high, std::string caption,
                       std::vector<std::string> choices = {}, bool read_only = false) {
  return {std::move(name), PreferenceKind::kNumber, low, high, std::move(caption), std::move(choices), read_only};
}

// Case and surrounding spaces are ignored: " Yes " is true and "0" is false. Any other text, such
// as "y", gives no value.
std::optional<bool> ParseFlag(const std::string& text) {
  const std::string t = text::Lower(text::Trim(text));
  if (t == "yes" || t == "true" || t == "1") return true;
  if (t == "no" || t == "false" || t == "0") return false;
  return std::nullopt;
}

// Turns the text into the db::Value the field stores, checked against the field's bounds. For
// CheckTransBudget (0..2), "2" gives 2 and "3" fails. A text field uses high as its width, and an
// empty trimmed text becomes a default Value.
Result<db::Value> ParseValue(const PreferenceField& field, const std::string& text) {
  switch (field.kind) {
    case PreferenceKind::kFlag:
      if (auto flag = ParseFlag(text)) return db::Value{*flag};
      return Error{fmt::format("{}: \"{}\" is neither yes nor no", field.name, text)};
    case PreferenceKind::kNumber: {
      const auto n = text::ParseInt(text);
      if (!n || *n < field.low || *n > field.high)
        return Error{
            fmt::format("{}: \"{}\" is not a whole number from {} to {}", field.name, text, field.low, field.high)};
      return db::Value{std::int64_t{*n}};
    }
    case PreferenceKind::kText: {
      const std::string trimmed = text::Trim(text);
      if (auto fits = accounting::CheckFieldText(field.name, trimmed, static_cast<int>(field.high)); !fits)
        return Error{fits.error()};
      if (trimmed.empty()) return db::Value{};
      return db::Value{trimmed};
    }
  }
  return Error{"unknown preference kind"};
}

// A missing record or a null field gives "no" for a flag and "" otherwise, so an empty table still
// yields one text per field.
std::string ValueText(const PreferenceField& field, db::Table& option) {
  if (option.IsEmpty() || option.IsNull(field.name)) return field.kind == PreferenceKind::kFlag ? "no" : "";
  switch (field.kind) {
    case PreferenceKind::kFlag: return option.AsBool(field.name) ? "yes" : "no";
    case PreferenceKind::kNumber: return std::to_string(option.AsInt(field.name));
    case PreferenceKind::kText: return option.AsString(field.name);
  }
  return {};
}

// Puts a parsed value into its member of the preferences.
void Assign(Preferences& p, const std::string& field, const db::Value& value) {
  // A Value with index 0 (the default one) counts as none: 0 for numbers, false for flags and
  // empty text for the warning.
  const auto number = [&] { return value.index() == 0 ? 0 : static_cast<int>(std::get<std::int64_t>(value)); };
  static const char* const kRequired[] = {"ReqDept", "ReqDim1", "ReqDim2", "ReqDim3"};
  // A name that matches none of these branches leaves p unchanged.
  for (int i = 0; i < 4; ++i)
    if (field == kRequired[i]) p.required[i] = value.index() != 0 && std::get<bool>(value);
  for (int i = 0; i < 4; ++i)
    if (field == kColourFields[i]) p.colours[i] = number();
  if (field == "FirstTransDeb") p.first_trans_deb = number();
  if (field == "CheckTransBudget") p.check_trans_budget = number();
  if (field == "WarnTransBudget")
    p.warn_trans_budget = value.index() == 0 ? std::string() : std::get<std::string>(value);
  if (field == "VoucherDelay") p.voucher_delay = number();
  if (field == "BottomMargin") p.bottom_margin = number();
  // The result account arrives as a number field. It goes into result_account, which
  // StorePreferenceForm writes through the year-end marks.
  if (field == kResultAccountField) p.result_account = number();
}

}  // namespace

std::vector<PreferenceField> PreferenceFields(accounting::Accounting& acc) {
  std::vector<PreferenceField> fields;
  static constexpr const char* kRequirementFields[] = {"ReqDept", "ReqDim1", "ReqDim2", "ReqDim3"};
  // Requirement flags are listed only for the levels that ShowLevelControls reports. The caption
  // asks LevelCaption for level i + 2.
  for (int i = 0; i < 4; ++i)
    if (acc.codes().ShowLevelControls(i))
      fields.push_back(Flag(kRequirementFields[i], acc.codes().LevelCaption(acc.state.prog_lang, i + 2, false) +
                                                       " field is required for result accounts."));
  fields.push_back(Number("FirstTransDeb", 0, 1, "Initial transaction type", {"Debit", "Credit"}));
  fields.push_back(Number(
      "CheckTransBudget", 0, 2, "Transaction restrictions if no budget exists:",
      {"Allow transactions with no budget", "Warn if transaction has no budget", "Deny transactions with no budget"}));
  fields.push_back(
      {"WarnTransBudget", PreferenceKind::kText, 0, kWarnTextWidth, "Warning message if no budget exists:", {}, false});
  // Listed like an options field, though it is read and written through the year-end marks rather
  // than tblOption.
  fields.push_back(Number(kResultAccountField, 0, kMaxAccountNo, "Equity account for the year's result:"));
  fields.push_back(Number("VoucherDelay", 0, kMaxVoucherDelay,
                          "Number of seconds before voucher number window is closed automatically. (0=never)"));
  // Choice index 0 is empty because stored values start at 1. For example, the default 2 shows "A4
  // (European)".
  fields.push_back(Number("ReportPaper", 1, 3, "Reports paper size",
                          {"", "Printer default", "A4 (European)", "Letter ( USA)"}, true));
  fields.push_back(Number("BottomMargin", kMinBottomMargin, kMaxBottomMargin, "Reports bottom margin (in mm)"));
  fields.push_back(Number("GridBalanceCol", 0, kMaxColour, "Color balance account lines"));
  fields.push_back(Number("GridDisabledCol", 0, kMaxColour, "Color locked month lines"));
  fields.push_back(Number("GridStripeCol", 0, kMaxColour, "Color every 2nd grid line"));
  fields.push_back(Number("RepStripeCol", 0, kMaxColour, "Color every 2nd report line"));
  return fields;
}

std::vector<PreferenceValue> ReadPreferences(accounting::Accounting& acc, const std::vector<PreferenceField>& fields) {
  // Reads through its own cursor on tblOption, positioned on its first row.
  auto option = acc.codes().Cursor("tblOption", "");
  option->First();
  std::vector<PreferenceValue> values;
  // Looked up once for all fields. An absent account gives "".
  const auto result_account = accounting::ResultAccount(acc);
  for (const auto& f : fields)
    values.push_back({&f, f.name == kResultAccountField
                              ? (result_account ? std::to_string(*result_account) : std::string())
                              : ValueText(f, *option)});
  return values;
}

Result<void> SetPreferences(accounting::Accounting& acc,
                            const std::vector<std::pair<std::string, std::string>>& changes) {
  // The rights check comes first, so below administrator rights no name or value is parsed.
  if (auto allowed = RequireAdministrator(acc, "change the preferences"); !allowed) return allowed;
  // Rebuilt here, so a requirement flag of a level not in use counts as an unknown name.
  const auto fields = PreferenceFields(acc);
  std::vector<std::pair<std::string, db::Value>> parsed;
  for (const auto& [name, text] : changes) {
    const PreferenceField* field = nullptr;
    // Names match without regard to case, and the field's own spelling goes into parsed:
    // "voucherdelay" is stored as "VoucherDelay".
    for (const auto& f : fields)
      if (text::EqualsNoCase(f.name, name)) field = &f;
    if (!field) return Error{fmt::format("{} is not a preference of this accounting", name)};
    if (field->read_only) return Error{fmt::format("{} cannot be changed", field->name)};
    auto value = ParseValue(*field, text);
    // Returns at the first bad change, before anything is written, so one bad entry discards every
    // change.
    if (!value) return Error{value.error()};
    parsed.emplace_back(field->name, std::move(*value));
  }

  auto& option = acc.table("tblOption");
  // Refused while the options table is not open, before it is read.
  if (!option.active()) return Error{"The preferences table is not open."};
  // Starts from the stored values, so fields not named in changes are stored again unchanged.
  Preferences preferences = ReadPreferenceForm(acc);
  for (const auto& [name, value] : parsed) Assign(preferences, name, value);
  // The whole value passes through StorePreferenceForm, whose rights, range and result-account
  // checks still apply.
  return StorePreferenceForm(acc, preferences);
}

}  // namespace qv::setup
